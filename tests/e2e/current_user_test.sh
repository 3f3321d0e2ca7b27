#!/bin/bash
# "Current user" in the real program: a click in the current-user zone, with no
# recip.lst yet, builds the list through the real pgp.exe in the DOS window, offers
# the names of the keyring's keys (never a revoked one), and the choice becomes
# MyName in PGP's configuration file.
. "${VELLORA_SOURCE_DIR:?}/tests/pgp/common.sh"
make_key 1024 "Key Holder <kh@example.org>" pass
make_key 1024 "Other Person <op@example.org>" pass
make_key 1024 "Revoked Key <rk@example.org>" pass
printf 'y\n' | "$PGP" -kd rk@example.org -z pass >/dev/null 2>&1 || fail "-kd revoke"
cp "$PGP" "$PGPPATH/pgp.exe"

prog=$T/prog
mkdir -p "$prog"
for f in vellora libvellkit.so libvellkitui.so pgp.pif vellora.pif; do cp "$VELLORA_PROGRAM_DIR/$f" "$prog/"; done
export PATH="$VELLORA_PROGRAM_DIR:/usr/bin:/bin" QT_QPA_PLATFORM=offscreen TZ=UTC
export VELLORA_SCRIPT=$T/script VELLORA_LOG=$T/log
run() { # run <script lines...>: the program with a fresh script and log
    printf '%s\n' "$@" >"$T/script"
    rm -f "$T/script.pos" "$T/log"
    timeout 120 "$prog/vellora" >"$T/out" 2>&1
}

run 'click 60 245' 'SELUSER_DIALOG 290="Other Person" press 141' quit || { fail "vellora"; cat "$T/out"; }
grep -qx 'exec vellora.bat' "$T/log" && ok "recip.lst built through the DOS window" || { fail "no update"; cat "$T/log"; }
grep -qx 'dialog SELUSER_DIALOG "Current user" -> press 141' "$T/log" && ok "Current user dialog" || fail "dialog line"
cat "$PGPPATH"/pgp.ini "$PGPPATH"/config.txt 2>/dev/null | grep -q '^MyName = "Other Person"' &&
    ok "MyName set" || fail "MyName not set"
[ "$(cat "$prog/recip.lst")" = "$(printf 'Key Holder <kh@example.org>\r\nOther Person <op@example.org>\r')" ] &&
    ok "recip.lst" || { fail "recip.lst"; cat -A "$prog/recip.lst"; }
absent "no batch file or listing left" "$prog/vellora.bat" "$prog/recip.tmp"

# The revoked key is not offered: choosing it ends the script with an error.
run 'click 60 245' 'SELUSER_DIALOG 290="Revoked Key" press 141' quit && fail "revoked key offered" ||
    { grep -q 'has no item "Revoked Key"' "$T/out" && ok "revoked key not offered" || { fail "error"; cat "$T/out"; }; }
finish
