#!/bin/bash
# pgp.exe against GnuPG 2.2: messages, signatures and keys in both directions.
. "$(dirname "$0")/common.sh"

make_key 1024 "Key Holder <kh@example.org>" pass
$G --import "$PGPPATH/secring.pgp" 2>/dev/null || fail "gpg imports secring.pgp"
GP="$G --passphrase pass"
cd "$T"
printf 'first line\nsecond line  \n\nlast\n' >plain.txt
head -c 100000 /dev/urandom >bin.dat

# --- pgp.exe writes, GnuPG reads ---
cp plain.txt c.txt; expect_rc "-c" 0 "$PGP" -c c.txt -z secret
$G --passphrase secret -d -o c.out c.pgp 2>/dev/null && cmp -s c.out plain.txt && ok "gpg decrypts -c" || fail "gpg -c"
cp plain.txt ca.txt; expect_rc "-ca" 0 "$PGP" -ca ca.txt -z secret
$G --passphrase secret -d -o ca.out ca.asc 2>/dev/null && cmp -s ca.out plain.txt && ok "gpg decrypts -ca" || fail "gpg -ca"
cp bin.dat e.dat; expect_rc "-e" 0 "$PGP" -e e.dat "key holder"
$GP -d -o e.out e.pgp 2>/dev/null && cmp -s e.out bin.dat && ok "gpg decrypts -e" || fail "gpg -e"
cp bin.dat u.dat; expect_rc "-c uncompressed" 0 "$PGP" -c u.dat -z secret +compress=off
$G --passphrase secret -d -o u.out u.pgp 2>/dev/null && cmp -s u.out bin.dat && ok "gpg decrypts uncompressed -c" || fail "gpg uncompressed -c"
# Conventional messages of sizes around the cipher's block and the length parts, both ways.
for n in 0 1 17 65535 65537 262145; do
    head -c $n /dev/urandom >sz.dat
    for comp in on off; do
        "$PGP" -c sz.dat -z secret +compress=$comp +force </dev/null >/dev/null 2>&1 &&
            $G --passphrase secret -d sz.pgp 2>/dev/null | cmp -s - sz.dat || fail "gpg reads -c of $n bytes (compress $comp)"
        "$PGP" sz.pgp -z secret -o sz.out +force </dev/null >/dev/null 2>&1 && cmp -s sz.out sz.dat || fail "-c of $n bytes back (compress $comp)"
    done
    $G --passphrase secret -c --compress-algo none -o szg.gpg sz.dat
    "$PGP" szg.gpg -z secret -o sz.out +force </dev/null >/dev/null 2>&1 && cmp -s sz.out sz.dat || fail "gpg -c of $n bytes"
done
ok "conventional sizes"
# Public-key messages of such sizes both ways, in each cipher family (AES on our own
# packets, CAST5 through librnp), and to two keys at once.
for n in 0 17 262145; do
    head -c $n /dev/urandom >pk.dat
    for set in "+compress=off" "+compress=on +cipher=AES128" "+cipher=CAST5"; do
        # shellcheck disable=SC2086
        "$PGP" -e pk.dat kh $set +force </dev/null >/dev/null 2>&1 &&
            $GP -d pk.pgp 2>/dev/null | cmp -s - pk.dat || fail "gpg reads -e of $n bytes ($set)"
        "$PGP" pk.pgp -z pass -o pk.out +force </dev/null >/dev/null 2>&1 && cmp -s pk.out pk.dat || fail "-e of $n bytes back ($set)"
    done
done
ok "public-key sizes"
# Uncompressed to a known length: no more framing than GnuPG writes.
$G -e -r kh --compress-algo none --cipher-algo AES256 -o pkg.gpg pk.dat
"$PGP" -e pk.dat kh +compress=off +force </dev/null >/dev/null 2>&1
[ "$(stat -c %s pk.pgp)" -le "$(stat -c %s pkg.gpg)" ] && ok "-e framing" || fail "-e writes $(stat -c %s pk.pgp) bytes, gpg $(stat -c %s pkg.gpg)"
# A changed byte is caught by the modification detection code.
cp u.pgp flip.pgp; printf 'X' | dd of=flip.pgp bs=1 seek=50000 conv=notrunc 2>/dev/null
rm -f flip; expect_rc "changed ciphertext" 1 "$PGP" flip.pgp -z secret
absent "no plaintext from changed ciphertext" flip
cp plain.txt ea.txt; expect_rc "-ea" 0 "$PGP" -ea ea.txt "<kh@example.org>"
$GP -d -o ea.out ea.asc 2>/dev/null && cmp -s ea.out plain.txt && ok "gpg decrypts -ea" || fail "gpg -ea"
cp plain.txt et.txt; expect_rc "-et" 0 "$PGP" -et et.txt kh
$G --list-packets et.pgp 2>/dev/null | grep -q 'mode t' && ok "text mode is a 't' literal" || fail "no 't' literal"
$GP -d -o et.out et.pgp 2>/dev/null && cmp -s et.out plain.txt && ok "gpg decrypts -et to the text" || fail "gpg -et"
cp plain.txt em.txt; expect_rc "-em" 0 "$PGP" -em em.txt kh
$GP -d -o em.out em.pgp 2>"$T/em.err"; grep -q 'for-your-eyes-only' "$T/em.err" && ok "eyes only seen by gpg" || fail "eyes only"
cp plain.txt es.txt; expect_rc "-es" 0 "$PGP" -es es.txt kh -u kh -z pass
$GP -d -o es.out es.pgp 2>"$T/es.err"; grep -q 'Good signature' "$T/es.err" && cmp -s es.out plain.txt && ok "gpg checks -es" || fail "gpg -es"
cp plain.txt est.txt; expect_rc "-eswat" 0 "$PGP" -eswat est.txt kh -z pass
absent "w wipes the input" est.txt
$GP -d -o est.out est.asc 2>"$T/est.err"; grep -q 'Good signature' "$T/est.err" && ok "gpg checks -eswat" || fail "gpg -eswat"
cp plain.txt s.txt; expect_rc "-s" 0 "$PGP" -s s.txt -z pass
$G --verify s.pgp 2>&1 | grep -q 'Good signature' && ok "gpg checks -s" || fail "gpg -s"
expect_rc "-sb" 0 "$PGP" -sb s.txt -z pass
$G --verify s.sig s.txt 2>&1 | grep -q 'Good signature' && ok "gpg checks -sb" || fail "gpg -sb"
cp plain.txt cs.txt; expect_rc "-sta +clearsig" 0 "$PGP" -sta cs.txt +clearsig -zpass
head -1 cs.asc | grep -q 'BEGIN PGP SIGNED MESSAGE' && ok "clear-signed text" || fail "not clear-signed"
$G --verify cs.asc 2>&1 | grep -q 'Good signature' && ok "gpg checks the clear signature" || fail "gpg clearsig"
# The clear-signed text is DOS text; trailing blanks are not part of it.
$G -o cs.out -d cs.asc 2>/dev/null; tr -d '\r' <cs.out | cmp -s - <(sed 's/ *$//' plain.txt) && ok "clear-signed text comes back" || fail "clearsig text changed"
grep -c $'\r$' cs.asc | grep -qx "$(wc -l <cs.asc)" && ok "clear-signed file is DOS text" || fail "mixed line ends in clear signature"

# An armoured message inside mail text, as it comes from the clipboard.
{ printf 'Hi,\r\n\r\n'; cat ea.asc; printf '\r\n-- \r\nsig\r\n'; } >mail.tmp
rm -f mail; expect_rc "armour inside mail text" 0 "$PGP" mail.tmp -z pass
cmp -s mail plain.txt && ok "mail text dropped" || fail "armour in mail text"

# -b and -d output.
cp s.pgp sb.pgp; rm -f sb sb.sig; expect_rc "-b splits a signed file" 0 "$PGP" -b sb.pgp
cmp -s sb plain.txt && $G --verify sb.sig sb 2>&1 | grep -q 'Good signature' && ok "gpg checks -b output" || fail "-b output"
rm -f es; expect_rc "-d keeps the signature" 0 "$PGP" -d es.pgp -z pass
$G --verify es 2>&1 | grep -q 'Good signature' && ok "gpg checks -d output" || fail "-d output"

# --- GnuPG writes, pgp.exe reads ---
mkdir fromgpg && cd fromgpg
$G --passphrase secret --symmetric --cipher-algo CAST5 --compress-algo zip -o sym.pgp ../plain.txt
expect_rc "decrypt gpg --symmetric" 0 "$PGP" sym.pgp -z secret; cmp -s sym ../plain.txt && ok "plaintext" || fail "gpg symmetric plaintext"
$GP --symmetric --sign --passphrase-repeat 0 -o symsig.pgp ../plain.txt 2>/dev/null
expect_rc "decrypt gpg --symmetric --sign" 0 "$PGP" symsig.pgp -z pass; cmp -s symsig ../plain.txt && ok "plaintext" || fail "signed symmetric plaintext"
contains "signature inside conventional encryption" "$T/err" "Good signature from user"
for ca in zlib bzip2; do
    $G --passphrase secret --symmetric --compress-algo $ca -o c$ca.pgp ../plain.txt
    "$PGP" c$ca.pgp -z secret </dev/null >/dev/null 2>&1 && cmp -s c$ca ../plain.txt && ok "gpg --symmetric $ca" || fail "gpg --symmetric $ca"
done
$G -e -r kh -o pk.pgp ../bin.dat
expect_rc "decrypt gpg -e" 0 "$PGP" pk.pgp -z pass; cmp -s pk ../bin.dat && ok "binary plaintext" || fail "gpg -e plaintext"
$GP -e -s -a -r kh -o pks.asc ../plain.txt
expect_rc "decrypt gpg -esa" 0 "$PGP" pks.asc -z pass; contains "gpg's signature is good" "$T/err" 'Good signature from user "Key Holder <kh@example.org>".'
$GP -s -o sig.pgp ../plain.txt; expect_rc "check gpg -s" 0 "$PGP" sig.pgp
$GP --clearsign -o clear.asc ../plain.txt; expect_rc "check gpg --clearsign" 0 "$PGP" clear.asc
cp ../plain.txt det; $GP -b -o det.sig det
expect_rc "check gpg detached signature, text found by name" 0 "$PGP" det.sig
contains "good detached" "$T/err" "Good signature from user"
mv det det.txt; printf 'det.txt\n' | "$PGP" det.sig >"$T/out" 2>"$T/err"; rc=$?
[ $rc -eq 0 ] && grep -q "Please enter filename" "$T/err" && ok "missing text is asked for" || fail "ask for the signed text (rc $rc)"
mv det.txt det
echo tampered >>det; expect_rc "bad detached signature" 3 "$PGP" det.sig
contains "bad signature reported" "$T/err" "Bad signature from user"
$GP -e -r kh --set-filename _CONSOLE -o eyes.pgp ../plain.txt
expect_rc "eyes-only message" 0 "$PGP" eyes.pgp -z pass
contains "eyes only shown" "$T/out" "second line"
absent "eyes only never written" eyes _CONSOLE
expect_rc "-m displays only" 0 "$PGP" -m pk.pgp -z pass -o /dev/null
cp ../s.pgp named.pgp; rm -f s.txt; expect_rc "-p writes the stored name" 0 "$PGP" -p named.pgp
cmp -s s.txt ../plain.txt && ok "-p name" || fail "-p name"

# Keys both ways.
cd "$T"
expect_rc "-kxa" 0 "$PGP" -kxa kh kh.asc
GNUPGHOME=$T/g2 && mkdir -m 700 "$T/g2"
GNUPGHOME=$T/g2 $G --import kh.asc 2>&1 | grep -q 'imported: 1' && ok "gpg imports -kxa" || fail "gpg -kxa import"
GNUPGHOME=$T/g2 gpgconf --kill gpg-agent 2>/dev/null
expect_rc "-kx binary" 0 "$PGP" -kx kh kh
[ -s kh.pgp ] && $G --show-keys kh.pgp >/dev/null 2>&1 && ok "-kx default extension .pgp" || fail "-kx .pgp"

# Armorlines: long armour is split into .as1, .as2 ...; the first part reads the rest.
head -c 60000 /dev/urandom >big.dat
expect_rc "-ca split" 0 "$PGP" -ca big.dat -z secret +armorlines=100
[ -s big.as1 ] && [ -s big.as2 ] && [ ! -e big.asc ] && ok "parts written" || fail "armour parts"
rm -f big.dat; expect_rc "decrypt from the first part" 0 "$PGP" big.as1 -z secret
[ "$(stat -c %s big)" = 60000 ] && ok "parts joined" || fail "parts joined"

# To two keys at once: each of them reads it.
make_key 1024 "Second Holder <sh@example.org>" pass2
export GNUPGHOME=$T/g
$G --import "$PGPPATH/secring.pgp" 2>/dev/null
head -c 70000 /dev/urandom >two.dat
expect_rc "-e to two keys" 0 "$PGP" -e two.dat kh sh +compress=off
rm -f two; expect_rc "the second key reads it" 0 "$PGP" two.pgp -z pass2
cmp -s two two.dat && ok "second recipient's plaintext" || fail "second recipient's plaintext"
$GP -d two.pgp 2>/dev/null | cmp -s - two.dat && ok "gpg reads it with the first key" || fail "gpg, two recipients"
finish
