#!/usr/bin/env bash
# The kernel depends on nothing of the model or the engine, and the host reaches the model only
# through its exported entries.
set -euo pipefail
top=$1
bad=$(grep -rn '#include "\(src\|engine\|app\)/' "$top/core" || true)
[ -z "$bad" ] || { echo "kernel includes outside itself:"; echo "$bad"; exit 1; }
bad=$(grep -rn '#include "src/' "$top/engine" "$top/app" | grep -v '"src/koldrax.h"' || true)
[ -z "$bad" ] || { echo "engine or host includes model internals:"; echo "$bad"; exit 1; }
