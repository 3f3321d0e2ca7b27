#!/bin/bash
# Keyrings backed up by vellora onto a removable drive and restored into an emptied
# PGP directory still sign: pgp.exe signs with the restored key, GnuPG verifies. Then
# the recipient list is rebuilt from the restored ring.
. "$(dirname "$0")/common.sh"
# A program directory of its own: the recipient list and the batch files go there.
mkdir -p "$T/prog"
for f in vellora libvellkit.so libvellkitui.so libvellorasound.so doswindow libdoswindow.so pgp.pif vellora.pif; do cp "$VELLORA_PROGRAM_DIR/$f" "$T/prog/"; done
VELLORA=$T/prog/vellora

make_key 1024 "Key Holder <kh@example.org>" pass
cp "$PGP" "$PGPPATH/pgp.exe"
$G --import "$PGPPATH/pubring.pgp" 2>/dev/null || fail "gpg imports pubring.pgp"
mkdir -p "$T/a" "$T/cfg"
export VELLORA_DRIVES="C=$T;A=$T/a,removable" TZ=UTC QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$T/cfg
export VELLORA_SCRIPT=$T/script VELLORA_LOG=$T/log
run_vellora() { # run_vellora <command> [drive line]: that command, its box, then quit
    rm -f "$T/script.pos" "$T/log"
    printf 'command %s\n%bbox OK\nquit\n' "$1" "${2-SELDRV_DIALOG 271=A: press 141\n}" > "$T/script"
    timeout 60 "$VELLORA" </dev/null >"$T/out" 2>&1 || fail "vellora command $1"
}

run_vellora 175
contains "backup reported" "$T/log" "box Backup Keyrings|Backup complete with success.|information|OK -> OK"
for f in secring.pgp pubring.pgp; do
    cmp -s "$PGPPATH/$f" "$T/a/$f" && ok "$f on A:" || fail "$f on A: differs"
done

rm -f "$PGPPATH"/secring.* "$PGPPATH"/pubring.* "$PGPPATH/randseed.bin"
run_vellora 176
contains "restore reported" "$T/log" "box Restore Keyrings|Restore complete with success.|information|OK -> OK"
[ "$(stat -c %a "$PGPPATH/secring.pgp")" = 600 ] && ok "the restored secret ring is private" || fail "secring mode"

cd "$T" && printf 'signed after the restore\n' > s.txt
expect_rc "-sb with the restored key" 0 "$PGP" -sb s.txt -z pass
$G --verify s.sig s.txt 2>&1 | grep -q 'Good signature' && ok "gpg verifies" || fail "gpg does not verify"

run_vellora 174 ""
contains "recipient list rebuilt" "$T/log" "box Vellora|Recipient List updated !|information|OK -> OK"
contains "status while PGP lists" "$T/log" "status Updating Recipient List..."
contains "the restored key is a recipient" "$T/prog/recip.lst" "Key Holder <kh@example.org>"
finish
