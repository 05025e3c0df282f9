#!/usr/bin/env bash
# The application library exports exactly its entry point, and the program does not link the
# library (it loads it at run time).
set -u
lib="$1"
program="$2"
status=0

[ -f "$lib" ] || { echo "missing $lib"; exit 1; }
[ -f "$program" ] || { echo "missing $program"; exit 1; }

# Global and weak symbols only (upper-case types): the linker may list a local entry (lower
# case) in the dynamic table for a symbol that a dependency also defines; nothing can bind to it.
exported=$(nm -D --defined-only "$lib" | awk '$(NF-1) ~ /^[A-Z]$/ {print $NF}' | sort)
if [ "$exported" != "velquora_app_main" ]; then
  echo "the application library must export only velquora_app_main, it exports:"
  echo "$exported"
  status=1
fi
if ! nm -D --defined-only "$lib" | grep -qE ' T velquora_app_main$'; then
  echo "velquora_app_main is not an exported function"
  status=1
fi

if readelf -d "$program" | grep -E 'NEEDED' | grep -q 'velquora-app'; then
  echo "the program links the application library:"
  readelf -d "$program" | grep NEEDED
  status=1
fi
if nm -D --undefined-only "$program" | grep -q 'velquora_app_main'; then
  echo "the program refers to velquora_app_main at link time"
  status=1
fi
exit $status
