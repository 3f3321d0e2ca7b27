#!/bin/bash
# Key generation from piped answers and the listings in their fixed columns,
# including disabled keys and the -kc trust table after a certification.
. "$(dirname "$0")/common.sh"

make_key 1024 "Key Holder <kh@example.org>" pass
[ -s "$PGPPATH/pubring.pgp" ] && [ -s "$PGPPATH/secring.pgp" ] && ok "rings written" || fail "rings written"
[ "$(stat -c %a "$PGPPATH/secring.pgp")" = 600 ] && ok "secring mode 0600" || fail "secring mode"

[ -s "$PGPPATH/randseed.bin" ] && [ "$(stat -c %a "$PGPPATH/randseed.bin")" = 600 ] && ok "seed file kept" || fail "randseed.bin"

# Column rules: pub at 0, bits right-aligned 5-8, '/' at 9, ID 10-17, date 19-28, user ID from 30.
"$PGP" -kvc >"$T/kvc" 2>/dev/null || fail "-kvc exit"
line=$(grep '^pub' "$T/kvc")
[ "${line:0:3}" = "pub" ] && [ "${line:5:4}" = "1024" ] && [ "${line:9:1}" = "/" ] || fail "pub columns: $line"
[[ "${line:10:8}" =~ ^[0-9A-F]{8}$ ]] && ok "key ID column" || fail "key ID column: $line"
[[ "${line:19:10}" =~ ^[0-9]{4}/[0-9]{2}/[0-9]{2}$ ]] && ok "date column" || fail "date column: $line"
[ "${line:30}" = "Key Holder <kh@example.org>" ] && ok "user ID column" || fail "user ID column: $line"
fp=$(grep -A1 '^pub' "$T/kvc" | tail -1)
[[ "${fp:29}" =~ ^([0-9A-F]{4} ){9}[0-9A-F]{4}$ ]] && ok "fingerprint at 29" || fail "fingerprint line: $fp"
gfp=$($G --with-colons --show-keys "$PGPPATH/pubring.pgp" 2>/dev/null | awk -F: '/^fpr/{print $10; exit}')
[ "$(echo "${fp:29}" | tr -d ' ')" = "$gfp" ] && ok "fingerprint matches GnuPG" || fail "fingerprint differs from gpg's $gfp"
contains "count line" "$T/kvc" "1 matching key found."
kid=${line:10:8}

# A second key from GnuPG, imported, certified with -ks, disabled with -kd.
$G --passphrase '' --quick-gen-key 'Other Person <op@example.org>' rsa1024 default never 2>/dev/null
$G --export op@example.org >"$T/op.pgp"
expect_rc "-ka binary key file" 0 "$PGP" -ka "$T/op.pgp"
contains "-ka reports the new key" "$T/err" "1 new key(s)"
before=$(stat -c %i "$PGPPATH/pubring.pgp"; md5sum <"$PGPPATH/pubring.pgp")
expect_rc "-ka again changes nothing" 0 "$PGP" -ka "$T/op.pgp"
[ "$before" = "$(stat -c %i "$PGPPATH/pubring.pgp"; md5sum <"$PGPPATH/pubring.pgp")" ] && ok "ring untouched" || fail "ring rewritten without change"

# An armoured key file, and a key file given bare (listed, then added on yes).
$G --passphrase '' --quick-gen-key 'Third Party <tp@example.org>' rsa1024 default never 2>/dev/null
$G --export -a tp@example.org >"$T/tp.asc"
cp "$T/tp.asc" "$T/tp2.asc"
printf 'n\n' | "$PGP" "$T/tp2.asc" >/dev/null 2>&1
"$PGP" -kv tp@example.org >/dev/null 2>&1 && fail "bare key file added without yes" || ok "bare key file: no means no"
printf 'y\n' | "$PGP" "$T/tp2.asc" >"$T/bare" 2>&1 && grep -q "1 new key(s)" "$T/bare" && ok "bare key file added on yes" || fail "bare key file"
printf 'y\n' | "$PGP" -kr tp@example.org >/dev/null 2>&1 || fail "-kr"
"$PGP" -kv tp@example.org >/dev/null 2>&1 && fail "-kr left the key" || ok "-kr removed the key"
# As the Key Manager hands over the clipboard: mail text around it, the NUL after it.
{ printf 'Here is my key:\r\n\r\n'; cat "$T/tp.asc"; printf 'Regards\r\n\0'; } >"$T/~cbdump.tmp"
expect_rc "-ka armoured key file" 0 "$PGP" -ka "$T/~cbdump.tmp"
contains "armoured key added" "$T/err" "1 new key(s)"

printf 'y\n' | "$PGP" -ks op@example.org -z pass >"$T/ks" 2>&1 && ok "-ks" || { fail "-ks"; cat "$T/ks"; }
"$PGP" -kc >"$T/kc" 2>/dev/null || fail "-kc exit"
# The Key Manager's parser: skip to the second word "ID", then key lines and certification lines.
awk '
    { for (i = 1; i <= NF; i++) { if (seen < 2) { if ($i == "ID") seen++; continue } } }
    seen == 2 && started { print }
    seen == 2 { started = 1 }' "$T/kc" >"$T/table"
grep -q "^\* $kid ultimate  complete  Key Holder <kh@example.org>$" "$T/table" && ok "own key line in trust table" || fail "own key line"
grep -qE "^  [0-9A-F]{8} undefined complete  Other Person <op@example.org>$" "$T/table" && ok "certified key is valid" || fail "certified key validity"
grep -A2 "Other Person" "$T/table" | grep -q "^c          ultimate            Key Holder <kh@example.org>$" && ok "signer in trust table" || { fail "signer in trust table"; cat "$T/table"; }
grep -q '^sig!      '"$kid"' ' "$T/kc" && ok "sig! line" || fail "sig! line"
# GnuPG checks our certification.
$G --import "$PGPPATH/pubring.pgp" 2>/dev/null
$G --check-sigs op@example.org 2>/dev/null | grep -q "^sig!.*Key Holder" && ok "gpg: certification sig!" || fail "gpg does not check the certification"

# Marginal trust in a signer: one marginal signature gives marginal validity.
printf '3\n' | "$PGP" -ke op@example.org >/dev/null 2>&1 || fail "-ke trust"
"$PGP" -kc >"$T/kc2" 2>/dev/null
grep -qE '^  [0-9A-F]{8} marginal  complete  Other Person' "$T/kc2" && ok "trust stored" || fail "trust not stored"

# The web of trust: Other Person (marginally trusted, valid through our
# certification) has certified Fourth's key.
$G --passphrase '' --quick-gen-key 'Fourth Key <fk@example.org>' rsa1024 default never 2>/dev/null
$G --passphrase '' -u op@example.org --quick-sign-key "$($G --with-colons -k fk@example.org | awk -F: '/^fpr/{print $10; exit}')" >/dev/null 2>&1
$G --export fk@example.org >"$T/fk.pgp"
"$PGP" -ka "$T/fk.pgp" >/dev/null 2>&1 || fail "-ka fk"
validity() { "$PGP" -kc "$@" 2>/dev/null | grep -E '^  [0-9A-F]{8} [a-z]+ +[a-z]+ +Fourth Key' | awk '{print $3}'; }
[ "$(validity)" = marginal ] && ok "one marginal introducer: marginal" || fail "marginal validity: $(validity)"
[ "$(validity +marginals_needed=1)" = complete ] && ok "marginals needed 1: complete" || fail "marginals_needed=1: $(validity +marginals_needed=1)"
[ "$(validity +marginals_needed=1 +cert_depth=0)" = undefined ] && ok "cert depth 0: only our own certifications" || fail "cert_depth=0: $(validity +marginals_needed=1 +cert_depth=0)"
printf '2\n' | "$PGP" -ke op@example.org >/dev/null 2>&1
[ "$(validity)" = undefined ] && ok "untrusted introducer counts for nothing" || fail "untrusted: $(validity)"
printf '3\n' | "$PGP" -ke op@example.org >/dev/null 2>&1

printf 'y\n' | "$PGP" -kd op@example.org >/dev/null 2>&1 || fail "-kd"
"$PGP" -kv >"$T/kv" 2>/dev/null
grep -qE '^pub@ 1024/[0-9A-F]{8} ' "$T/kv" && ok "disabled key listed as pub@" || fail "pub@ missing"
echo hi >"$T/x.txt"
expect_rc "disabled key is no recipient" 1 "$PGP" -e "$T/x.txt" op@example.org
absent "no output for disabled recipient" "$T/x.pgp"
printf 'y\n' | "$PGP" -kd op@example.org >/dev/null 2>&1
"$PGP" -kv 2>/dev/null | grep -q '^pub  1024' && ! "$PGP" -kv 2>/dev/null | grep -q 'pub@' && ok "re-enabled" || fail "re-enable"

# Selection: key ID, substring without regard to case, <address>; unknown user ID.
expect_rc "select by 0x key ID" 0 "$PGP" -kv "0x$kid"
contains "key ID selects" "$T/out" "Key Holder"
expect_rc "select by substring" 0 "$PGP" -kv "KEY HOLD"
expect_rc "select by <address>" 0 "$PGP" -kv "<op@example.org>"
contains "address selects" "$T/out" "Other Person"
expect_rc "unknown user ID" 1 "$PGP" -kv nobody@nowhere

# -kr of our own key: the public key goes; the secret key only when asked for.
make_key 1024 "Own Second <os@example.org>" pass2
printf 'y\nn\n' | "$PGP" -kr os@example.org >/dev/null 2>&1 || fail "-kr own key"
"$PGP" -kv os@example.org >/dev/null 2>&1 && fail "public key still listed" || ok "public key removed"
"$PGP" -kv secring.pgp 2>/dev/null | grep -q "^sec .*Own Second" && ok "secret key kept" || fail "secret key lost"
"$PGP" -ka "$T/op.pgp" >/dev/null 2>&1
"$PGP" -kv os@example.org >/dev/null 2>&1 && fail "a later ring write brought the public key back" || ok "public ring stays without it"
printf 'y\n' | "$PGP" -kr os@example.org secring.pgp >/dev/null 2>&1 || fail "-kr on the secret ring"
"$PGP" -kv secring.pgp 2>/dev/null | grep -q "Own Second" && fail "secret key not removed" || ok "secret key removed"
"$PGP" -kv secring.pgp 2>/dev/null | grep -q "^sec .*Key Holder" && ok "other secret key kept" || fail "other secret key lost"

# Through the pager (stdout not a terminal: the text as it is).
"$PGP" -mkvc >"$T/mkvc" 2>/dev/null
grep -q "Key fingerprint =" "$T/mkvc" && ok "-mkvc" || fail "-mkvc"
finish
