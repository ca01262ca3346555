/*
 * Copies the counts, codes and switches of a column from several shared records into one plain
 * value that callers can pass around. The records must be filled before read() is called. The
 * result is a snapshot: a record changed later does not alter a shape already taken, and changing
 * the shape does not write back.
 */
#include "src/shared/column_shape.h"
#include "engine/dms/dms.h"
#include "engine/dms/words.h"
#include "engine/pxdn/records.h"
#include "engine/sizing/records.h"
#include "engine/uu/uu.h"
#include "engine/uu/words.h"
#include "src/records/records.h"
#include "src/records/words.h"

namespace kdx {

ColumnShape ColumnShape::read() {
  ColumnShape s;
  s.nc = TPSR_RD3X1.i(rd3x1::NC);
  s.nctot = KDXR_RDNSLD.i(words::NCTOT);
  s.nsolid = KDXR_RDNSLD.i(words::NSOLID);
  s.nstg = TPSR_RD3X1.i(rd3x1::NSTG);
  s.ndec = TPSR_RD3X1.i(rd3x1::NDEC);
  s.nsd = TPSR_RD3X1.i(rd3x1::NSTGD);
  s.nitem = TPSR_RD3X1.i(rd3x1::NENTRY);
  s.npa = TPSR_RDR3X1.i(rdr3x1::NPA);
  s.npitem = TPSR_RDR3X1.i(rdr3x1::PUMPAROUNDS);
  s.pawords = TPSR_RDR3X1.i(rdr3x1::PAWORDS);
  s.pareal = TPSR_RDR3X1.i(rdr3x1::PAREAL);
  s.nfeed = TPSR_RDR3X1.i(rdr3x1::NFEED);
  s.nprod = TPSR_RDR3X1.i(rdr3x1::NPROD);
  s.nqin = KDXR_RDQSTM.i(words::NQIN);
  s.nqout = KDXR_RDQSTM.i(words::NQOUT);
  s.nspec = KDXR_KDXC32.i(kdxc32::NSPEC);
  s.nvary = KDXR_KDXC32.i(kdxc32::NVARY);
  // The same word is also copied into r3x6[5] below, so the two agree in a fresh shape.
  s.nsec = KDXR_RDR3X6.i(5);
  s.ncomp = DMS_NCOMP.i(dmsw::NCOMP);
  s.ncliq = KDXR_RDREA6.i(rdrea6::NCLIQ);
  s.ncvap = KDXR_RDREA6.i(rdrea6::NCVAP);
  s.ncliq2 = KDXR_RDR3X2.i(4);
  s.kform = KDXR_RDRFRM.i(rdrfrm::KFORM);
  s.ktop = KDXR_RDREA6.i(rdrea6::KTOP);
  s.offs_var = KDXR_RDOFFS.i(1);
  s.offs_eqn = KDXR_RDOFFS.i(2);
  s.eo = UU_STEXTR.on(stextr::EO);
  s.fractions = KDXR_RDREA8.on(rdrea8::FRACTIONS);
  s.flashes = KDXR_RDREA8.on(rdrea8::FEED_FLASH);
  s.feed_vary = KDXR_RDREA8.on(rdrea8::FEED_VARY);
  s.simult = KDXR_RDREA8.on(rdrea8::SIMULT);
  s.rigorous = KDXR_RDREA8.on(rdrea8::RIGOROUS);
  s.fw = UU_KDXC12.on(uufw::FWON);
  s.water = UU_KDXC13.i(uufw::WATER);
  s.tv = UU_KDXEFF.on(4);
  s.tsr = PXDN_RDR3X4.on(rdr3x4::BOTTOM_LOOP);
  s.subcool = PXDN_RDR3X4.on(rdr3x4::TOP_LOOP);
  s.bottom = UU_KDXC17.i(kdxc17::BOTTOM);
  // Both loops start at 1 so that an index equals the record's word number, and element 0 stays
  // zero. The upper limits are tied to the array sizes of 32 and 16, so a longer copy needs a
  // larger array in the header.
  for (int w = 1; w <= 31; ++w) s.rea9[w] = KDXR_RDREA9.i(w);
  for (int w = 1; w <= 15; ++w) s.r3x6[w] = KDXR_RDR3X6.i(w);
  return s;
}

}  // namespace kdx
