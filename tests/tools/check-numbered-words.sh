#!/usr/bin/env bash
# An input or record word that has a name is read by its name: a use of INTV by the number of a
# named word (intv(64), intv[64 - 1], a list accessor's l.rl(661, i)), or of a named record's word
# by its number (KDXR_RDREA6.i(3), KDXR_RDREA8.on(2), KDXR_RDREA8(3), or handed to a helper with
# the record, iw(KDXR_RDREAC, 31)), fails here, with the name to use.
set -euo pipefail
top=$1
names=$(sed -n 's/^ *constexpr int \([A-Z0-9_]*\) *= *\([0-9][0-9]*\);.*/\2 \1/p' "$top/core/intv_words.h")
bad=$(grep -rnoE '\bintv *(\( *[0-9]+ *\)|\[ *[0-9]+ *- *1 *\])' "$top/src" --include='*.cpp' --include='*.h' |
      awk -v names="$names" '
        BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; i++) { split(a[i], p, " "); name[p[1]] = p[2] } }
        { w = $0; sub(/^.*intv *[([] */, "", w); sub(/[^0-9].*$/, "", w);
          if (w in name) print $0 "  -> intv::" name[w] }' || true)
[ -z "$bad" ] || { echo "INTV words read by number where they have a name:"; echo "$bad"; exit 1; }

# The lists INTV words locate, read through a block's list accessors (l.rl(661, i), b.il(677, i),
# r.rp(689, k), x.ip(50, d)): the first argument is the INTV word.
listed=$(awk '/^namespace kdx::intv *[{]/ { on = 1; next } on && /^(enum|})/ { on = 0 }
              on { line = $0; sub(/\/\/.*/, "", line)
                   while (match(line, /[A-Z][A-Z0-9_]* *= *[0-9]+/)) {
                     m = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
                     split(m, p, / *= */); print p[2] " " p[1] } }' "$top/core/intv_words.h")
bad=$(grep -rnoE '\.(rl|il|rp|ip) *\( *[0-9]+ *,' "$top/src" --include='*.cpp' --include='*.h' |
      awk -v names="$listed" '
        BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; i++) { split(a[i], p, " "); name[p[1]] = p[2] } }
        { w = $0; sub(/^.*[(] */, "", w); sub(/[^0-9].*$/, "", w);
          if (w in name) print $0 "  -> intv::" name[w] }' || true)
[ -z "$bad" ] || { echo "INTV lists read by the number of a named word:"; echo "$bad"; exit 1; }

# Records whose words are named, each with the namespace and the header that name them.
records="KDXR_RDREA6 rdrea6 src/records/words.h
KDXR_RDREA8 rdrea8 src/records/words.h
KDXR_RDRFRM rdrfrm src/records/words.h
TPSR_RDR3X1 rdr3x1 engine/sizing/records.h
TPSR_RD3X1 rd3x1 engine/sizing/records.h
KDXR_KDXC32 kdxc32 src/records/words.h
KDXR_RDREA1 rdrea1 src/records/words.h
KDXR_RDPVAR rdpvar src/records/words.h
KDXR_DL3ERR dl3err src/records/words.h
KDXR_RDINDX rdindx src/records/words.h
KDXR_RDWORK rdwork src/records/words.h
VT_COLSEC colsec src/records/words.h
VT_VTGPAR vtgpar src/records/words.h
VT_VTMODE vtmode src/records/records.h
VTF_VTPRNT vtprnt src/records/words.h
VT_VTIDX1 vtidx1 src/records/words.h
VT_VTIDXR vtidxr src/records/words.h
KDXR_RDREAC rdreac src/records/words.h
KDXR_RDWRK2 rdwrk2 src/records/words.h
KDXR_WUDL03 wudl03 src/records/records.h"
status=0
while read -r rec ns header; do
  # The constants of one namespace block: NAME = N, one or several to a line.
  words=$(awk -v ns="$ns" '
      $0 ~ "^namespace kdx::" ns " *[{]" { on = 1; next }
      on && /^}/ { on = 0 }
      on { line = $0; sub(/\/\/.*/, "", line)
           while (match(line, /[A-Z][A-Z0-9_]* *= *[0-9]+/)) {
             m = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
             split(m, p, / *= */); print p[2] " " p[1] } }' "$top/$header")
  [ -n "$words" ] || { echo "no names of $rec found in $header (namespace kdx::$ns)"; status=1; continue; }
  # Read by number (KDXR_RDREA6.i(3), KDXR_RDREA8(3)), or handed with the record to a helper that
  # reads it (args::W2(r, KDXR_RDWRK2, 38), iw(KDXR_RDREAC, 31, n)).
  found=$(grep -rnoE "\\b$rec *(\\. *[a-z_]+)? *[(,] *[0-9]+ *[,)]" "$top/src" --include='*.cpp' --include='*.h' |
          awk -v names="$words" -v ns="$ns" -v rec="$rec" '
            BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; i++) { split(a[i], p, " "); name[p[1]] = p[2] } }
            { w = $0; sub("^.*" rec "[^(,]*[(,] *", "", w); sub(/[^0-9].*$/, "", w);
              if (w in name) print $0 "  -> " ns "::" name[w] }' || true)
  if [ -n "$found" ]; then echo "$rec words read by number where they have a name:"; echo "$found"; status=1; fi
  # A row of an argument table that mixes records, the record by its tag without the prefix:
  # {I, RDWORK, 87}, {cmb::R, cmb::RDWRK2, 14}.
  tag=${rec#*_}
  found=$(grep -rnoE "[{] *([a-z_]+::)?[A-Z] *, *([a-z_]+::)?$tag *, *[0-9]+ *[}]" "$top/src" --include='*.cpp' --include='*.h' |
          awk -v names="$words" -v ns="$ns" '
            BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; i++) { split(a[i], p, " "); name[p[1]] = p[2] } }
            { w = $0; sub(/[^0-9]*[}]$/, "", w); sub(/^.*[^0-9]/, "", w);
              if (w in name) print $0 "  -> " ns "::" name[w] }' || true)
  if [ -n "$found" ]; then echo "$rec words given by number in an argument table:"; echo "$found"; status=1; fi
done <<< "$records"
exit $status
