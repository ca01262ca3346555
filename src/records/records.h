// The model's shared records, exported under their own names, with the names of their words.
#pragma once
#include "core/record.h"

#define KDX_RECORD(name, n) extern "C" __attribute__((visibility("default"))) kdx::Record<n> name;
#include "src/records/records.def"
#undef KDX_RECORD

namespace kdx::words {

// KDXR_RDREA1: run-path flags.
constexpr int LREACT = 1;   // reactions present
constexpr int LNEWTN = 2;   // simultaneous (Newton) path
constexpr int LNEW3P = 9;   // three-phase Newton system

// VT_VTMODE: rate-based mode.
constexpr int VTACTV = 1;   // rate-based model active
constexpr int VTCALC = 2;   // calculation mode of the block

// KDXR_RDQSTM: heat-stream counts.
constexpr int NQIN = 1;
constexpr int NQOUT = 2;

// KDXR_RDNSLD: component counts.
constexpr int NCTOT = 1;
constexpr int NSOLID = 2;

}  // namespace kdx::words
