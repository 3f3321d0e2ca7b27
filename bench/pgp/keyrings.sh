# make_keyrings <cache dir>: GnuPG homes of 2,000 and of the first 500 RSA-1024 keys
# (each with an encryption subkey) and their exports ring-2000.pgp, ring-500.pgp,
# made once (a few minutes) and kept in the cache dir. Sourced by the benchmarks.
make_keyrings() {
    local cache=$1 big small tmp
    big=$cache/gnupg-2000 small=$cache/gnupg-500
    [ -f "$cache/ready" ] && return 0
    mkdir -p "$cache"
    rm -rf "$big" "$small" "$cache/ring-"*
    mkdir -m 700 "$big" "$small"
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/keyrings.XXXXXX")
    echo "making 2000 GnuPG keys in $cache (once) ..." >&2
    for i in $(seq 1 2000); do
        printf 'Key-Type: RSA\nKey-Length: 1024\nKey-Usage: sign\nSubkey-Type: RSA\nSubkey-Length: 1024\nSubkey-Usage: encrypt\nName-Real: Bench Key %04d\nName-Email: key%04d@bench.example\nExpire-Date: 0\n%%no-protection\n%%commit\n' "$i" "$i"
    done >"$tmp/params"
    GNUPGHOME=$big gpg --batch --quiet --gen-key "$tmp/params" 2>/dev/null
    GNUPGHOME=$big gpg --export >"$cache/ring-2000.pgp"
    GNUPGHOME=$big gpg --with-colons --list-keys 2>/dev/null | awk -F: '/^pub/{want=1} /^fpr/ && want {print $10; want=0}' | head -500 >"$tmp/first"
    # shellcheck disable=SC2046
    GNUPGHOME=$big gpg --export $(cat "$tmp/first") >"$cache/ring-500.pgp"
    GNUPGHOME=$small gpg --batch --quiet --import "$cache/ring-500.pgp" 2>/dev/null
    rm -rf "$tmp"
    touch "$cache/ready"
}
