#!/usr/bin/env bash
# The README tells how many build steps the first `scripts/run` takes. This counts them as a
# fresh build tree would run them (the options and targets scripts/run hands to scripts/build,
# configured anew in a temporary folder; `ninja -t commands` lists every step of those targets)
# and fails when the README's number is off by more than 5 %: a few files more or fewer leave it
# true, a drift beyond that asks for the new count to be written in.
set -euo pipefail
root="$1"
cmake_program="$2"
ninja_program="$3"
tolerance_percent=5

stated=$(grep -oP 'about \K[0-9,]+(?= build steps)' "$root/README.md" | tr -d , || true)
if [ -z "$stated" ]; then
  echo "README.md states no count of build steps (\"about N build steps\")"
  exit 1
fi

# The line of scripts/run that builds: bash "$root/scripts/build" "$root/build" TYPE -D… --target …
line=$(grep -E '^[[:space:]]*bash "\$root/scripts/build"' "$root/scripts/run" || true)
if [ -z "$line" ]; then
  echo "scripts/run has no scripts/build line to read the build from"
  exit 1
fi
read -r -a words <<< "$line"
type="${words[3]}"
options=()
targets=()
for ((i = 4; i < ${#words[@]}; ++i)); do
  case "${words[i]}" in
    -D*) options+=("${words[i]}") ;;
    --target) targets+=("${words[i + 1]}"); ((++i)) ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "scripts/run names no target"
  exit 1
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
if ! "$cmake_program" -S "$root" -B "$tree" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja_program" \
    -DCMAKE_BUILD_TYPE="$type" "${options[@]}" > "$tree/configure.log" 2>&1; then
  cat "$tree/configure.log"
  exit 1
fi
counted=$("$ninja_program" -C "$tree" -t commands "${targets[@]}" | wc -l)

off=$(( (stated > counted ? stated - counted : counted - stated) * 100 ))
echo "README: about $stated build steps; a fresh tree of ${targets[*]} ($type ${options[*]}): $counted"
if [ "$off" -gt $(( counted * tolerance_percent )) ]; then
  echo "README.md says about $stated build steps, scripts/run builds $counted: write $counted in"
  exit 1
fi
