#!/bin/bash
# The remembered pass phrase with gnome-keyring as the Secret Service, in a D-Bus
# session of the test's own: the key goes there, no key file is written, and the
# pass phrase comes back in the next dialog.
test_bin=${1:?test program}
for tool in dbus-run-session gnome-keyring-daemon secret-tool dbus-send; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
T=$(mktemp -d /tmp/keyring-test.XXXXXX)
trap 'rm -rf "$T"' EXIT
export HOME=$T/home XDG_DATA_HOME=$T/home/.local/share XDG_CONFIG_HOME=$T/home/.config XDG_RUNTIME_DIR=$T/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- bash -c '
    printf unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    # The daemon goes to the background and takes its name on the bus soon after.
    for _ in $(seq 100); do
        daemon=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
            awk "/uint32/ {print \$2}")
        [ -n "$daemon" ] && break
        sleep 0.1
    done
    stop() { [ -n "$daemon" ] && kill "$daemon" 2>/dev/null; }
    trap stop EXIT
    [ -n "$daemon" ] || { echo "FAIL: gnome-keyring did not start"; exit 1; }
    DIALOG_TEST_SECRET_SERVICE=1 "$0" rememberRoundTrip olderFormIsReadAndReplaced || exit 1
    key=$(secret-tool lookup purpose remembered-password-key)
    [[ "$key" =~ ^[0-9a-f]{64}$ ]] || { echo "FAIL: no key in the Secret Service"; exit 1; }
    echo "ok: key held by the Secret Service"
' "$test_bin"
