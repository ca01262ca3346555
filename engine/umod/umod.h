// User model library: the hooks a site's own column routines would fill.
#pragma once
#include "core/types.h"

extern "C" {
// User initialisation of the convergence defaults (REALV words 1, 2, 3, 23 from the
// initialisation option IINIT). This engine has no user models: nothing is written, so the
// input check's own defaults stand.
void UMOD_ZUDL3U(kdx::Real* realv, kdx::Int* iinit);
// Whether the user model library has user option `option` active (1) or not (0): option 2, the
// user sizing routine of a column segment, is active when the block links one (udlsz3.h); no
// other option is.
kdx::Int UMOD_IUSRFL(const kdx::Int* option);
// User report routine of a block (block pointer, inlets, NIN, outlets, NOUT, block ID, engine
// word, property options, engine word). No user models here: nothing is written.
void UMOD_BLRUSR(const kdx::Int* blkptr, const kdx::Int* inlets, const kdx::Int* nin, const kdx::Int* outlets,
                 const kdx::Int* nout, const kdx::Word* blockid, const kdx::Word* a13, const kdx::Int* propopt,
                 const kdx::Word* a11);
}
