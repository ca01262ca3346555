// The end-of-block message table and its code map.
#pragma once
#include "core/types.h"

namespace kdx {

constexpr int kStatSlots = 65;     // slots of a count word and 16 text words
constexpr int kStatSlotWords = 17;
constexpr int kStatMapLength = 68; // entry k gives the slot of status -k, signed

const Word* statxt();              // kStatSlots * kStatSlotWords words
const Int* stamap();               // kStatMapLength entries

// A block status as the table knows it: codes outside its range folded onto the texts that tell
// the same condition (-100 to -97 onto -20 to -17, -1101 onto -51).
Int table_status(Int status);
// The table calls the status a warning (its results stand as the block's): a negative map entry.
bool warning_status(Int status);

}  // namespace kdx
