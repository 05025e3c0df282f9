#!/usr/bin/env bash
# Rules the compiler cannot check:
#  - the translation function is always called as ::tr, because inside any QObject subclass
#    an unqualified tr("…") silently picks QObject::tr and the text is never translated;
#  - no colour literals outside the style tokens (files named style* in ui/);
#  - the folders keep their layering: ui/kit/ includes nothing from the other ui/ folders,
#    and core/ includes nothing from ui/.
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

if [ -d "$root/core" ]; then
  hits=$(grep -rnP --include='*.cpp' --include='*.h' '#\s*include\s*[<"](ui/|Q(Widget|Painter|Application)\b|QtWidgets)' "$root/core")
  if [ -n "$hits" ]; then
    echo "The core (core/) includes nothing from ui/ and no widgets:"
    echo "$hits"
    status=1
  fi
fi
exit $status
