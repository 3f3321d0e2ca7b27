#!/bin/sh
# Runs the C program against a copy of libvellkit.so in a private program directory,
# checks the log of its boxes, and that the library exports exactly the names of
# its version script, listed there in the order of the header.
set -eu
abi=$1 lib=$2 map=$3
header=$(dirname "$map")/vellkit.h
t=$(mktemp -d /tmp/vellkit-abi.XXXXXX)
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/home" "$t/config" "$t/data" "$t/runtime" "$t/c/prog" "$t/c/pgp" "$t/d"
chmod 700 "$t/runtime"
cp "$abi" "$lib" "$(dirname "$lib")/pgp.pif" "$t/c/prog/"
export KIT_ROOT="$t" HOME="$t/home" XDG_CONFIG_HOME="$t/config" XDG_DATA_HOME="$t/data"
export XDG_RUNTIME_DIR="$t/runtime" VELLORA_DRIVES="C=$t/c;D=$t/d,fixed,DATA" PGPPATH='c:\pgp'
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
cat > "$t/script" <<'END'
box No
box Yes
box Yes
box OK
box OK
END
export VELLORA_SCRIPT="$t/script" VELLORA_LOG="$t/log"
"$t/c/prog/$(basename "$abi")"

cat > "$t/expected" <<'END'
box Vellora|This password is commonly used !\nDo you want to continue ?|question|YesNo -> No
box Vellora|Error : can't open "gone.dct" !\nDo you want to continue ?|question|YesNo -> Yes
box Delete a Word|Are you sure you want to delete this word ?|question|YesNo -> Yes
box Delete a Word|Word deleted successfully.|information|OK -> OK
box Copy File(s)|Nothing to do !|exclamation|OK -> OK
END
diff -u "$t/expected" "$t/log"

# Exports: exactly the names of the version script ...
nm -D --defined-only "$lib" | awk '$2 == "T" { sub(/@.*/, "", $3); print $3 }' | sort > "$t/exported"
sed -n '/global:/,/local:/p' "$map" | grep -o '[A-Za-z_][A-Za-z0-9_]*;' | tr -d ';' > "$t/mapped"
sort "$t/mapped" | diff -u - "$t/exported"
# ... listed in ordinal order.
grep -o 'VELLKIT_API [^(]*(' "$header" | sed 's/.*[ *]\([A-Za-z_][A-Za-z0-9_]*\)($/\1/' > "$t/ordinals"
grep -x -F -f "$t/mapped" "$t/ordinals" | diff -u - "$t/mapped"
echo "abi: ok"
