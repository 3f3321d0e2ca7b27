#!/bin/bash
# The installer on the X server, driven with the keyboard: each page is centred on the
# screen over the teal, maximised window, with its picture and field where they belong;
# Enter goes through the pages and Finish ends it with status 0.
# usage: pages-screenshot.sh <build/dist/install> <directory for the pictures>
set -u
[ -n "${DISPLAY:-}" ] || exit 77
command -v xdotool >/dev/null && command -v import >/dev/null || exit 77
install=$1
shots=$2
source_dir=${VELLORA_SOURCE_DIR:?}
box=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$box"' EXIT
mkdir -p "$box/home/pgp" "$box/config" "$box/data" "$shots"
mkdir -m 700 "$box/runtime"
: > "$box/home/pgp/pgp.exe"
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }

env -u VELLORA_SCRIPT -u VELLORA_LOG HOME="$box/home" XDG_CONFIG_HOME="$box/config" XDG_DATA_HOME="$box/data" \
    XDG_RUNTIME_DIR="$box/runtime" VELLORA_DRIVES="C=$box/home;Z=/" PGPPATH='c:\pgp' TZ=UTC \
    QT_QPA_PLATFORM=xcb "$install" &
pid=$!

read -r sw sh < <(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
pixel() { convert "$1" -alpha off -format "%[pixel:p{$2,$3}]" info: 2>/dev/null; }
want() { # want <png> <x> <y> <colour> <what>
    local got
    got=$(pixel "$1" "$2" "$3")
    [ "$got" = "$4" ] || fail "$5: ($2, $3) is $got, not $4"
}
# page <title> <width> <height> <png>: waits for the page, lets it paint, takes the screen.
page() {
    timeout 30 xdotool search --sync --name "^$1\$" >/dev/null || { fail "no page \"$1\""; return 1; }
    sleep 0.7
    import -window root "$4"
    px=$(((sw - $2) / 2))
    py=$(((sh - $3) / 2))
}
picture=$(pixel "$source_dir/resources/install/PICTURE.png" 69 5)

page Welcome 530 355 "$shots/install-welcome.png" && {
    want "$shots/install-welcome.png" 5 80 "srgb(0,128,128)" "teal window"
    want "$shots/install-welcome.png" $((sw - 5)) $((sh - 5)) "srgb(0,128,128)" "maximised window"
    want "$shots/install-welcome.png" $((px + 22 + 69)) $((py + 18 + 5)) "$picture" "welcome picture"
}
xdotool key Return
page "Choose Destination Location" 530 355 "$shots/install-destination.png" && {
    want "$shots/install-destination.png" $((px + 22 + 69)) $((py + 18 + 5)) "$picture" "destination picture"
    want "$shots/install-destination.png" $((px + 180 + 12 + 250)) $((py + 200 + 24 + 11)) "srgb(255,255,255)" \
        "destination field"
}
xdotool key Return
timeout 30 xdotool search --sync --name '^Vellora 1.4d Installation$' >/dev/null
sleep 1
xdotool key Return # Yes: the program group
page "Installation complete" 530 355 "$shots/install-complete.png" && {
    want "$shots/install-complete.png" $((px + 22 + 69)) $((py + 18 + 5)) "$picture" "complete picture"
}
xdotool key Return
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "status $status after Finish"
[ -x "$box/home/vellora/vellora" ] || fail "nothing installed"
if [ "$FAILS" -ne 0 ]; then exit 1; fi
echo "pages as placed"
