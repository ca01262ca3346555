#!/usr/bin/env bash
# An input word that has a name is read by its name: a use of INTV by the number of a named word
# (intv(64), intv[64 - 1]) fails here, with the name to use.
set -euo pipefail
top=$1
names=$(sed -n 's/^ *constexpr int \([A-Z0-9_]*\) *= *\([0-9][0-9]*\);.*/\2 \1/p' "$top/core/intv_words.h")
bad=$(grep -rnoE '\bintv *(\( *[0-9]+ *\)|\[ *[0-9]+ *- *1 *\])' "$top/src" --include='*.cpp' --include='*.h' |
      awk -v names="$names" '
        BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; i++) { split(a[i], p, " "); name[p[1]] = p[2] } }
        { w = $0; sub(/^.*intv *[([] */, "", w); sub(/[^0-9].*$/, "", w);
          if (w in name) print $0 "  -> intv::" name[w] }' || true)
[ -z "$bad" ] || { echo "INTV words read by number where they have a name:"; echo "$bad"; exit 1; }
