// Henry-component sets: the components a property section refers to infinite dilution in water.
// A set is an integer block of the data store: its count n, then n pairs of the components'
// identifier words (the two words of DMS_IPOFF4 word 3). Its handle is the pointer word that word
// 2 of a property-option record holds. The simulation's sets are listed in the global block:
// word 38 holds the list's handle; the list holds its count, then per set its name (two words)
// and its pointer word.
#pragma once
#include <string>
#include <vector>

#include "core/types.h"

namespace kdx::props {

// Lays out a set of the simulation components `comps` (engine numbers) under `name` (up to 8
// characters) and lists it; returns its pointer word, 0 when the store refuses it.
Int add_henry_set(const std::string& name, const std::vector<Int>& comps);
// The engine numbers of the components of the set at `pointer` (empty for 0 or no set).
std::vector<Int> henry_set_components(Int pointer);

}  // namespace kdx::props
