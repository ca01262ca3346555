// User routines named in the input file: shared libraries the host loads before the run and whose
// routines it registers with the engine (the block's dynamic-link table, the reaction library's
// kinetics by name). The model reaches them only through the engine's call services.
#pragma once
#include <string>

#include "engine/umod/udlsz3.h"

namespace kdx::host {

// The kinds of user routine the input can name, with the number of references each routine
// reads (its own arguments, the user parameters included) and its slot in the dynamic-link table.
struct UserRoutineKind {
  const char* key;  // key under USER-ROUTINES
  int nargs;        // references the routine reads
  int slot;         // dynamic-link slot (0: registered by name, not in the table)
  int intv_group;   // first INTV word of the kind's parameter group (0: none)
  // Where the group puts the positions of its integer and real parameters (0: group + 5 and
  // group + 7, the group's eight words its own).
  int ipos_word = 0, rpos_word = 0;
};
inline constexpr UserRoutineKind kUserRoutineKinds[] = {
    {"MTRFC-CORR", 55, 10, 1824},
    {"HTRFC-CORR", 34, 11, 1832},
    {"INTFA-CORR", 52, 12, 1840},
    {"HOLDUP-CORR", 47, 13, 1848},
    {"KINETICS", 3, 0, 0},
    {"SIZING", umod::kUserSizingArgs, umod::kUserSizingSlot, 0},
    // The liquid-liquid K-values of the stages it names (STAGES: INTV 877 to 879), slot 2 of the
    // flash library's table; counts at INTV 795 and 796, positions at 798 and 800.
    {"KLL", 18, 2, 795, 798, 800},
};
// The dynamic-link table's length: slots 1 to 20 after its locating word.
inline constexpr long long kDynamicLinkSlots = 20;

// Checks, from the library file's dynamic symbol table and without loading it, that the shared
// library `library` (a relative path is taken from `folder`; the path used in `path`) defines
// the routine `symbol` and declares its argument count (the data symbol `<symbol>_nargs`, a
// 64-bit integer) as `nargs`. False with the reason in `problem`. No code of the library runs:
// what the input check does with a file received from someone else.
bool verify_user_routine(const std::string& library, const std::string& symbol, int nargs, const std::string& folder,
                         std::string& path, std::string& problem);

// Checks the routine as verify_user_routine does, then loads the library and returns the
// routine's address, or nullptr with the reason in `problem` (a library that does not load, its
// own dependencies missing, say). A library stays loaded for the rest of the process: the engine
// keeps its routines.
void* load_user_routine(const std::string& library, const std::string& symbol, int nargs,
                        const std::string& folder, std::string& problem);

}  // namespace kdx::host
