#!/usr/bin/env bash
# Fails unless the model values of the parameter store are read-only outside it:
#   1. tests/fitting/store_bypass.cpp compiles in its plain form (the one way in, and reads), and fails to
#      compile, on a const error, in each of its TOLVEX_BYPASS_* forms (a write past the store);
#   2. no program source outside fitting/parameter_store.cpp casts the const away from a model value.
# Usage: check-store-writes.sh <C++ compiler> [project root]   (run by the test suite: "store_writes")
set -uo pipefail
compiler=$1
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
source=$root/tests/fitting/store_bypass.cpp
compile() { "$compiler" -std=c++20 -fsyntax-only -I"$root" "$@" "$source" 2>&1; }

status=0
if ! out=$(compile); then
  echo "the one way in does not compile:"; echo "$out"; status=1
fi
for form in $(grep -oE 'defined\(TOLVEX_BYPASS_[A-Z_]+' "$source" | cut -d'(' -f2 | sort -u); do
  if out=$(compile -D"$form"); then
    echo "$form compiles: a model value is writable past the parameter store"; status=1
  elif ! grep -qE "read-only|const-qualified|discards qualifiers|binding reference|invalid conversion|of type 'const [a-z0-9_ ]+\*'" <<<"$out"; then
    echo "$form fails for another reason than a const value:"; echo "$out"; status=1
  else
    echo "$form: $(grep -m1 -E 'error' <<<"$out" | sed "s|$root/||")"
  fi
done

# the names the headers export as const references
names=$(cat "$root"/fitting/parameter_store.h "$root"/fitting/model_settings.h "$root"/fitting/reaction_model.h \
            "$root"/numerics/hydro/solvent.h "$root"/data/cell_limits.h |
        grep -oE '^\s*extern const [a-z0-9_]+ [^;]*;' | grep -oE '&\(?[A-Za-z_][A-Za-z0-9_]*' | tr -d '&(' | sort -u |
        paste -sd'|')
casts=$(grep -rnE "const_cast<[^>]*>\(\s*&?\s*($names)\b" --include='*.cpp' --include='*.h' \
            "$root"/{numerics,plot,data,lamm,fitting,planning,display,distributions,lamm_variants,equilibrium,app,platform} |
        grep -v '/fitting/parameter_store.cpp:')
if [ -n "$casts" ]; then
  echo "a model value has its const cast away outside the parameter store:"; echo "$casts"; status=1
fi
exit $status
