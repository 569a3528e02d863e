#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (any error or warning
# fails), unpacks it into a scratch root (no change to the system), checks the
# hardening of its programs, the desktop entry, the file types, the AppStream
# metadata, the man pages and the completion, and runs the unpacked
# velkora-cli on a ride.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-deb.sh >/dev/null
deb=$(ls -t build/release/velkora_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
fail() { echo "package: $*" >&2; exit 1; }
# Whether a text holds a match of an extended regular expression. Matched
# from a here-string: with pipefail, "cmd | grep -q" fails at random when grep
# stops reading before cmd has written everything (SIGPIPE).
holds() { grep -Eq -- "$2" <<<"$1"; }

depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
holds "$depends" 'libqt6widgets6' || fail "Depends lacks the Qt 6 runtime"
holds "$depends" 'fonts-liberation2' || fail "Depends lacks fonts-liberation2"
holds "$recommends" 'qt6-wayland' || fail "Recommends lacks qt6-wayland"

# What Debian asks of a package: no error and no warning (informational tags
# and pedantic ones are shown, not counted).
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings"

for f in usr/bin/velkora usr/bin/velkora-cli usr/share/applications/velkora.desktop \
         usr/share/metainfo/io.github.velkora.Velkora.metainfo.xml usr/share/mime/packages/velkora.xml \
         usr/share/icons/hicolor/scalable/apps/velkora.svg usr/share/icons/hicolor/48x48/apps/velkora.png \
         usr/share/man/man1/velkora.1.gz usr/share/man/man1/velkora-cli.1.gz \
         usr/share/doc/velkora/copyright usr/share/doc/velkora/changelog.Debian.gz \
         usr/share/bash-completion/completions/velkora-cli usr/share/doc/velkora/README.md; do
  [ -e "$root/$f" ] || fail "missing $f"
done
# Hardened as the distribution builds: read-only relocations bound at start,
# a position-independent executable, the stack protector and the fortified
# C library functions.
for program in velkora velkora-cli; do
  elf="$root/usr/bin/$program"
  holds "$(readelf -lW "$elf")" 'GNU_RELRO' || fail "$program: no RELRO"
  holds "$(readelf -dW "$elf")" 'BIND_NOW|FLAGS.*NOW' || fail "$program: not bound at start"
  holds "$(readelf -hW "$elf")" 'DYN \(' || fail "$program: not position-independent"
  symbols=$(readelf --dyn-syms -W "$elf")
  holds "$symbols" '__stack_chk_fail' || fail "$program: no stack protector"
  holds "$symbols" '__[a-z_]+_chk@' || fail "$program: no fortified functions"
done
desktop-file-validate "$root/usr/share/applications/velkora.desktop"
grep -q '^MimeType=.*application/vnd.ant.fit' "$root/usr/share/applications/velkora.desktop" ||
  fail "the desktop entry does not open FIT files"
xmllint --noout "$root/usr/share/mime/packages/velkora.xml" || fail "the file types do not parse"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.velkora.Velkora.metainfo.xml" >/dev/null
for page in velkora velkora-cli; do
  man -l "$root/usr/share/man/man1/$page.1.gz" >/dev/null 2>&1 || fail "man page $page does not format"
done
holds "$("$root/usr/bin/velkora" --version)" '^velkora ' || fail "velkora --version"
bash -n "$root/usr/share/bash-completion/completions/velkora-cli"

cli="$root/usr/bin/velkora-cli"
holds "$("$cli" --version)" '^velkora-cli ' || fail "--version"
holds "$("$cli" commands)" 'load-activity-fit-file' || fail "commands"
settings="$root/test.par"
ride=../shared/fit-corpus/garmin-edge-500-activity.fit
if [ -f "$ride" ]; then
  out=$("$cli" run load-activity-fit-file "$ride" --settings "$settings" 2>/dev/null) || fail "load of a ride"
  holds "$out" 'record' || fail "the load wrote no summary"
else
  "$cli" run all-profile --settings "$settings" >/dev/null || fail "profile report"
fi
echo "package: $(basename "$deb") installs and runs"
