#!/bin/bash
# Bad input gets a clear message, a non-zero exit status and no output file;
# pass phrases come from -z, PGPPASSFD or the console with three tries.
. "$(dirname "$0")/common.sh"
cd "$T"
printf 'some text\n' >plain.txt
no_temp() { ls -a "$T" | grep -q '^\.pgp-' && fail "$1: temp file left" || ok "$1: no temp file"; }

# An empty keyring is an empty keyring.
expect_rc "-kv on an empty keyring" 0 "$PGP" -kv
contains "empty listing" "$T/out" "0 matching keys found."
cp plain.txt a.txt
expect_rc "-e with an empty keyring" 1 "$PGP" -e a.txt somebody
contains "unknown recipient named" "$T/err" "Key matching userid 'somebody' not found"
absent "no ciphertext" a.pgp

make_key 1024 "Key Holder <kh@example.org>" pass
expect_rc "-e to an unknown user ID" 1 "$PGP" -e a.txt kh nobody
absent "no ciphertext for a partly unknown list" a.pgp

printf 'just words, no PGP here\n' >notpgp.txt
expect_rc "not a PGP file" 1 "$PGP" notpgp.txt
contains "not a PGP file message" "$T/err" "is not a ciphertext, signature, or key file"
absent "nothing written" notpgp
expect_rc "missing input" 1 "$PGP" nosuch.pgp
contains "missing input message" "$T/err" "does not exist"

cp plain.txt m.txt; "$PGP" -e m.txt kh </dev/null >/dev/null 2>&1; rm m.txt
head -c $(( $(stat -c %s m.pgp) / 2 )) m.pgp >trunc.pgp
expect_rc "truncated file" 1 "$PGP" trunc.pgp -z pass
contains "damage reported" "$T/err" "damaged or incomplete"
absent "no plaintext from a truncated file" trunc; no_temp "truncated"

# Unprotected literal data cut short, compressed or not, or shorter than it says.
head -c 100000 /dev/urandom >lit.bin
$G --store -z 0 -o lit.pgp lit.bin; $G --store -o zlit.pgp lit.bin
head -c 50000 lit.pgp >cut.pgp; head -c 30000 zlit.pgp >zcut.pgp
printf '\xcb\xff\xff\xff\xff\xffb\x00\x00\x00\x00\x00hello' >long.pgp   # declares 4 GB
# A stream of length parts without its last one.
{ printf '\xcb\xe9b\x00\x00\x00\x00\x00'; head -c 506 /dev/zero; } >parts.pgp
for f in cut zcut long parts; do
    expect_rc "truncated literal $f" 1 "$PGP" $f.pgp
    contains "truncated literal $f reported" "$T/err" "is damaged or incomplete"
    absent "no output from truncated literal $f" $f; no_temp "truncated literal $f"
done
expect_rc "whole literal" 0 "$PGP" lit.pgp -o lit.out
cmp -s lit.out lit.bin && ok "whole literal data" || fail "whole literal data"

expect_rc "wrong pass phrase (-z)" 1 "$PGP" m.pgp -z wrong
contains "bad pass phrase" "$T/err" "Bad pass phrase"
absent "no plaintext after a wrong pass phrase" m; no_temp "wrong pass"
cp plain.txt c.txt; "$PGP" -c c.txt -z secret </dev/null >/dev/null 2>&1; rm c.txt
expect_rc "wrong conventional pass phrase" 1 "$PGP" c.pgp -z wrong
absent "no plaintext" c

# Console answers from stdin: three tries, then give up; a right one on the second try works.
printf 'a\nb\nc\nsecret\n' | "$PGP" c.pgp >/dev/null 2>"$T/err"; rc=$?
[ $rc -ne 0 ] && [ "$(grep -c 'Bad pass phrase' "$T/err")" -ge 2 ] && ok "three tries" || fail "three tries (rc $rc)"
absent "no plaintext after three tries" c
printf 'nope\nsecret\n' | "$PGP" c.pgp >/dev/null 2>&1 && cmp -s c plain.txt && ok "second try" || fail "second try"
rm -f c
printf 'nope\npass\n' | "$PGP" m.pgp >/dev/null 2>&1 && cmp -s m plain.txt && ok "second try, secret key" || fail "second try, secret key"

# PGPPASSFD: one line from the descriptor, never from stdin.
rm -f m; PGPPASSFD=3 "$PGP" m.pgp 3< <(printf 'pass\n') </dev/null >/dev/null 2>&1 && cmp -s m plain.txt && ok "PGPPASSFD" || fail "PGPPASSFD"
rm -f m; printf 'pass\n' | PGPPASSFD=3 "$PGP" m.pgp 3< <(printf 'wrong\n') >/dev/null 2>&1; rc=$?
[ $rc -ne 0 ] && [ ! -e m ] && ok "PGPPASSFD gets one try" || fail "PGPPASSFD retried from stdin"
expect_rc "-zpass attached" 0 "$PGP" m.pgp -zpass

# An existing output file is replaced only when the answer is yes.
echo keep >m
printf 'n\n' | "$PGP" m.pgp -z pass >/dev/null 2>&1; rc=$?
[ $rc -ne 0 ] && [ "$(cat m)" = keep ] && ok "answer no keeps the file" || fail "overwrite without yes"
printf 'y\n' | "$PGP" m.pgp -z pass >/dev/null 2>&1 && cmp -s m plain.txt && ok "answer yes overwrites" || fail "overwrite with yes"

# A stored name is only a name: no path from the message is followed.
mkdir sub && $G --import "$PGPPATH/pubring.pgp" 2>/dev/null
$G -e -r kh --set-filename ../escaped.txt -o sub/evil.pgp plain.txt
expect_rc "-p with a path in the stored name" 0 "$PGP" -p sub/evil.pgp -z pass
[ -e sub/escaped.txt ] && [ ! -e escaped.txt ] && ok "stored name stays in the directory" || fail "stored path followed"

# A damaged keyring is reported and left alone.
cp "$PGPPATH/pubring.pgp" good.pgp
printf '\x99\x01\x0dthis is not a key packet at all' >"$PGPPATH/pubring.pgp"; cp "$PGPPATH/pubring.pgp" bad.pgp
expect_rc "damaged keyring" 1 "$PGP" -kv
cmp -s bad.pgp "$PGPPATH/pubring.pgp" && ok "damaged ring untouched" || fail "damaged ring changed"
cp good.pgp "$PGPPATH/pubring.pgp"
cp "$PGPPATH/secring.pgp" goodsec.pgp; printf 'not a secret ring' >"$PGPPATH/secring.pgp"
expect_rc "damaged secret ring: public keys still listed" 0 "$PGP" -kv
contains "public key listed" "$T/out" "Key Holder"
contains "secret ring named" "$T/err" "secring.pgp"
cp goodsec.pgp "$PGPPATH/secring.pgp"
# +batchmode: questions take their default answer.
echo keep >m
"$PGP" m.pgp -z pass +batchmode </dev/null >/dev/null 2>&1; [ "$(cat m)" = keep ] && ok "batchmode keeps the file" || fail "batchmode overwrote"

# A -z pass phrase does not stay readable in the process's command line.
echo old >q.pgp; cp plain.txt q.txt; mkfifo answers
"$PGP" -c q.txt -z topsecret <answers >/dev/null 2>"$T/q.err" &
pid=$!
exec 4>answers
for _ in $(seq 1 300); do grep -q Overwrite "$T/q.err" && break; sleep 0.1; done
tr '\0' ' ' </proc/$pid/cmdline | grep -q topsecret && fail "pass phrase visible in /proc" || ok "pass phrase blanked in argv"
echo n >&4; exec 4>&-; wait $pid

# Bad command lines.
expect_rc "unknown option" 1 "$PGP" -q file
expect_rc "-z without a value" 1 "$PGP" m.pgp -z
expect_rc "unknown key option" 1 "$PGP" -kq

# DOS paths through the drive map: PGPPATH as c:\..., a DOS operand.
mkdir dosdir && cp plain.txt dosdir/d.txt
PGPPATH='c:\pgp' "$PGP" -e 'c:\dosdir\d.txt' kh </dev/null >/dev/null 2>"$T/err" && [ -s dosdir/d.pgp ] && ok "DOS paths" || { fail "DOS paths"; cat "$T/err"; }
PGPPATH='c:\pgp' "$PGP" -kv >"$T/out" 2>/dev/null; contains "DOS keyring name" "$T/out" "Key ring: 'c:\\pgp\\pubring.pgp'"
finish
