#!/bin/sh
# The kit loads no window system: neither it nor anything it pulls in is a Qt,
# X11, Wayland or sound library. The programs with windows reach the desktop
# through libvellkitui.so, which they must keep needed although they never call it.
set -eu
lib=$1
shift
fail=0
gui='libQt|libX|libxcb|libwayland|libpulse|libasound|libGL|libEGL|libglib|libgobject'
if readelf -d "$lib" | grep NEEDED | grep -E "$gui"; then
    echo "$lib: needs a desktop library directly" >&2
    fail=1
fi
if ldd "$lib" | grep -E "$gui"; then
    echo "$lib: pulls in a desktop library" >&2
    fail=1
fi
if ldd "$lib" | grep 'not found'; then
    fail=1
fi
for program in "$@"; do
    if ! readelf -d "$program" | grep NEEDED | grep -q 'libvellkitui\.so'; then
        echo "$program: libvellkitui.so is not needed: the kit's boxes and cursors have no desktop" >&2
        fail=1
    fi
done
[ "$fail" = 0 ] && echo "deps: ok"
exit "$fail"
