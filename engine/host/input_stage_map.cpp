// The column's STAGE-MAP (which stage of the profiles a converged run kept each stage of this
// column starts from), and the stage lists a converged run keeps beside its profiles, so that a
// later run of an edited column can tell which feeds and products stayed where.
#include "engine/host/input_builder.h"

namespace kdx::host::translation {

bool Builder::stage_map(const toml::table& col) {
  const Int miss = DMS_GLOBAL.i(dmsw::IMISS);
  // The feed stages (450), the product stages and phases (453, 454) of the kept profiles: the
  // results fill them, one entry an inlet or outlet (heat streams too); missing until then.
  append_ilist(450, std::max<Int>(static_cast<Int>(b.inlets.size()), 1), miss);
  for (int w : {453, 454}) append_ilist(w, std::max<Int>(static_cast<Int>(b.outlets.size()), 1), miss);
  std::vector<const toml::table*> es;
  if (!entries(col, "STAGE-MAP", es)) return false;
  const Int n = static_cast<Int>(es.size());
  b.intv[448 - 1] = n;
  if (n == 0) return true;
  append_ilist(446, n, miss);
  append_ilist(447, n, miss);
  for (size_t i = 0; i < es.size(); ++i) {
    const std::string path = "COLUMN.STAGE-MAP[" + std::to_string(i + 1) + "]";
    // Whether the stages lie on the kept and on the current column is the run's to judge: the
    // kept column is not known here.
    for (const char* key : {"OLD", "NEW"}) {
      const toml::node* v = es[i]->get(key);
      Int s = 0;
      if (!v) return fail(path + "." + key, "missing");
      if (!integer(*v, path + "." + key, s)) return false;
      if (s < 1) return fail(path + "." + key, "expected a stage number (1 or more)");
      if (!list_entry("STAGE-MAP", i, static_cast<Int>(i) + 1, *es[i], key)) return false;
    }
  }
  return true;
}

}  // namespace kdx::host::translation
