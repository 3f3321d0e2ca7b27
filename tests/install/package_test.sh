#!/bin/bash
# Both package routes: `cmake --install` into a temporary prefix, and CPack's DEB
# unpacked with dpkg-deb -x. Each gives a `vellora` whose launcher fills the user's
# program directory, places pgp.exe, and starts a vellora that passes its start checks.
set -u
build=${VELLORA_BUILD_DIR:?}
T=$(mktemp -d "${TMPDIR:-/tmp}/package-test.XXXXXX")
trap 'rm -rf "$T"' EXIT
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
ok() { echo "ok: $*"; }

# start <bin/vellora>: one start in a fresh sandbox HOME with an empty PGP directory.
start() {
    local home=$T/home$1
    rm -rf "$home"
    mkdir -p "$home/c/pgp" "$home/config" "$home/data"
    mkdir -m 700 "$home/runtime"
    printf 'quit\n' > "$home/script"
    env -i PATH=/usr/bin:/bin HOME="$home/c" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" VELLORA_DRIVES="C=$home/c;Z=/" PGPPATH='c:\pgp' TZ=UTC \
        QT_QPA_PLATFORM=offscreen VELLORA_SCRIPT="$home/script" VELLORA_LOG="$home/log" \
        timeout 120 "$2" > "$home/out" 2>&1
}

# check <name> <bin/vellora>
check() {
    local home=$T/home$1 program
    if start "$1" "$2"; then ok "$1: vellora started and quit"; else fail "$1: status $?"; cat "$home/out"; fi
    if [ -s "$home/log" ] && grep -q '^box ' "$home/log"; then fail "$1: a box at the start"; cat "$home/log"; fi
    program=$home/data/vellora/program
    [ -x "$program/vellora" ] && [ -f "$program/libvellkit.so" ] && ok "$1: program directory filled" ||
        fail "$1: no program directory"
    cmp -s "$program/pgp.exe" "$home/c/pgp/pgp.exe" && ok "$1: pgp.exe placed" || fail "$1: pgp.exe not placed"

    # A second start keeps the user's PIF and refreshes a changed program.
    printf 'changed by the user' > "$program/vellora.pif"
    printf 'stale' > "$program/vellrx"
    printf 'quit\n' > "$home/script"
    rm -f "$home/script.pos"
    env -i PATH=/usr/bin:/bin HOME="$home/c" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" VELLORA_DRIVES="C=$home/c;Z=/" PGPPATH='c:\pgp' TZ=UTC \
        QT_QPA_PLATFORM=offscreen VELLORA_SCRIPT="$home/script" VELLORA_LOG="$home/log" \
        timeout 120 "$2" > "$home/out" 2>&1 || fail "$1: second start"
    [ "$(cat "$program/vellora.pif")" = 'changed by the user' ] && ok "$1: PIF kept" || fail "$1: PIF replaced"
    cmp -s "$program/vellrx" "$3/vellrx" && ok "$1: vellrx refreshed" || fail "$1: vellrx not refreshed"
    [ -z "$(find "$program" -maxdepth 1 -name '.install-*')" ] || fail "$1: staging left behind"
}

prefix=$T/prefix
cmake --install "$build" --prefix "$prefix" > "$T/install.out" 2>&1 || { fail "cmake --install"; cat "$T/install.out"; }
check prefix "$prefix/bin/vellora" "$prefix/lib/vellora"
desktop-file-validate "$prefix/share/applications/vellora.desktop" && ok "desktop entry valid" ||
    fail "desktop entry"

cpack --config "$build/CPackConfig.cmake" -B "$T/pkg" > "$T/cpack.out" 2>&1 || { fail "cpack"; cat "$T/cpack.out"; }
deb=$(ls "$T"/pkg/vellora_1.4d_*.deb 2>/dev/null | head -1)
if [ -n "$deb" ]; then
    depends=$(dpkg-deb -f "$deb" Depends)
    case $depends in *xdg-utils*libmspack0*|*libmspack0*xdg-utils*) ok "Depends: $depends" ;;
                     *) fail "Depends: $depends" ;; esac
    dpkg-deb -x "$deb" "$T/root"
    check deb "$T/root/usr/bin/vellora" "$T/root/usr/lib/vellora"
else
    fail "no vellora_1.4d_*.deb"
fi
if [ "$FAILS" -ne 0 ]; then echo "$FAILS failure(s)" >&2; exit 1; fi
echo "all passed"
