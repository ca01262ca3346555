// Flooding capacity factor of a cross-flow tray, for the rate-based Chan-Fair correlation.
#pragma once
#include "core/types.h"

extern "C" {
// Csb at flood (m/s): the flooding vapour velocity is Csb ((rhoL - rhoV)/rhoV)^0.5. Arguments by
// reference: 1 and 4 tray data (not read), 2 surface tension (N/m), 3 flow parameter
// (L/V)(rhoV/rhoL)^0.5 on mass flows, 5 tray spacing (m), 6 fractional hole area (hole area over
// active area). No status: a non-positive spacing, flow parameter or surface tension gives 0.
kdx::Real TPSR_CSBFLD(const kdx::Real* datum1, const kdx::Real* sigma, const kdx::Real* fp, const kdx::Real* datum4,
                      const kdx::Real* spacing, const kdx::Real* fhole);

// Its derivative twin: surface tension and flow parameter carry g_p_ directions; the result's
// derivatives go to g_res.
kdx::Real G_TPSR_CSBFLD(kdx::Int& g_p_, kdx::Real& datum1, kdx::Real& sigma, kdx::Real* g_sigma, kdx::Int& ldg_sigma,
                        kdx::Real& fp, kdx::Real* g_fp, kdx::Int& ldg_fp, kdx::Real& datum4, kdx::Real& spacing,
                        kdx::Real& fhole, kdx::Real* g_res, kdx::Int& ldg_res);
}
