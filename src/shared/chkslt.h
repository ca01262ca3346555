// Salt formation check of a converged electrolyte column.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx {

// Arrays by stage: T, P, compositions (nc per stage), the property-section table (six words per
// stage). mode 2: solubility index; 3: flash. result 1 when a salt may form on some stage.
void CHKSLT(const Int& nstg, const Real* temp, const Real* pres, const Real* x, const Real* x2, const Int* idx,
            const Int& nc, const Int* propsec, const Int& level, const Int& proplevel, const Real& satlim,
            const Int& mode, const Int& rc2w5, const Int& rc7w15, Int& result);

// Solubility index of a salt: exp(sum nu_j (ln x_j + ln gamma_j) - ln K) over the listed entries
// with |nu_j| > floor and x_j > 0, 1e20 past the exponent limit; 0 when the sum is 0.
Real solubility_index(const std::vector<Real>& nu, const std::vector<Real>& x, const std::vector<Real>& lngamma,
                      Real lnk, Real explimit);

// Records and worst case of one check, then its message and history lines.
class SaltRecords {
 public:
  // The three record lists hold up to `capacity` records in the data store.
  SaltRecords(Int mode, Real satlim, Int level, Int capacity);
  ~SaltRecords();
  SaltRecords(const SaltRecords&) = delete;
  SaltRecords& operator=(const SaltRecords&) = delete;
  void index(Int stage, Int salt, Real w);     // solubility-index method
  void amount(Int stage, Int salt, Real a);    // flash method
  bool finish();                               // message and history; true when any record
  Int records() const { return n_; }

 private:
  void remember(Int stage, Int salt, Real v);
  Int mode_;
  Real satlim_;
  Int level_;
  Int cap_ = 0, n_ = 0;
  Int hstage_ = 0, hsalt_ = 0, hvalue_ = 0, ostage_ = 0, osalt_ = 0, ovalue_ = 0;
  Real worst_ = -1.0;
  Int wstage_ = 0, wsalt_ = 0;
};

// Name of a component in two 4-character fields (blank when the engine has no name table).
std::string salt_name(Int component);

}  // namespace kdx
