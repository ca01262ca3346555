// The run driver's own arguments, kept for one run: the block's input vectors, streams, records
// and the four work areas. The driver gathers each call's argument list from them and from the
// work records (calls.cpp); no routine of another subsystem receives this struct.
#pragma once
#include "core/types.h"

namespace kdx {

struct ColumnCall {
  Int* blkptr = nullptr;
  Word* arg2 = nullptr;
  Int* blkctl = nullptr;
  Word* arg4 = nullptr;
  Word* blockid = nullptr;
  Word* arg6 = nullptr;
  Int* propopt = nullptr;
  Word* arg8 = nullptr;
  Int* wkoffv = nullptr;
  Int* lintv = nullptr;
  Int* intv = nullptr;
  Int* lrealv = nullptr;
  Real* realv = nullptr;
  Int* nin = nullptr;
  Int* inlets = nullptr;
  Int* nout = nullptr;
  Int* outlets = nullptr;
  Int* nqin = nullptr;
  Int* nqout = nullptr;
  Word* arg20 = nullptr;
  Int* sizreq = nullptr;
  Int* lsizev = nullptr;
  Real* sizev = nullptr;
  Word* wkarea1 = nullptr;
  Word* wkarea2 = nullptr;
  Word* wkarea3 = nullptr;
  Word* wkarea4 = nullptr;
  Int nmati = 0;
  Int nmato = 0;
};

}  // namespace kdx
