#!/bin/bash
# -ka on keys already on the ring: each case is a newer state of a key made in
# GnuPG, added on top of the older one, then checked with pgp.exe and GnuPG.
. "$(dirname "$0")/common.sh"

K="--passphrase pw"
fpr_of() { $G --with-colons -k "$1" | awk -F: '/^fpr/{print $10; exit}'; }
sum() { md5sum "$PGPPATH/pubring.pgp" "$PGPPATH/secring.pgp" | awk '{print $1}' | tr '\n' ' '; }
gen_revoke() { # gen_revoke <user id> <out>: what gpg --gen-revoke writes (asks even in batch use)
    printf 'y\n1\nno longer used\n\ny\npw\n' | gpg --no-tty --yes --pinentry-mode loopback --command-fd 0 \
        --armor --output "$2" --gen-revoke "$(fpr_of "$1")" >/dev/null 2>&1 || fail "gpg --gen-revoke $1"
}
flip_near_end() { python3 -c 'import sys; b=bytearray(open(sys.argv[1],"rb").read()); b[-5]^=0x55; open(sys.argv[2],"wb").write(b)' "$1" "$2"; }

# The older states: our own key pair and three correspondents, all from GnuPG.
for who in own corr dave third; do
    $G $K --quick-gen-key "${who^} <$who@example.org>" rsa1024 default never 2>/dev/null || fail "gpg key $who"
done
$G $K --quick-add-key "$(fpr_of own)" rsa1024 encr never 2>/dev/null
$G $K --export-secret-keys own@example.org >"$T/own.sec"
$G --export corr@example.org dave@example.org third@example.org >"$T/others.pgp"
expect_rc "older own key pair added" 0 "$PGP" -ka "$T/own.sec"
expect_rc "older correspondents added" 0 "$PGP" -ka "$T/others.pgp"
# Trust and the disabled flag live beside the ring and must survive the merges.
printf '3\n' | "$PGP" -ke corr@example.org >/dev/null 2>&1 || fail "-ke trust"
printf 'y\n' | "$PGP" -kd third@example.org >/dev/null 2>&1 || fail "-kd disable"
cp "$PGPPATH/pubring.trs" "$T/trs.before"
echo "for whoever holds the key" >"$T/msg.txt"
expect_rc "-e to a key without an encryption key is refused" 1 "$PGP" -e "$T/msg.txt" corr@example.org -o "$T/none.pgp"

# Makers: each brings a key to its newer state and writes the key file to add.
own_subkey_public() { $G $K --quick-add-key "$(fpr_of own)" rsa1024 encr never 2>/dev/null; $G --export own@example.org >"$1"; }
own_subkey_secret() { $G $K --export-secret-keys own@example.org >"$1"; }
corr_subkey() { $G $K --quick-add-key "$(fpr_of corr)" rsa1024 encr never 2>/dev/null; $G --export corr@example.org >"$1"; }
corr_uid() { $G $K --quick-add-uid "$(fpr_of corr)" 'Corr Again <corr2@example.org>' 2>/dev/null; $G --export corr@example.org >"$1"; }
corr_cert() { $G $K -u third@example.org --quick-sign-key "$(fpr_of corr)" 'Corr <corr@example.org>' >/dev/null 2>&1; $G --export corr@example.org >"$1"; }
corr_expiry() { $G $K --quick-set-expire "$(fpr_of corr)" 5y 2>/dev/null; $G --export corr@example.org >"$1"; }
corr_subkey_revoked() {
    printf 'key 1\nrevkey\ny\n0\n\ny\npw\nsave\n' | gpg --no-tty --yes --pinentry-mode loopback --command-fd 0 \
        --edit-key "$(fpr_of corr)" >/dev/null 2>&1 || fail "gpg revkey"
    $G --export corr@example.org >"$1"
}
same_again() { { $G $K --export-secret-keys own@example.org; $G --export corr@example.org; } >"$1"; }
forged_binding() { # another subkey whose binding signature is damaged, in a copy of the key
    h=$T/gforge; mkdir -m 700 "$h"; $G --export-secret-keys $K corr@example.org | GNUPGHOME=$h $G $K --import 2>/dev/null
    GNUPGHOME=$h $G $K --quick-add-key "$(fpr_of corr)" rsa1024 encr never 2>/dev/null
    GNUPGHOME=$h $G --export corr@example.org >"$T/fb.pgp"; GNUPGHOME=$h gpgconf --kill gpg-agent
    flip_near_end "$T/fb.pgp" "$1"
}
forged_revocation() { gen_revoke corr@example.org "$T/fr.asc"; $G --dearmor <"$T/fr.asc" >"$T/fr.bin"; flip_near_end "$T/fr.bin" "$1"; }
bare_revocation() { gen_revoke corr@example.org "$1"; }
stranger_revocation() { $G $K --quick-gen-key 'Eve <eve@example.org>' rsa1024 default never 2>/dev/null; gen_revoke eve@example.org "$1"; }
revoked_key() { gen_revoke dave@example.org "$T/dr.asc"; $G --import "$T/dr.asc" 2>/dev/null; $G --export dave@example.org >"$1"; }

# Checks after a case.
decrypts_own() {
    $G -e -r own@example.org -o "$T/to-own.gpg" "$T/msg.txt" 2>/dev/null || fail "gpg encrypts to own"
    sub=$($G --with-colons -k own@example.org | awk -F: '/^sub/{id=$5} END{print id}')
    $G --list-packets "$T/to-own.gpg" 2>/dev/null | grep -q "keyid $sub" && ok "gpg used the new subkey" || fail "gpg did not use $sub"
    expect_rc "pgp.exe decrypts with the new secret subkey" 0 "$PGP" "$T/to-own.gpg" -z pw -o "$T/own.out"
    cmp -s "$T/own.out" "$T/msg.txt" && ok "plaintext" || fail "plaintext differs"
}
encrypts_corr() {
    expect_rc "-e to the new subkey" 0 "$PGP" -e "$T/msg.txt" corr@example.org -o "$T/to-corr.pgp"
    $G $K -d "$T/to-corr.pgp" 2>/dev/null | cmp -s - "$T/msg.txt" && ok "gpg decrypts it" || fail "gpg cannot decrypt"
}
no_encryption_key() { expect_rc "-e after the subkey's revocation is refused" 1 "$PGP" -e "$T/msg.txt" corr@example.org -o "$T/rsub.pgp"; }
lists_uid() { "$PGP" -kv corr@example.org 2>/dev/null | grep -qx "$(printf '%30s' '')Corr Again <corr2@example.org>" && ok "-kv lists the new user ID" || fail "new user ID not listed"; }
checks_cert() {
    tid=$(fpr_of third@example.org); tid=${tid:32}
    "$PGP" -kc corr@example.org 2>/dev/null | grep -qE "^sig! +$tid " && ok "-kc checks the new certification" || fail "no sig! from $tid"
}
# corr's line of a colon listing of the public ring: its key, or with sub its subkeys.
corr_rows() { $G --show-keys --with-colons "$PGPPATH/pubring.pgp" 2>/dev/null |
    awk -F: -v id="$(fpr_of corr | cut -c25-)" -v want="$1" '/^pub:/ {on = $5 == id} on && $1 == want'; }
expires_later() { [ -n "$(corr_rows pub | cut -d: -f7)" ] && ok "ring holds the new expiry" || fail "expiry not merged"; }
not_revoked() { "$PGP" -kv corr@example.org 2>/dev/null | grep -q 'KEY REVOKED' && fail "corr shown revoked" || ok "corr not revoked"; }
no_subkey_added() { [ "$(corr_rows sub | wc -l)" = 1 ] && ok "forged subkey not on the ring" || fail "forged subkey on the ring"; }
revoked() { # revoked <user id>
    "$PGP" -kv "$1" >"$T/kvr" 2>/dev/null
    grep -qE '^pub  1024/[0-9A-F]{8} [0-9/]{10} \*\*\* KEY REVOKED \*\*\*$' "$T/kvr" && ok "-kv: $1 KEY REVOKED" || { fail "-kv $1 not revoked"; cat "$T/kvr"; }
    expect_rc "-e to revoked $1 refused" 1 "$PGP" -e "$T/msg.txt" "$1" -o "$T/rev.pgp"
    contains "-e says why" "$T/err" "has been revoked"
}
corr_revoked() { revoked corr@example.org; }
dave_revoked() { revoked dave@example.org; }

# case | maker | exit | text in the output | ring that changes (pub, sec, none) | check
while IFS='|' read -r what maker rc text rings check; do
    before=$(sum)
    $maker "$T/case.key"
    "$PGP" -ka "$T/case.key" </dev/null >"$T/out" 2>&1; got=$?
    [ "$got" = "$rc" ] && ok "$what: exit $rc" || { fail "$what: exit $got"; sed 's/^/  | /' "$T/out" >&2; }
    contains "$what: reports" "$T/out" "$text"
    set -- $before; set -- "$1" "$2" $(sum)
    case $rings in
        pub) [ "$1" != "$3" ] && [ "$2" = "$4" ] ;; sec) [ "$1" = "$3" ] && [ "$2" != "$4" ] ;;
        none) [ "$1" = "$3" ] && [ "$2" = "$4" ] ;;
    esac && ok "$what: rings changed: $rings" || fail "$what: rings changed wrongly (wanted $rings)"
    [ -n "$check" ] && $check
done <<'EOF'
own key, new subkey, public export|own_subkey_public|0|   1 new key(s)|pub|
own key, that subkey, secret export|own_subkey_secret|0|secring.pgp' updated.|sec|decrypts_own
new encryption subkey|corr_subkey|0|   1 new key(s)|pub|encrypts_corr
new user ID|corr_uid|0|   1 new user ID(s)|pub|lists_uid
new certification by a third key|corr_cert|0|   1 new signatures(s)|pub|checks_cert
newer self-signatures (expiry)|corr_expiry|0|   2 new signatures(s)|pub|expires_later
revoked subkey|corr_subkey_revoked|0|   1 new revocation(s)|pub|no_encryption_key
nothing new|same_again|0|No new keys or signatures in keyfile.|none|
forged subkey binding|forged_binding|1|Bad binding signature for subkey|none|no_subkey_added
forged revocation certificate|forged_revocation|1|Bad key revocation certificate from key ID|none|not_revoked
revocation certificate for a key not on the ring|stranger_revocation|1|is not on key ring|none|
bare revocation certificate|bare_revocation|0|   1 new revocation(s)|pub|corr_revoked
revoked key|revoked_key|0|   1 new revocation(s)|pub|dave_revoked
EOF

cmp -s "$T/trs.before" "$PGPPATH/pubring.trs" && ok "trust file kept" || fail "trust file changed"
"$PGP" -kv third@example.org 2>/dev/null | grep -q '^pub@' && ok "third still disabled" || fail "disabled flag lost"
finish
