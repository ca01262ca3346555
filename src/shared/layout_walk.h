// The skeleton the layout walks of the Newton systems share: an Item names one unknown or one
// equation row, a Sink is an action handed to the walk. Each system's layout fixes its own kinds
// and may add hooks of its own to its Sink; what every walk calls is here.
#pragma once
#include "core/types.h"

namespace kdx::layout_walk {

// One unknown or row: its kind, the position j it belongs to (stage, decanter, pumparound, ...)
// and up to three indices whose meaning the kind fixes (component, entry, point, parameter).
template <class Kind>
struct Item {
  Kind kind;
  Int j = 0, a = 0, b = 0, p = 0;
};

// The hooks every walk calls, in its order: position(j) before position j's unknowns or rows
// (one past the last before what follows them), group(w) where the column-wide group of
// KDXR_RDEXT2 word w starts, var() per unknown, eqn() per row, then, when wants_entries(), one
// entry(column) per structural nonzero of that row, trace(label, level) with the history
// labels. A row whose entries are not built yet comes through unbuilt().
template <class ItemT>
struct Sink {
  virtual ~Sink() = default;
  virtual void position(Int /*j*/) {}
  virtual void group(int /*word*/) {}
  virtual void var(const ItemT&) {}
  virtual void eqn(const ItemT&) {}
  virtual bool wants_entries() const { return false; }
  virtual void entry(Int /*col*/) {}
  virtual void trace(const char* /*label*/, int /*level*/) {}
  virtual void unbuilt(const char* /*what*/) {}
};

}  // namespace kdx::layout_walk
