#!/usr/bin/env bash
# The model library exports its entries and shared records by name and nothing else:
# no C++ symbol and no internal routine may leak out of it; and it imports none of the engine's.
set -euo pipefail
lib=$1
# Weak and unique instantiations of standard-library templates (namespace std) come with the
# headers' default visibility; they are the library's, not the model's, so they are not counted;
# nor are the address sanitizer's own markers of a sanitized build.
syms=$(nm -D --defined-only "$lib" | awk '!($2 ~ /^[WVu]$/ && $3 ~ /^_Z(N|NK)?St/) && $3 !~ /^(__odr_asan|__asan_)/ {print $3}')
bad=$(printf '%s\n' "$syms" | grep -v -E '^(KDXR_|KDXRUTL_|VT_|VTF_|RXN_)' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true)
if [ -n "$bad" ]; then
  echo "unexpected exports from $lib:"; printf '%s\n' "$bad" | head -20; exit 1
fi
# Here-strings, not pipes: grep -q stops at the first match, and under pipefail the writer's
# broken pipe would fail the check by chance.
grep -q '^KDXR_UDL03I$' <<<"$syms" || { echo "KDXR_UDL03I is not exported"; exit 1; }
grep -q '^KDXR_EUDL03$' <<<"$syms" || { echo "KDXR_EUDL03 is not exported"; exit 1; }
# The model reaches the engine through the exported entries and records alone (extern "C"), so
# that it loads into any engine: it may import no C++ function, record or type of our own
# namespace, which only this engine stand-in would define.
imports=$(nm -D --undefined-only "$lib" | awk '{print $NF}' | c++filt | grep -E '(^|for )kdx::' || true)
if [ -n "$imports" ]; then
  echo "$lib imports C++ symbols of the engine (use the exported routines and records):"
  printf '%s\n' "$imports" | head -20; exit 1
fi
