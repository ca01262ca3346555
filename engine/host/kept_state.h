// A block's state between its runs as the engine keeps it: the profiles a converged run left in
// its vectors and the layout they belong to (stage count, feed, product and heater stages). A
// later run of the block, edited to another layout, starts from them the way a block the engine
// holds does: the block maps them onto its new stages itself.
#pragma once
#include <cstdint>
#include <string>

#include "engine/host/block.h"

namespace kdx::host {

// Keeps the block's kept profiles and their layout in the initialisation library's store, beside
// the profiles `store_profiles` keeps (saved and loaded with them).
void keep_block_state(const Block& b);

// When the store holds the block's kept state, its components are the block's, and the block's
// layout differs from the kept one (or its input maps the stages): puts the state into the block,
// the profile sections with room for the larger of the two stage counts, and marks the block's
// solution as one the engine keeps (BLKCTL word 6 = 2). Answers whether it did.
bool start_from_kept_state(Block& b);

// The working copy of the stage temperatures that the block's work area held at the end of the
// stored run, which a column that does not start afresh reads as it stands (only a fresh start
// fills it; a Newton solve of a column network takes it as the reference temperatures of its local
// models, and a zero there is no temperature): from the kept temperature profile, or else from the
// stored one when it has the block's stage count. Answers whether there was one.
bool keep_working_temperatures(Block& b);
// Puts the working temperatures the block holds into its laid-out work area, once.
void restore_working_temperatures(Block& b);

// Why the profiles the store holds (loaded from `file`) cannot start the block, which would then
// start afresh while the run says it restarted: they are another block's (by its ID), or of
// another component count. Empty when they can.
std::string stored_profiles_unusable(const Block& b, const std::string& file);

// Whether the block's results are complete after its run: BLKCTL word 6 made 2 by them; a block
// started from kept state has word 6 at 2 already, and its results write the kept layout's stage
// count (INTV 413) that the start leaves missing.
bool results_complete(const Block& b, bool from_kept_state);

// The whole block as its converged run left it, for a later pass that sizes it again without
// solving it (the engine's run mode 0): its vectors, its streams, its status and restart
// word, and `input_print`, the print of its input other than the segment sizing input.
void keep_converged_block(const Block& b, std::uint64_t input_print);
enum class KeptBlock { Put, None, OtherInput };
// Puts the kept block into `b`, a translation of the same input, taking over from `b` only its
// segment sizing input (INTV 759 to 764 and the segment list): None when the store keeps no
// block, OtherInput when its input print is not `input_print` (both leave `b` as it was).
KeptBlock put_converged_block(Block& b, std::uint64_t input_print);

}  // namespace kdx::host
