# Shared set-up of the pgp.exe tests: a private HOME, GnuPG home and PGP
# directory per test, and small assertion helpers.
set -u
PGP=${VELLORA_PROGRAM_DIR:?}/pgp.exe
T=$(mktemp -d /tmp/pgpt.XXXXXX)
export HOME=$T/home XDG_CONFIG_HOME=$T/home/.config XDG_DATA_HOME=$T/home/.local/share
export XDG_RUNTIME_DIR=$T/run GNUPGHOME=$T/g PGPPATH=$T/pgp VELLORA_DRIVES="C=$T"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$PGPPATH"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$GNUPGHOME"
unset PGPPASSFD PGPPASS
cleanup() { gpgconf --kill gpg-agent >/dev/null 2>&1; rm -rf "$T"; }
trap cleanup EXIT
G="gpg --batch --yes --trust-model always --pinentry-mode loopback"
FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
ok() { echo "ok: $*"; }
# expect <what> <expected rc> <command...>: runs it with stdin from /dev/null
expect_rc() {
    what=$1; want=$2; shift 2
    "$@" </dev/null >"$T/out" 2>"$T/err"; rc=$?
    if [ "$rc" -ne "$want" ]; then fail "$what: exit $rc, wanted $want"; sed 's/^/  | /' "$T/err" >&2; else ok "$what"; fi
}
contains() { # contains <what> <file> <fixed text>
    if grep -qF -- "$3" "$2"; then ok "$1"; else fail "$1: '$3' not in $2"; sed 's/^/  | /' "$2" >&2; fi
}
absent() { # absent <what> <path>...
    what=$1; shift
    for p in "$@"; do [ -e "$p" ] && { fail "$what: $p exists"; return; }; done; ok "$what"
}
# A key pair generated from piped answers, as a script would drive -kg.
make_key() { # make_key <bits> <user id> <pass>
    printf '%s\n%s\n%s\n%s\n' "$1" "$2" "$3" "$3" | "$PGP" -kg >"$T/kg.out" 2>&1 || fail "-kg $2"
}
finish() { if [ "$FAILS" -ne 0 ]; then echo "$FAILS failure(s)" >&2; exit 1; fi; echo "all passed"; exit 0; }
