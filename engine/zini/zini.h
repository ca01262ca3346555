// Initialisation library: profiles a block stored at the end of an earlier run, and values of
// streams, kept in memory under two identifier words and an integer code, for a later run that
// asks to start from them.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

extern "C" {

// Delivers one stored profile (mode 1, block profiles) or one stream value (mode 2) into the
// real area (and, for a profile stored with a component list, that list into the integer area).
// Results: r1 the words delivered, r2 the values a node, r3 the nodes (stages) stored. Status 0
// delivered, -6 nothing stored under the identifier and code, -3 the capacity (words) is below
// r2 x r3 (nothing delivered; r2 and r3 say what is needed).
void ZINI_GETPRP(const kdx::Int* mode, const kdx::Int* id1, const kdx::Int* id2, const kdx::Int* code,
                 const kdx::Int* capacity, kdx::Int* iarea, kdx::Real* rarea, kdx::Int* r1, kdx::Int* r2,
                 kdx::Int* r3, kdx::Int* status);
}

namespace kdx::zini {

// Forgets every stored profile and value.
void clear();
// Stores a profile of `nodes` nodes, `per_node` values each (node blocks one after the other),
// with the component list its values follow (empty for one value a node).
void store_profile(Int id1, Int id2, Int code, Int per_node, Int nodes, const std::vector<Real>& values,
                   const std::vector<Int>& components = {});
// Stores one value, or a vector of values, of a stream.
void store_value(Int id1, Int id2, Int code, Real value);
void store_values(Int id1, Int id2, Int code, const std::vector<Real>& values);
// The host's own entries kept beside the library's (mode 3 and on: a block's state between its
// runs), saved and loaded with them and never delivered to a block's request.
void store_host_entry(Int mode, Int id1, Int id2, Int code, Int per_node, Int nodes, const std::vector<Real>& values);
// The values of a host entry, with its values a node and nodes; null when nothing is stored.
const std::vector<Real>* host_entry(Int mode, Int id1, Int id2, Int code, Int* per_node = nullptr,
                                    Int* nodes = nullptr);
// The identifier words of every block whose stage profiles the store holds (its temperature
// profile, code 2), and the shape of one stored profile (false when it is not stored).
std::vector<std::pair<Int, Int>> profile_owners();
bool profile_shape(Int id1, Int id2, Int code, Int& per_node, Int& nodes);
// How many deliveries were asked for (tests).
Int requests();
// The store written to, and read back from, a file of its own (one entry a line, values to full
// precision), so that a later process can restart from what an earlier one stored. Reading
// replaces the store; a file that does not read whole leaves it empty and returns false.
bool save(const std::string& path);
bool load(const std::string& path);

}  // namespace kdx::zini
