#!/usr/bin/env bash
# Rules the compiler cannot check:
#  - the translation function is always called as ::tr, because inside any QObject subclass
#    an unqualified tr("…") silently picks QObject::tr and the text is never translated;
#  - no colour literals outside the style tokens.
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
    | grep -v '^'"$root"'/ui/style' )
  if [ -n "$hits" ]; then
    echo "Colour literals belong in ui/style (the style tokens):"
    echo "$hits"
    status=1
  fi
fi
exit $status
