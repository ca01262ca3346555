#!/usr/bin/env bash
# Whether a value is given is asked through engine/dms/given.h's named tests, never by comparing
# with a missing marker in place: `v < miss`, `n != imiss`, `x >= c.rmiss`, `miss > v`,
# `p == DMS_GLOBAL.i(dmsw::IMISS)` and the like in src/ fail here with the test to use. A
# comparison with a marker that is no missing-value test goes on the allow-list below, with why.
set -euo pipefail
top=$1
# A marker: the global records' words, the engine's constants, and the names routines hold a copy
# under (miss, rmiss, imiss, missing, mi, im, rm, mr, with or without a trailing underscore for miss,
# rmiss and imiss; bare, a member, or a function returning it).
marker='(((kdx::)?input::|\b[A-Za-z_][A-Za-z0-9_]*(\.|->))?\b([ri]?miss_?|missing|mi|im|rm|mr)\b(\(\))?|\b(dms::)?k(Real|Int)Missing\b|DMS_RGLOB\.r\(dmsw::RMISS\)|DMS_GLOBAL\.i\(dmsw::IMISS\))'
# Allowed, as file and the text of the comparison:
#   driver_calls.h: minus the integer marker bounds a thermo code from above, not a missing test.
allowed='src/insideout/driver_calls.h:code < -DMS_GLOBAL.i(dmsw::IMISS)'
found=$(cd "$top" && grep -rnE "([^-]>|<|[<>=!]=) *-?$marker|[^>]$marker *([<>]|[<>=!]=)" src \
          --include='*.cpp' --include='*.h' | grep -vE '^[^:]+:[0-9]+: *//' || true)
bad=$(printf '%s\n' "$found" | awk -v allowed="$allowed" '
  BEGIN { n = split(allowed, a, "\n"); for (i = 1; i <= n; i++) { k = index(a[i], ":"); file[i] = substr(a[i], 1, k - 1); text[i] = substr(a[i], k + 1) } }
  NF { ok = 0; split($0, p, ":"); for (i = 1; i <= n; i++) if (p[1] == file[i] && index($0, text[i])) ok = 1; if (!ok) print }')
if [ -n "$bad" ]; then
  echo "Missing-value tests written in place; use engine/dms/given.h (below_marker for v < m,"
  echo "marker_or_above for v >= m, not_marker / is_marker for != / ==, position_given,"
  echo "positive_below_marker, within_markers, or given(v) against the global markers):"
  echo "$bad"
  exit 1
fi
