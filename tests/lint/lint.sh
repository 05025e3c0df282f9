#!/usr/bin/env bash
# Rules the compiler cannot check:
#  - the translation function is always called as ::tr, because inside any QObject subclass
#    an unqualified tr("…") silently picks QObject::tr and the text is never translated;
#  - no colour literals outside the style tokens (files named style* in ui/);
#  - the folders keep their layering, bottom to top: core/, the kit (ui/kit/), the service room
#    (ui/services/), the screen families (the other ui/ folders), the shell (ui/shell/). core/
#    includes nothing from ui/; the kit nothing from the rooms above it; the service room only
#    the kit; a family no other family (what it needs of one goes through the service room);
#    and nothing below the shell includes the shell (only the entry point in app/ does).
set -u
root="$1"
status=0
dirs=()
for d in core ui app host engine; do [ -d "$root/$d" ] && dirs+=("$root/$d"); done
[ ${#dirs[@]} -gt 0 ] || exit 0

hits=$(grep -rnP --include='*.cpp' --include='*.h' '(?<![\w:.>])tr\(' "${dirs[@]}" \
  | grep -vP '^\S+:\d+:\s*(QString|//)' )
if [ -n "$hits" ]; then
  echo "Call the translation function as ::tr (QObject::tr would hide it):"
  echo "$hits"
  status=1
fi

if [ -d "$root/ui" ]; then
  hits=$(grep -rnP --include='*.cpp' --include='*.h' 'QColor\(\s*(0x|\d|")|#[0-9A-Fa-f]{6}\b' "$root/ui" \
    | grep -vP '^'"$root"'/ui/(\w+/)*style\w*\.(h|cpp):' )
  if [ -n "$hits" ]; then
    echo "Colour literals belong in the style tokens (ui/**/style*):"
    echo "$hits"
    status=1
  fi
fi
if [ -d "$root/ui/kit" ]; then
  hits=$(grep -rnP --include='*.cpp' --include='*.h' '#\s*include\s*"ui/(?!kit/)' "$root/ui/kit")
  if [ -n "$hits" ]; then
    echo "The widget kit (ui/kit/) includes nothing from the screens above it:"
    echo "$hits"
    status=1
  fi
fi

if [ -d "$root/ui/services" ]; then
  hits=$(grep -rnP --include='*.cpp' --include='*.h' '#\s*include\s*"ui/(?!kit/|services/)' "$root/ui/services")
  if [ -n "$hits" ]; then
    echo "The service room (ui/services/) includes only the kit below it:"
    echo "$hits"
    status=1
  fi
fi

if [ -d "$root/ui" ]; then
  hits=""
  for family in "$root"/ui/*/; do
    name=$(basename "$family")
    case "$name" in kit|services|shell) continue ;; esac
    found=$(grep -rnP --include='*.cpp' --include='*.h' '#\s*include\s*"ui/(?!kit/|services/|shell/|'"$name"'/)' "$family")
    [ -n "$found" ] && hits+="$found"$'\n'
  done
  if [ -n "$hits" ]; then
    echo "A screen family includes no other family; it reaches one through the service room (ui/services/):"
    printf '%s' "$hits"
    status=1
  fi
fi

below_shell=()
for d in core engine host; do [ -d "$root/$d" ] && below_shell+=("$root/$d"); done
[ -d "$root/ui" ] && below_shell+=("$root/ui")
if [ ${#below_shell[@]} -gt 0 ]; then
  hits=$(grep -rnP --include='*.cpp' --include='*.h' '#\s*include\s*"ui/shell/' "${below_shell[@]}" \
    | grep -v "^$root/ui/shell/")
  if [ -n "$hits" ]; then
    echo "Only the shell includes ui/shell/; the screens ask for what it offers through ui/services/:"
    echo "$hits"
    status=1
  fi
fi

if [ -d "$root/core" ]; then
  hits=$(grep -rnP --include='*.cpp' --include='*.h' '#\s*include\s*[<"](ui/|Q(Widget|Painter|Application)\b|QtWidgets)' "$root/core")
  if [ -n "$hits" ]; then
    echo "The core (core/) includes nothing from ui/ and no widgets:"
    echo "$hits"
    status=1
  fi
fi
exit $status
