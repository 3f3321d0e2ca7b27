#!/bin/bash
# Key listings of large public keyrings: pgp.exe -kv against gpg --list-keys and
# pgp.exe -kc against gpg --check-sigs, on rings of 500 and 2,000 RSA-1024 keys
# made by GnuPG (each with an encryption subkey), whole processes, interleaved
# runs, medians; the goals are for 2,000 keys. Also the time per key at 2,000
# against that at 500. Exits 1 when a goal is missed.
# Usage: bench_listing.sh [program dir] [cache dir]
#   The keys are made once (a few minutes) and kept in the cache dir
#   (default: a directory beside the program dir). RUNS=7 runs per command.
set -eu
PROG=${1:-${VELLORA_PROGRAM_DIR:-$(cd "$(dirname "$0")/../../build/bin" && pwd)}}
CACHE=${2:-$PROG/../bench-keyrings}
RUNS=${RUNS:-7}
PGP=$PROG/pgp.exe
[ -x "$PGP" ] || { echo "build pgp.exe first" >&2; exit 2; }
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/pgplistbench.XXXXXX")
trap 'for h in "$CACHE"/gnupg-*; do GNUPGHOME=$h gpgconf --kill gpg-agent >/dev/null 2>&1 || true; done; rm -rf "$T"' EXIT
export HOME=$T TZ=UTC LC_ALL=C
unset PGPPASSFD PGPPASS

# shellcheck source=keyrings.sh
. "$(dirname "$0")/keyrings.sh"
make_keyrings "$CACHE"
for n in 500 2000; do
    got=$(GNUPGHOME=$CACHE/gnupg-$n gpg --with-colons --list-keys 2>/dev/null | grep -c '^pub' || true)
    [ "$got" = "$n" ] || { echo "cached GnuPG home of $n keys holds $got; remove $CACHE to make it again" >&2; exit 1; }
    mkdir -p "$T/pgp-$n"
    cp "$CACHE/ring-$n.pgp" "$T/pgp-$n/pubring.pgp"
done

now() { date +%s.%N; }
# time_of <command...>: seconds of one whole run, output discarded
time_of() {
    local s e
    s=$(now); "$@" </dev/null >/dev/null 2>&1 || { echo "command failed: $*" >&2; exit 1; }; e=$(now)
    awk -v a="$s" -v b="$e" 'BEGIN{printf "%.4f", b - a}'
}
median() { sort -n | awk '{v[NR]=$1} END{if (NR % 2) print v[(NR+1)/2]; else printf "%.4f\n", (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN{exit !(a <= b)}'; }

# bench <n> <pgp letters> <gpg command>: medians "pgp gpg"
bench() {
    local n=$1 letters=$2 gcmd=$3 p=() g=()
    local home=$CACHE/gnupg-$n
    # Warm up both (page cache, GnuPG's agent and trust database).
    PGPPATH=$T/pgp-$n "$PGP" "$letters" >/dev/null 2>&1 </dev/null || true
    GNUPGHOME=$home gpg "$gcmd" >/dev/null 2>&1 </dev/null || true
    for _ in $(seq 1 "$RUNS"); do
        p+=("$(PGPPATH=$T/pgp-$n time_of "$PGP" "$letters")")
        g+=("$(GNUPGHOME=$home time_of gpg "$gcmd")")
    done
    echo "$(printf '%s\n' "${p[@]}" | median) $(printf '%s\n' "${g[@]}" | median)"
}

# The listings agree on the keys before they are timed.
for n in 500 2000; do
    got=$(PGPPATH=$T/pgp-$n "$PGP" -kv 2>/dev/null </dev/null | grep -c '^pub' || true)
    [ "$got" = "$n" ] || { echo "pgp.exe -kv lists $got of $n keys" >&2; exit 1; }
done

status=0
declare -A at
for cmd in "-kv --list-keys 1.5" "-kc --check-sigs 1.0"; do
    set -- $cmd
    for n in 500 2000; do
        read -r tp tg < <(bench "$n" "$1" "$2")
        at[$1$n]=$tp
        r=$(ratio "$tp" "$tg")
        goal=""
        if [ "$n" = 2000 ]; then
            goal=" (goal <= $3)"
            within "$r" "$3" || status=1
        fi
        printf 'pgp %-4s %5d keys %7.3f s   gpg %-12s %7.3f s   ratio %5s%s\n' "$1" "$n" "$tp" "$2" "$tg" "$r" "$goal"
    done
    # Time per key at 2,000 against that at 500 (linear time: about 1).
    s=$(awk -v a="${at[${1}2000]}" -v b="${at[${1}500]}" 'BEGIN{printf "%.2f", (a / 2000) / (b / 500)}')
    printf 'pgp %-4s time per key, 2000 against 500: %s (goal <= 1.1)\n' "$1" "$s"
    within "$s" 1.1 || status=1
done
exit $status
