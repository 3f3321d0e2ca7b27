#!/bin/sh
# Shows the main window on the X server and takes its picture.
# usage: vellora-screenshot.sh <vellora> <png>
set -eu
[ -n "${DISPLAY:-}" ] || exit 77
command -v xdotool >/dev/null && command -v import >/dev/null || exit 77
vellora=$1
png=$2
box=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$box"' EXIT
mkdir -p "$box/home/pgp" "$box/config" "$box/data" "$box/runtime"
chmod 700 "$box/runtime"
: > "$box/home/pgp/pgp.exe"
: > "$box/script"
HOME=$box/home XDG_CONFIG_HOME=$box/config XDG_DATA_HOME=$box/data XDG_RUNTIME_DIR=$box/runtime \
VELLORA_DRIVES="C=$box/home;Z=/" PGPPATH='c:\pgp' TZ=UTC \
VELLORA_SCRIPT=$box/script VELLORA_LOG=$box/log QT_QPA_PLATFORM=xcb \
    "$vellora" &
pid=$!
window=$(timeout 60 xdotool search --sync --name '^Vellora 1\.4d$' | head -n 1)
[ -n "$window" ]
# Let it paint before the picture is taken.
i=0
while [ $i -lt 50 ]; do
    xdotool getwindowgeometry "$window" >/dev/null 2>&1 && break
    i=$((i + 1)); sleep 0.1
done
sleep 1
import -window "$window" "$png"
geometry=$(identify -format '%wx%h' "$png")
echo "vellora-main.png: $geometry"
# The window class of the 1996 program, for window managers and scripts.
if command -v xprop >/dev/null; then
    class=$(xprop -id "$window" WM_CLASS)
    echo "$class"
    [ "$class" = 'WM_CLASS(STRING) = "VELLORA_1.4D", "VELLORA_1.4D"' ]
fi
# No frame without a window manager: the window is the client area and the menu bar.
width=${geometry%x*}
[ "$width" -eq 520 ]
echo quit >> "$box/script"
wait "$pid"
