#!/bin/bash
# The recipient list from a real keyring: the library in a private program
# directory runs the real pgp.exe -kv in the DOS window and reads its listing.
# Among the keys: one with three user IDs, two with the same first user ID, a
# revoked and a disabled key.
abi=${1:?kit_abi}
. "${VELLORA_SOURCE_DIR:?}/tests/pgp/common.sh"

make_key 1024 "Key Holder <kh@example.org>" pass
make_key 1024 "Revoked Key <rk@example.org>" pass
printf 'y\n' | "$PGP" -kd rk@example.org -z pass >"$T/kd" 2>&1 || fail "-kd revoke"
$G --passphrase '' --quick-gen-key 'Other Person <op@example.org>' rsa1024 default never 2>/dev/null
fpr=$($G --with-colons -k op@example.org | awk -F: '/^fpr/{print $10; exit}')
$G --passphrase '' --quick-add-uid "$fpr" 'Other Second <o2@example.org>' 2>/dev/null
$G --passphrase '' --quick-add-uid "$fpr" 'Other Third <o3@example.org>' 2>/dev/null
for who in 'Twin <tw@example.org>' 'Twin <tw@example.org>' 'Disabled Key <dk@example.org>'; do
    $G --passphrase '' --quick-gen-key "$who" rsa1024 default never 2>/dev/null
done
$G --export op@example.org tw@example.org dk@example.org >"$T/more.pgp"
"$PGP" -ka "$T/more.pgp" >/dev/null 2>&1 || fail "-ka"
printf 'y\n' | "$PGP" -kd dk@example.org >/dev/null 2>&1 || fail "-kd disable"
"$PGP" -kv >"$T/kv" 2>/dev/null
grep -q '^pub@' "$T/kv" && grep -q 'KEY REVOKED' "$T/kv" || { fail "keyring set-up"; cat "$T/kv"; }

# The program directory: the library, a program calling it, the two PIFs.
prog=$T/prog
mkdir -p "$prog"
cp "$abi" "$VELLORA_PROGRAM_DIR/libvellkit.so" "$VELLORA_PROGRAM_DIR/pgp.pif" \
    "$VELLORA_PROGRAM_DIR/vellora.pif" "$prog/"
cp "$PGP" "$PGPPATH/pgp.exe"
kit="$prog/$(basename "$abi")"
export PATH="$VELLORA_PROGRAM_DIR:$PATH" QT_QPA_PLATFORM=offscreen VELLORA_LOG=$T/log
unset VELLORA_SCRIPT

timeout 120 "$kit" updaterl || fail "updaterl"
printf '%s\r\n' "Key Holder <kh@example.org>" "Other Person <op@example.org>" \
    "Twin <tw@example.org>" >"$T/expected"
# PGP lists the keys in keyring order: the same lines in the listing's order.
grep -o '^pub  .*' "$T/kv" | cut -c31- | grep -v 'KEY REVOKED' | awk '!seen[$0]++' |
    sed 's/$/\r/' >"$T/inorder"
sort "$T/inorder" | cmp -s - <(sort "$T/expected") || { fail "keys in the listing"; cat "$T/kv"; }
cmp -s "$T/inorder" "$prog/recip.lst" && ok "recip.lst: first user IDs, no revoked, disabled or repeated key" ||
    { fail "recip.lst"; cat -A "$prog/recip.lst"; }
grep -qx 'exec vellora.bat' "$T/log" && ok "ran vellora.bat" || { fail "exec line"; cat "$T/log"; }
absent "batch file and listing deleted" "$prog/vellora.bat" "$prog/recip.tmp" "$PGPPATH/pgp.pif"
[ -f "$prog/pgp.pif" ] && ok "pgp.pif back home" || fail "pgp.pif not back"

[ "$("$kit" expand "Other Person")" = "Other Person" ] && ok "part of a user ID stays" || fail "expand user ID"
# Without a list, the expansion builds it first.
rm "$prog/recip.lst"
[ "$(timeout 120 "$kit" expand "kh nobody")" = 'kh" "nobody' ] && ok "two words, two recipients" || fail "expand words"
cmp -s "$T/inorder" "$prog/recip.lst" && ok "list built by the expansion" || fail "list not rebuilt"
finish
