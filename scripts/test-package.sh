#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root (no change to the
# system), checks the desktop entry, the AppStream metadata, the man pages and
# the completion, and runs the unpacked velkora-cli on a ride.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-deb.sh >/dev/null
deb=$(ls -t build/release/velkora_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
fail() { echo "package: $*" >&2; exit 1; }

dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt 6 runtime"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-liberation2' || fail "Depends lacks fonts-liberation2"
for f in usr/bin/velkora usr/bin/velkora-cli usr/share/applications/velkora.desktop \
         usr/share/metainfo/io.github.velkora.Velkora.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/velkora.svg usr/share/icons/hicolor/48x48/apps/velkora.png \
         usr/share/man/man1/velkora.1 usr/share/man/man1/velkora-cli.1 \
         usr/share/bash-completion/completions/velkora-cli usr/share/doc/velkora/README.md; do
  [ -e "$root/$f" ] || fail "missing $f"
done
desktop-file-validate "$root/usr/share/applications/velkora.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.velkora.Velkora.metainfo.xml" >/dev/null
for page in velkora velkora-cli; do
  man -l "$root/usr/share/man/man1/$page.1" >/dev/null 2>&1 || fail "man page $page does not format"
done
bash -n "$root/usr/share/bash-completion/completions/velkora-cli"

cli="$root/usr/bin/velkora-cli"
"$cli" --version | grep -q '^velkora-cli ' || fail "--version"
"$cli" commands | grep -q 'load-activity-fit-file' || fail "commands"
settings="$root/test.par"
ride=../shared/fit-corpus/garmin-edge-500-activity.fit
if [ -f "$ride" ]; then
  out=$("$cli" run load-activity-fit-file "$ride" --settings "$settings" 2>/dev/null) || fail "load of a ride"
  echo "$out" | grep -q 'record' || fail "the load wrote no summary"
else
  "$cli" run all-profile --settings "$settings" >/dev/null || fail "profile report"
fi
echo "package: $(basename "$deb") installs and runs"
