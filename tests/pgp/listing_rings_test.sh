#!/bin/bash
# Listings of fixed rings, line for line as expected (a revoked key, a forged
# revocation, a disabled key, several user IDs and certifications, a signer
# not on the ring; the same ring with one certification damaged, and with
# garbage between two keys), and GnuPG's --check-sigs agreeing with -kc on
# which certifications are good.
# The rings were made with GnuPG; the expected listings are those of the
# librnp reader the listings used before the quick one.
. "$(dirname "$0")/common.sh"
DATA=$(dirname "$0")/data/listing

# listings <ring>: the listings of every form, the ring directory shown as PGPPATH
listings() {
    cp "$DATA/$1.pgp" "$PGPPATH/pubring.pgp"
    cp "$DATA/secring.pgp" "$DATA/pubring.trs" "$PGPPATH/"
    while read -r args; do
        # shellcheck disable=SC2086
        "$PGP" $args </dev/null >"$T/one" 2>&1
        echo "== pgp $args (exit $?)"
        sed "s|$PGPPATH|PGPPATH|g" "$T/one"
    done <<'CASES'
-kv
-kvv
-kvc
-kc
-kv carol
-kvv 0x9966C3F1
-kc alice
-kv nobody
CASES
}

for ring in pubring badcert garbage; do
    listings "$ring" >"$T/$ring.txt"
    if [ -n "${CAPTURE:-}" ]; then
        cp "$T/$ring.txt" "$DATA/$ring.expected"
    elif diff -u "$DATA/$ring.expected" "$T/$ring.txt" >"$T/diff"; then
        ok "$ring: listings as expected"
    else
        fail "$ring: listings differ"; sed 's/^/  | /' "$T/diff" >&2
    fi
done

grep -q '^pub  1024/51126766 2021/03/04 \*\*\* KEY REVOKED \*\*\*$' "$T/pubring.txt" && ok "revoked key" || fail "revoked key not shown"
grep -q '^pub  1024/55795016 2021/03/04 Carol Forged' "$T/pubring.txt" && ok "forged revocation does not revoke" || fail "forged revocation"

# GnuPG's check of every certification against -kc's marks: uid|signer|mark.
cp "$DATA/badcert.pgp" "$PGPPATH/pubring.pgp"
$G --import "$DATA/badcert.pgp" 2>/dev/null
$G --with-colons --check-sigs 2>/dev/null | awk -F: '
    $1 == "uid" { uid = $10; next }
    $1 == "sub" || $1 == "pub" { uid = "" }
    $1 == "sig" && uid != "" {
        m = $2 == "!" ? "sig!" : $2 == "-" ? "sig*" : $2 == "?" ? "sig?" : "other:" $2
        print uid "|" substr($5, 9) "|" m
    }' | sort >"$T/gpg.marks"
"$PGP" -kc 2>/dev/null | awk '
    /^pub/ { uid = substr($0, 31); if (uid == "*** KEY REVOKED ***") uid = ""; next }
    /^                              [^ ]/ { uid = substr($0, 31); next }
    /^sig[!*?]/ { print uid "|" $2 "|" $1 }
    /matching key/ { exit }' | sort >"$T/pgp.marks"
[ -s "$T/gpg.marks" ] && grep -q 'sig\*' "$T/gpg.marks" || fail "gpg found no bad certification to compare"
# The same certifications on both sides; where GnuPG judges one (it leaves those
# of revoked keys unchecked), the same judgement.
cmp -s <(cut -d'|' -f1,2 "$T/gpg.marks") <(cut -d'|' -f1,2 "$T/pgp.marks") && ok "same certifications as gpg" || fail "certifications differ from gpg's"
join -t'|' -j1 <(awk -F'|' '$3 != "sig?" {print $1 "/" $2 "|" $3}' "$T/gpg.marks" | sort) \
    <(awk -F'|' '{print $1 "/" $2 "|" $3}' "$T/pgp.marks" | sort) | awk -F'|' '$2 != $3' >"$T/disagree"
[ ! -s "$T/disagree" ] && [ "$(grep -vc 'sig?' "$T/gpg.marks")" -ge 8 ] && ok "gpg --check-sigs agrees with -kc" ||
    { fail "-kc differs from gpg (uid/signer|gpg|pgp)"; sed 's/^/  | /' "$T/disagree" >&2; }
finish
