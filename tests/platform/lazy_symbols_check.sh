#!/bin/sh
# Fails when the platform library needs a function of a library that it only
# opens when first used (FFmpeg, PulseAudio, pocketsphinx, poppler) without an
# entry point of its own for it: a shared build then resolves the function from
# whatever else has loaded that library, while the application, which links
# none of them, cannot be linked or stops at the first call.
# Usage: lazy_symbols_check.sh <platform library> <opened library>...
set -eu
platform=$1
shift
undefined=$(mktemp)
provided=$(mktemp)
trap 'rm -f "$undefined" "$provided"' EXIT
nm -D --undefined-only "$platform" | awk '{ sub(/@.*/, "", $2); print $2 }' | sort -u >"$undefined"
for library in "$@"; do
  nm -D --defined-only "$library" | awk '{ sub(/@.*/, "", $3); print $3 }'
done | sort -u >"$provided"
missing=$(comm -12 "$undefined" "$provided")
if [ -n "$missing" ]; then
  echo "functions of the libraries opened when first used, without an entry point (add them to the *EntryPoints.cpp files):"
  echo "$missing"
  exit 1
fi
echo "every function of the libraries opened when first used has an entry point"
