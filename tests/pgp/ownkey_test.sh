#!/bin/bash
# Editing, revoking and cleaning keys from piped answers: -ke on our own key
# (new user ID, new pass phrase on every key part), -krs and -kd revoke, each
# checked against GnuPG reading the rings afterwards.
. "$(dirname "$0")/common.sh"

make_key 1024 "Key Holder <kh@example.org>" pass
sum() { md5sum "$PGPPATH/pubring.pgp" "$PGPPATH/secring.pgp"; }
# A fresh GnuPG home that has seen only the given ring files.
fresh_gpg() { # fresh_gpg <name> <ring>...
    h=$T/$1; shift; mkdir -m 700 "$h"; echo "$h" >>"$T/homes"
    for r in "$@"; do GNUPGHOME=$h $G --import "$r" >/dev/null 2>&1; done
    echo "$h"
}
# Their agents end with the test, not minutes after their homes are gone.
trap 'while read -r h; do GNUPGHOME=$h gpgconf --kill gpg-agent 2>/dev/null; done <"$T/homes" 2>/dev/null; cleanup' EXIT

# --- -ke: a new user ID, not made primary ---
printf 'y\nSecond Name <sn@example.org>\nn\nn\n' | "$PGP" -ke kh -z pass >"$T/ke1" 2>&1
[ $? -eq 0 ] && ok "-ke add user ID" || { fail "-ke add user ID"; cat "$T/ke1"; }
"$PGP" -kv kh >"$T/kv" 2>/dev/null
grep -qE '^pub  1024/[0-9A-F]{8} [0-9/]{10} Key Holder <kh@example.org>$' "$T/kv" && ok "first user ID stays on the pub line" || fail "pub line changed"
grep -qx "$(printf '%30s' '')Second Name <sn@example.org>" "$T/kv" && ok "new user ID on its own line at column 30" || { fail "new user ID line"; cat "$T/kv"; }
for r in pubring secring; do
    $G --show-keys --with-colons "$PGPPATH/$r.pgp" 2>/dev/null | grep -q '^uid:.*Second Name <sn@example.org>' && ok "new user ID on $r" || fail "new user ID missing from $r"
done
h=$(fresh_gpg gu "$PGPPATH/pubring.pgp")
GNUPGHOME=$h $G --check-sigs sn@example.org 2>/dev/null | grep -A1 '^uid.*Second Name' | grep -q '^sig!' && ok "gpg: new user ID self-signed" || fail "new user ID has no good self-signature"

# --- -ke: failures leave both rings as they were ---
# answers: add user ID? change pass phrase? then the old pass phrase, the new one twice
before=$(sum)
while IFS='|' read -r what answers; do
    printf "$answers" | "$PGP" -ke kh >"$T/kef" 2>&1; rc=$?
    [ $rc -ne 0 ] && [ "$(sum)" = "$before" ] && ok "$what: refused, rings unchanged" || { fail "$what (exit $rc)"; cat "$T/kef"; }
done <<'EOF'
wrong old pass phrase|n\ny\nbad\nbad\nbad\n
new pass phrases differ|n\ny\npass\none\ntwo\none\ntwo\none\ntwo\n
input ends at the new pass phrase|n\ny\npass\n
EOF
printf 'n\nn\n' | "$PGP" -ke kh >"$T/ken" 2>&1 && grep -q "No changes." "$T/ken" && [ "$(sum)" = "$before" ] && ok "no, no: no changes" || fail "-ke n n"

# --- -ke: the secret ring named directly is our own key too, however spelt ---
ln -s "$PGPPATH/secring.pgp" "$T/linked.pgp"
for ring in secring.pgp "$PGPPATH//secring.pgp" 'C:\pgp\SECRING.PGP' "$T/linked.pgp"; do
    (cd "$PGPPATH" && printf 'n\nn\n' | "$PGP" -ke kh "$ring") >"$T/kes" 2>&1; rc=$?
    if [ $rc -eq 0 ] && grep -q "Do you want to add a new user ID" "$T/kes" && ! grep -q "Would you trust" "$T/kes"; then
        ok "-ke on '$ring' edits our own key"
    else fail "-ke on '$ring' (exit $rc)"; sed 's/^/  | /' "$T/kes" >&2; fi
done
[ "$(sum)" = "$before" ] && ok "rings unchanged by those" || fail "rings changed"

# --- -ke: a new pass phrase ---
printf 'n\ny\npass\nnewpass\nnewpass\n' | "$PGP" -ke kh >"$T/kep" 2>&1
[ $? -eq 0 ] && grep -q "Pass phrase changed." "$T/kep" && ok "-ke pass phrase change" || { fail "-ke pass phrase change"; cat "$T/kep"; }

# GnuPG with the secret ring: the encryption subkey and the primary key both
# take the new pass phrase and refuse the old one. Old first: the agent caches.
h=$(fresh_gpg gp "$PGPPATH/secring.pgp")
echo "to the key holder" >"$T/m.txt"
GNUPGHOME=$h $G -e -r kh@example.org -o "$T/m.gpg" "$T/m.txt" 2>/dev/null || fail "gpg encrypts to the key"
GNUPGHOME=$h $G --passphrase pass -d "$T/m.gpg" >/dev/null 2>&1 && fail "old pass phrase still opens the subkey" || ok "old pass phrase refused (subkey)"
GNUPGHOME=$h $G --passphrase pass -u kh@example.org -s -o "$T/s1.gpg" "$T/m.txt" >/dev/null 2>&1 && fail "old pass phrase still signs" || ok "old pass phrase refused (primary)"
GNUPGHOME=$h $G --passphrase newpass -d "$T/m.gpg" 2>/dev/null | grep -qx "to the key holder" && ok "gpg decrypts with the new pass phrase" || fail "new pass phrase does not decrypt"
GNUPGHOME=$h $G --passphrase newpass -u kh@example.org -s -o "$T/s2.gpg" "$T/m.txt" 2>/dev/null && ok "gpg signs with the new pass phrase" || fail "new pass phrase does not sign"
expect_rc "pgp.exe refuses the old pass phrase" 1 "$PGP" "$T/m.gpg" -z pass -o "$T/m.out"
expect_rc "pgp.exe takes the new one" 0 "$PGP" "$T/m.gpg" -z newpass -o "$T/m.out"

# --- -krs: one question per certification; self-signatures are not offered ---
$G --passphrase '' --quick-gen-key 'Other Person <op@example.org>' rsa1024 default never 2>/dev/null
$G --passphrase '' --quick-gen-key 'Third Party <tp@example.org>' rsa1024 default never 2>/dev/null
$G --passphrase '' -u tp@example.org --quick-sign-key "$($G --with-colons -k op@example.org | awk -F: '/^fpr/{print $10; exit}')" >/dev/null 2>&1
$G --export op@example.org tp@example.org >"$T/op.pgp"
"$PGP" -ka "$T/op.pgp" >/dev/null 2>&1 || fail "-ka"
printf 'y\n' | "$PGP" -ks op@example.org -z newpass >/dev/null 2>&1 || fail "-ks"
certs() { "$PGP" -kc op@example.org 2>/dev/null | grep -E '^sig! +[0-9A-F]{8} ' | awk '{print $2}' | sort; }
gpg_certs() { h=$(fresh_gpg "$1" "$PGPPATH/pubring.pgp"); GNUPGHOME=$h $G --check-sigs op@example.org 2>/dev/null | awk '/^sig!/{print substr($2, length($2) - 7)}' | sort; }
all=$(certs)
[ "$(echo "$all" | wc -l)" = 3 ] && ok "three sig! lines before" || fail "sig! lines before: $all"
before=$(sum)
printf 'n\nn\n' | "$PGP" -krs op@example.org >"$T/krs0" 2>&1
contains "self-signature not offered" "$T/krs0" "Key has 2 signature(s):"
[ "$(grep -c 'Remove this signature (y/N)?' "$T/krs0")" = 2 ] && ok "asked for each" || fail "questions asked"
contains "none removed" "$T/krs0" "0 key signature(s) removed."
[ "$(sum)" = "$before" ] && [ "$(certs)" = "$all" ] && ok "n keeps the certifications" || fail "n changed the ring"
# Keep the first offered, remove the second.
printf 'n\ny\n' | "$PGP" -krs op@example.org >"$T/krs1" 2>&1 || fail "-krs exit"
keep=$(grep -E '^sig  ' "$T/krs1" | sed -n 1p | awk '{print $2}')
gone=$(grep -E '^sig  ' "$T/krs1" | sed -n 2p | awk '{print $2}')
contains "one removed" "$T/krs1" "1 key signature(s) removed."
certs | grep -qx "$gone" && fail "removed certification $gone still in -kc" || ok "removed certification gone from -kc"
certs | grep -qx "$keep" && ok "kept certification still in -kc" || fail "kept certification $keep lost"
g=$(gpg_certs gk)
echo "$g" | grep -qx "$gone" && fail "gpg still checks the removed certification" || ok "gpg: removed certification gone"
echo "$g" | grep -qx "$keep" && ok "gpg: kept certification good" || fail "gpg lost the kept certification: $g"

# --- -kd on our own key: revoke only when asked ---
before=$(sum)
printf 'n\nn\n' | "$PGP" -kd kh -z newpass >"$T/kd0" 2>&1; rc=$?
[ $rc -eq 4 ] && [ "$(sum)" = "$before" ] && ok "no, no: neither revoked nor disabled" || fail "-kd n n (exit $rc)"
printf 'y\n' | "$PGP" -kd kh -z wrong >"$T/kdw" 2>&1; rc=$?
[ $rc -eq 1 ] && [ "$(sum)" = "$before" ] && ok "bad pass phrase: not revoked" || fail "-kd bad pass phrase (exit $rc)"
printf 'y\n' | "$PGP" -kd kh -z newpass >"$T/kd1" 2>&1 || { fail "-kd revoke"; cat "$T/kd1"; }
contains "revocation reported" "$T/kd1" "Key compromise certificate created."
"$PGP" -kv kh >"$T/kvr" 2>/dev/null
grep -A1 '^pub' "$T/kvr" >"$T/kvr2"
grep -qE '^pub  1024/[0-9A-F]{8} [0-9/]{10} \*\*\* KEY REVOKED \*\*\*$' "$T/kvr2" && ok "-kv: KEY REVOKED on the pub line" ||  { fail "revoked pub line"; cat "$T/kvr"; }
sed -n 2p "$T/kvr2" | grep -qx "$(printf '%30s' '')Key Holder <kh@example.org>" && ok "-kv: user ID below it at column 30" || fail "user ID under revoked line"
for r in pubring secring; do
    h=$(fresh_gpg gr$r "$PGPPATH/$r.pgp")
    GNUPGHOME=$h $G --with-colons -k kh@example.org 2>/dev/null | grep -q '^pub:r:' && ok "gpg: revoked on $r" || fail "gpg does not see the revocation on $r"
done
finish
