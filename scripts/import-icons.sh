#!/usr/bin/env bash
# Copies the icons that Palvo's image lists and pictures name from the Breeze
# icon theme (Debian package breeze-icon-theme, LGPL-3+) into data/Images/Icons,
# one folder per drawing size, with the theme's copyright and licence texts.
# Run again after a name file changes; icons no list names any more are removed.
set -euo pipefail
cd "$(dirname "$0")/.."
theme=/usr/share/icons/breeze
target=data/Images/Icons
[ -d "$theme" ] || { echo "breeze-icon-theme is not installed (scripts/install-deps.sh)" >&2; exit 1; }

# Icons the code names itself: the application style's (TIconStyle: message
# boxes, file dialogs, dialog buttons) and the main window's own.
code_names="dialog-error dialog-information dialog-question dialog-warning
  go-previous go-next go-up go-down folder-new view-list-details view-list-icons folder folder-open
  text-x-generic user-home drive-harddisk computer user-desktop user-trash view-refresh dialog-ok-apply
  dialog-cancel application-menu audio-headset video-television draw-brush im-user system-users
  view-history mail-unread mail-message-new system-log-out view-preview zoom-in configure call-start"

# Every icon named by a name file, a picture recipe or the code, except
# Palvo's own drawings.
names=$( { grep -hv '^#' data/ImageList/*.lst | awk 'NF && $1 != "-" { print $1 }'
           grep -v '^#' gui/foundation/tools/Pictures.txt |
             awk '$3 == "icon" || $3 == "badge" || $3 == "strip4" { print $4 }'
           printf '%s\n' $code_names; } | sort -u)

for size in 16 22 32; do
  rm -rf "${target:?}/$size"
  mkdir -p "$target/$size"
done
missing=0
for name in $names; do
  [ -f "$target/palvo/$name.svg" ] && continue
  found=0
  for size in 16 22 32; do
    file=$(find -L "$theme" -path "*/$size/$name.svg" -print -quit)
    [ -n "$file" ] || continue
    cp -L "$file" "$target/$size/$name.svg"
    found=1
  done
  [ "$found" = 1 ] || { echo "no icon named $name" >&2; missing=1; }
done
# One style: where a name has line drawings (the theme's text colour only)
# at some sizes, its full-colour drawings at other sizes are left out, and
# the line drawing is scaled there instead.
for name in $names; do
  line=""
  for size in 16 22 32; do
    file="$target/$size/$name.svg"
    [ -f "$file" ] || continue
    if grep -q 'ColorScheme-Text' "$file" && [ "$(grep -o '#[0-9a-fA-F]\{6\}' "$file" | sort -u | wc -l)" -le 2 ]; then
      line=1
    fi
  done
  [ -n "$line" ] || continue
  for size in 16 22 32; do
    file="$target/$size/$name.svg"
    [ -f "$file" ] || continue
    if ! grep -q 'ColorScheme-Text' "$file" || [ "$(grep -o '#[0-9a-fA-F]\{6\}' "$file" | sort -u | wc -l)" -gt 2 ]; then
      rm "$file"
    fi
  done
done
cp /usr/share/doc/breeze-icon-theme/copyright "$target/COPYRIGHT.breeze"
cp /usr/share/common-licenses/LGPL-3 "$target/LICENSE.LGPL-3"
cp /usr/share/common-licenses/GPL-3 "$target/LICENSE.GPL-3"
exit "$missing"
