#!/bin/bash
# Conventional messages of many shapes, made by GnuPG and by pgp.exe, decrypt to
# the same bytes with both. The shapes are drawn from a seed: VELLORA_SEED=<n>
# repeats a run.
DATA=$(cd "$(dirname "$0")/data" && pwd)
. "$(dirname "$0")/common.sh"
cd "$T"

# Messages whose compressed data ends just where a read of the literal data ends.
for f in zeros-10k-gnupg:10240 zeros-5m-own:5242880; do
    name=${f%%:*}; size=${f#*:}
    "$PGP" "$DATA/$name.pgp" -z pass -o "$name.out" </dev/null >/dev/null 2>"$T/err" &&
        [ "$(stat -c %s "$name.out")" = "$size" ] && cmp -s "$name.out" <(head -c "$size" /dev/zero) &&
        ok "$name decrypts" || { fail "$name"; sed 's/^/  | /' "$T/err" >&2; }
done

seed=${VELLORA_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $seed"
RANDOM=$seed
pick() { local a=("$@"); echo "${a[RANDOM % ${#a[@]}]}"; }
sizes=(0 1 15 16 17 511 512 8191 65535 65536 65537 262143 262144 262145 1048576)
# content <kind> <size>: zeros, text or (seeded) random bytes
content() {
    case $1 in
    zeros) head -c "$2" /dev/zero ;;
    text) seq 1 1000000 | sed 's/$/ a line of text/' | head -c "$2" ;;
    random) openssl enc -aes-128-ctr -nosalt -pass "pass:$seed-$case" -pbkdf2 </dev/zero 2>/dev/null | head -c "$2" ;;
    esac
}
G1="$G --passphrase pass"
for case in $(seq 1 28); do
    kind=$(pick zeros text random)
    size=$(pick "${sizes[@]}" $((RANDOM * 100)) $((RANDOM * 30 + RANDOM)))
    [ "$kind" = zeros ] && [ $((RANDOM % 3)) = 0 ] && size=$((RANDOM * 120))
    name=$(pick data.bin x README.TXT "$(printf 'n%.0s' $(seq 1 200))" "with space")
    date=$((800000000 + RANDOM * 30000))
    d=$T/c$case; mkdir "$d"; content "$kind" "$size" >"$d/$name"; touch -d "@$date" "$d/$name"
    if [ $((case % 2)) = 0 ]; then
        # GnuPG writes, pgp.exe reads (with the stored name kept, -p).
        opts=(--compress-algo "$(pick none zip zlib)" -z "$(pick 1 6 9)" --cipher-algo "$(pick AES AES192 AES256 CAST5)"
              --s2k-digest-algo "$(pick SHA1 SHA256 SHA512)" --s2k-count 1024 --faked-system-time "$date!")
        [ $((RANDOM % 2)) = 0 ] && opts+=(--armor)
        what="gpg ${opts[*]} of $size $kind bytes named '$name'"
        $G1 -c "${opts[@]}" -o "$d/m.pgp" "$d/$name" 2>/dev/null || { fail "$what: gpg"; continue; }
        mv "$d/$name" "$T/orig"
        (cd "$d" && "$PGP" -p m.pgp -z pass </dev/null >/dev/null 2>"$T/err") && cmp -s "$d/$name" "$T/orig" ||
            { fail "pgp.exe reads $what"; sed 's/^/  | /' "$T/err" >&2; }
    else
        # pgp.exe writes, GnuPG and pgp.exe read.
        opts=(+compress="$(pick on off)" +armorlines=0)
        op=$(pick -c -ca)
        what="pgp.exe $op ${opts[*]} of $size $kind bytes named '$name'"
        (cd "$d" && "$PGP" $op "$name" -z pass "${opts[@]}" </dev/null >/dev/null 2>"$T/err") ||
            { fail "$what"; sed 's/^/  | /' "$T/err" >&2; continue; }
        msg=$(ls "$d" | grep -E '\.(pgp|asc)$')
        $G1 -d "$d/$msg" 2>/dev/null | cmp -s - "$d/$name" || fail "gpg reads $what"
        "$PGP" "$d/$msg" -z pass -o "$d/back" </dev/null >/dev/null 2>"$T/err" && cmp -s "$d/back" "$d/$name" ||
            { fail "pgp.exe reads $what"; sed 's/^/  | /' "$T/err" >&2; }
    fi
    rm -rf "$d"
done
ok "28 shapes of conventional messages"
finish
