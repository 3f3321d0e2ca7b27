#!/bin/bash
# Conventional encryption and decryption of a 256 MB file: pgp.exe against
# gpg --symmetric and the rnp command line, same cipher (AES256) and the same
# compression (ZIP level 6, or none), same machine and input. Prints ratios.
# Usage: bench_pgp.sh [program dir] [size in MB]
set -eu
PROG=${1:-${VELLORA_PROGRAM_DIR:-$(cd "$(dirname "$0")/../../build/bin" && pwd)}}
MB=${2:-256}
PGP=$PROG/pgp.exe
T=$(mktemp -d /tmp/pgpbench.XXXXXX)
export GNUPGHOME=$T/g PGPPATH=$T/pgp HOME=$T
mkdir -m 700 "$GNUPGHOME"; mkdir "$PGPPATH"
trap 'gpgconf --kill gpg-agent >/dev/null 2>&1; rm -rf "$T"' EXIT
cd "$T"

now() { date +%s.%N; }
# best of N runs (seconds)
best() {
    local b=""
    for _ in 1 2 3; do
        rm -f "$OUT"
        local s e
        s=$(now); "$@" </dev/null >/dev/null 2>&1 || { echo "command failed: $*" >&2; exit 1; }; e=$(now)
        local d; d=$(awk -v a="$s" -v b="$e" 'BEGIN{printf "%.3f", b - a}')
        if [ -z "$b" ] || awk -v x="$d" -v y="$b" 'BEGIN{exit !(x < y)}'; then b=$d; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }

# Text-like data for the compressed runs, random data for the uncompressed ones.
base64 -w 76 /dev/urandom | head -c $((MB * 1024 * 1024)) >text.dat
head -c $((MB * 1024 * 1024)) /dev/urandom >rand.dat
G="gpg --batch --yes --pinentry-mode loopback --passphrase benchpass --cipher-algo AES256 --s2k-digest-algo SHA256"

report() { # report <label> <pgp> <gpg> <rnp>
    printf '%-28s pgp.exe %7.2f s   gpg %7.2f s   rnp %7.2f s   pgp/gpg %5sx   pgp/rnp %5sx\n' \
        "$1" "$2" "$3" "$4" "$(ratio "$2" "$3")" "$(ratio "$2" "$4")"
}

for mode in zip none; do
    if [ $mode = zip ]; then
        in=text.dat; pgpset="+compress=on"; gz="--compress-algo zip --compress-level 6"; rz="--zip -z 6"
    else
        in=rand.dat; pgpset="+compress=off"; gz="--compress-algo none"; rz="-z 0"
    fi
    cp "$in" work.dat
    OUT=work.pgp; tp=$(best "$PGP" -c work.dat -z benchpass $pgpset +force)
    OUT=work.gpg; tg=$(best $G $gz --symmetric -o work.gpg work.dat)
    OUT=work.rnp; tr=$(best rnp -c --cipher AES256 $rz --password benchpass --overwrite --output work.rnp work.dat)
    report "encrypt, $mode" "$tp" "$tg" "$tr"
    # Each tool decrypts its own output.
    OUT=work.out1; dp=$(best "$PGP" work.pgp -z benchpass -o work.out1 +force)
    OUT=work.out2; dg=$(best $G -d -o work.out2 work.gpg)
    OUT=work.out3; dr=$(best rnp -d --password benchpass --overwrite --output work.out3 work.rnp)
    report "decrypt, $mode" "$dp" "$dg" "$dr"
    cmp -s work.out1 "$in" || { echo "pgp.exe round trip differs" >&2; exit 1; }
    rm -f work.*
done
