#!/bin/sh
# A right click in the List under a window manager opens the List's context menu
# and its items work. Runs on a private X server of its own with twm: the shared
# test display has no window manager.
# usage: vellora-context-menu.sh <vellora>
set -eu
for tool in xvfb-run xauth twm xdotool xwininfo; do
    command -v "$tool" >/dev/null || exit 77
done
if [ -z "${VELLORA_MENU_PRIVATE:-}" ]; then
    VELLORA_MENU_PRIVATE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
vellora=$1
box=$(mktemp -d)
wm=
pid=
trap 'kill $pid $wm 2>/dev/null || true; rm -rf "$box"' EXIT
mkdir -p "$box/home/pgp" "$box/config/vellora" "$box/data" "$box/runtime"
chmod 700 "$box/runtime"
: > "$box/home/pgp/pgp.exe"
echo a > "$box/home/a.txt"
: > "$box/script"
printf '[Settings]\r\nDropPrompt=0\r\n' > "$box/config/vellora/vellora.ini"
printf 'NoGrabServer\nRandomPlacement\nTitleFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nResizeFont "fixed"\nIconManagerFont "fixed"\n' > "$box/twmrc"
LC_ALL=C twm -f "$box/twmrc" >/dev/null 2>&1 &
wm=$!
HOME=$box/home XDG_CONFIG_HOME=$box/config XDG_DATA_HOME=$box/data XDG_RUNTIME_DIR=$box/runtime \
VELLORA_DRIVES="C=$box/home;Z=/" PGPPATH='c:\pgp' TZ=UTC \
VELLORA_SCRIPT=$box/script VELLORA_LOG=$box/log QT_QPA_PLATFORM=xcb \
    "$vellora" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vellora 1\.4d$' | head -n 1)
[ -n "$window" ]
printf '%s\n' 'drop c:\a.txt' >> "$box/script"
i=0
until grep -q . "$box/log" 2>/dev/null || [ $i -ge 100 ]; do
    echo list >> "$box/script"; sleep 0.2; i=$((i + 1))
done
# Where the window really is, inside the frame the window manager gave it.
x=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
# Over the List's first entry, then over empty space below the entries.
for dy in 100 200; do
    # The file dialog answers from the script as it opens.
    echo 'file cancel' >> "$box/script"
    xdotool mousemove $((x + 200)) $((y + dy)) click 3
    sleep 1
    [ -n "${VELLORA_MENU_SHOT:-}" ] && import -window root "$VELLORA_MENU_SHOT.$dy.png"
    # The menu's first item, "Load a Set...", opens its file dialog.
    xdotool mousemove_relative 30 10
    sleep 0.3
    xdotool click 1
    i=0
    until [ "$(grep -c "file Load a Set -> cancel" "$box/log" 2>/dev/null || true)" -ge $((dy / 100)) ] || [ $i -ge 100 ]; do
        sleep 0.1; i=$((i + 1))
    done
done
echo quit >> "$box/script"
wait "$pid"
pid=
grep 'file Load a Set' "$box/log"
[ "$(grep -c 'file Load a Set -> cancel' "$box/log")" -eq 2 ]
