#!/bin/bash
# An encryption or decryption killed half way (SIGTERM, SIGHUP, SIGINT, and
# SIGKILL, which nothing can catch) leaves no file in the directory, neither the
# output nor a temp, and the input whole.
. "$(dirname "$0")/common.sh"
cd "$T"
make_key 1024 "Key Holder <kh@example.org>" pass
mkdir w && cd w
head -c 64000000 /dev/urandom >big.dat
"$PGP" -c big.dat -z pass +compress=off </dev/null >/dev/null 2>&1 || fail "-c big.dat"
sum=$(sha1sum big.dat big.pgp)
before=$(ls -A)

# out_fd <pid>: an open output file of the process in this directory, unnamed
# (O_TMPFILE shows as "#inode (deleted)") or a temp; its descriptor path.
out_fd() {
    for f in /proc/"$1"/fd/*; do
        case $(readlink "$f") in "$PWD"/\#*|"$PWD"/.pgp-*) echo "$f"; return 0 ;; esac
    done
    return 1
}
# interrupt <signal> <command...>: steps the command with SIGSTOP until it has
# written part of its output, then kills it with the signal.
interrupt() {
    sig=$1; shift
    # A script's background commands start with SIGINT ignored: give it back.
    env --default-signal=INT "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    caught=""
    for _ in $(seq 1 2000); do
        kill -STOP $pid 2>/dev/null || break
        if f=$(out_fd $pid) && [ "$(stat -L -c %s "$f")" -gt 0 ]; then
            caught=$(stat -L -c %s "$f")
            kill -"$sig" $pid; kill -CONT $pid
            break
        fi
        kill -CONT $pid; sleep 0.005
    done
    wait $pid; rc=$?
}
for sig in TERM HUP INT KILL; do
    for op in "-c big.dat -z secret +compress=off" "-e big.dat kh" "big.pgp -z pass -o big.out"; do
        what="$sig during pgp.exe $op"
        # shellcheck disable=SC2086
        interrupt $sig "$PGP" $op +force
        [ -n "$caught" ] || { fail "$what: never caught half way (exit $rc)"; continue; }
        [ $rc -eq $((128 + $(kill -l $sig))) ] || fail "$what: exit $rc, not killed by the signal"
        [ "$(ls -A)" = "$before" ] && ok "$what after $caught bytes: no file left" ||
            fail "$what: left $(ls -A | tr '\n' ' ')"
        [ "$(sha1sum big.dat big.pgp)" = "$sum" ] || fail "$what: input changed"
        rm -f big.out big.pgp.* .pgp-*
    done
done
finish
