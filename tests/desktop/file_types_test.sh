#!/usr/bin/env bash
# The file types Velkora ships (data/velkora.xml) as the system's MIME
# database sees them: FIT rides by their signature, whatever their name, also
# against the astronomy type that claims *.fit; profiles by their content;
# a text file named *.pro stays text. The desktop entry lists both types and
# passes a file. Skipped (77) without update-mime-database or gio.
set -euo pipefail
data="$1"
command -v update-mime-database >/dev/null && command -v gio >/dev/null || exit 77
[ -f /usr/share/mime/packages/freedesktop.org.xml ] || exit 77
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$data/velkora.xml" "$root/mime/packages/"
update-mime-database "$root/mime" >/dev/null 2>&1
typeof() {
  XDG_DATA_HOME="$root" XDG_DATA_DIRS="$root" gio info -a standard::content-type "$1" |
    sed -n 's/.*standard::content-type: //p'
}
fail() { echo "file types: $*" >&2; exit 1; }

printf '\x0e\x10\xd9\x07\x00\x00\x00\x00.FIT\x00\x00' >"$root/ride.fit"
cp "$root/ride.fit" "$root/RIDE.FIT"
cp "$root/ride.fit" "$root/ride-without-extension"
head -c 876 /dev/zero >"$root/rider.pro"
printf '\x02' | dd of="$root/rider.pro" bs=1 count=1 conv=notrunc status=none
printf 'TEMPLATE = app\n' >"$root/qmake.pro"
printf 'SIMPLE  =                    T\n' >"$root/astronomy.fit"
[ "$(typeof "$root/ride.fit")" = application/vnd.ant.fit ] || fail "ride.fit is $(typeof "$root/ride.fit")"
[ "$(typeof "$root/RIDE.FIT")" = application/vnd.ant.fit ] || fail "RIDE.FIT is $(typeof "$root/RIDE.FIT")"
[ "$(typeof "$root/ride-without-extension")" = application/vnd.ant.fit ] || fail "a ride by its signature"
[ "$(typeof "$root/rider.pro")" = application/x-velkora-profile ] || fail "rider.pro is $(typeof "$root/rider.pro")"
[ "$(typeof "$root/qmake.pro")" != application/x-velkora-profile ] || fail "a text file named .pro"
[ "$(typeof "$root/astronomy.fit")" != application/vnd.ant.fit ] || fail "a FITS image named .fit"

entry="$data/velkora.desktop"
grep -qx 'Exec=velkora %f' "$entry" || fail "the desktop entry does not pass the file"
grep -qx 'MimeType=application/vnd.ant.fit;application/x-velkora-profile;' "$entry" || fail "MimeType="
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
echo "file types: rides and profiles typed as shipped"
