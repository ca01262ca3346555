#!/usr/bin/env bash
# The folders of src/ stand on each other one way: no folder reaches itself through the folders
# it includes. Where one does, the includes from one folder of the loop into the next are named.
set -euo pipefail
top=$1
cd "$top"
edges=$(grep -rnoE '^\s*#\s*include\s+"src/[a-z0-9_]+/[^"]+"' src --include='*.cpp' --include='*.h' --include='*.def' |
        awk -F: '{ split($1, p, "/"); inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc); split(inc, q, "/");
                   if (p[3] != "" && p[2] != q[2]) print p[2], q[2], $1 ":" $2 " -> " inc }')
bad=$(awk '
  { from = $1; to = $2; line = $0; sub(/^[^ ]+ [^ ]+ /, "", line)
    node[from] = 1; node[to] = 1; reach[from, to] = 1; lines[from, to] = lines[from, to] "    " line "\n" }
  END {
    for (k in node) for (i in node) if ((i, k) in reach) for (j in node) if ((k, j) in reach) reach[i, j] = 1
    for (a in node) for (b in node)
      if (a != b && (a, b) in lines && (b, a) in reach) printf "src/%s includes src/%s, which reaches it back:\n%s", a, b, lines[a, b]
  }' <<< "$edges")
[ -z "$bad" ] || { echo "src folders that include each other, directly or through others:"; echo "$bad"; exit 1; }
