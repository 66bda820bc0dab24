#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own, so that the libraries depend one
# way. Run by the test suite (the CTest test "layer_order"); prints every offending include.
#
# The layers, lowest first. A file may include headers of its own layer and of the layers before it.
# numerics/hydro and numerics/services are parts of numerics above its core. The files of a folder's
# commands/ subfolder (planning/commands/, ...) are menu commands of the main window and belong to app.
layers=(numerics numerics/hydro numerics/services plot data lamm fitting planning
        display distributions lamm_variants equilibrium app)
# Beside the layers:
# - platform/ (the only user of Qt) includes no other folder; every layer may include it except the
#   computation kernels below, which reach the user only through installed hooks.
# - resources/ (the main window's menus, dialogs and tables) includes only platform/ and is included only
#   by app.
kernels=(numerics numerics/hydro lamm)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=()
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
declare -A kernel=()
for k in "${kernels[@]}"; do kernel[$k]=1; done

# The layer of a path inside the tree (in REPLY): its top folder, refined as described above.
layer_of() {
    case $1 in
    */commands/*) REPLY=app ;;
    numerics/hydro/*) REPLY=numerics/hydro ;;
    numerics/services/*) REPLY=numerics/services ;;
    */*) REPLY=${1%%/*} ;;
    *) REPLY="" ;;
    esac
}

known() { [[ -n ${rank[$1]+x} || $1 == platform || $1 == resources ]]; }

failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}

# Source folders: every top folder except tests, tools and build folders.
folders=()
for d in */; do
    d=${d%/}
    case $d in tests | bench | cmake | scripts | build*) continue ;; esac
    [[ -e $d/CMakeCache.txt ]] && continue
    if [[ -n $(find "$d" -name '*.cpp' -o -name '*.h' -o -name '*.inc' | head -1) ]]; then
        known "$d" || fail "$d/: a source folder without a place in the layer order (scripts/check-layers.sh)"
        folders+=("$d")
    fi
done

while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    lineno=${rest%%:*}
    text=${rest#*:}
    layer_of "$file"
    from=$REPLY
    known "$from" || continue # reported above
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<Qt?[A-Za-z]*[/\>] ]]; then
        [[ $from == platform ]] || fail "$file:$lineno: includes a Qt header; only platform/ uses Qt"
        continue
    fi
    [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    header=${BASH_REMATCH[1]}
    layer_of "$header"
    to=$REPLY
    [[ -z $to || $to == "$from" ]] && continue
    if ! known "$to"; then
        [[ -d ${header%%/*} ]] && fail "$file:$lineno: includes $header of a folder outside the layers"
        continue
    fi
    if [[ $from == platform ]]; then
        fail "$file:$lineno: includes $header; platform/ includes no other folder"
    elif [[ $from == resources ]]; then
        [[ $to == platform ]] || fail "$file:$lineno: includes $header; resources/ includes only platform/"
    elif [[ $to == platform ]]; then
        [[ -z ${kernel[$from]+x} ]] ||
            fail "$file:$lineno: includes $header; $from reaches the user only through installed hooks"
    elif [[ $to == resources ]]; then
        [[ $from == app ]] || fail "$file:$lineno: includes $header; only app includes resources/"
    elif ((rank[$to] > rank[$from])); then
        fail "$file:$lineno: includes $header; $from sits below $to"
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.cpp' --include='*.h' --include='*.inc' \
    "${folders[@]}" /dev/null || true)

# Qt stays in the platform layer in tests and benchmarks too (its own tests may reach it).
while IFS= read -r line; do
    file=${line%%:*}
    [[ $file == tests/platform/* ]] && continue
    rest=${line#*:}
    fail "$file:${rest%%:*}: includes a Qt header; only platform/ uses Qt"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Qt?[A-Za-z]*[/>]' --include='*.cpp' \
    --include='*.h' tests bench /dev/null || true)

if ((failures > 0)); then
    echo "$failures include(s) against the layer order"
    exit 1
fi
echo "layer order kept: ${layers[*]} (platform and resources beside)"
