#!/usr/bin/env bash
# Lists what the Debian packages in build-package/ hold and checks it.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*" >&2; exit 1; }

editor=$(ls build-package/mosaicon_*.deb)
server=$(ls build-package/mosaicon-server_*.deb)
dpkg-deb -c "$editor"
dpkg-deb -c "$server"

files=$(dpkg-deb -c "$editor")
for f in ./usr/bin/mosaicon ./usr/bin/mosaicon-cli ./usr/bin/mosaicon-phone ./usr/lib/.*mosaicon/mosaicon-pictures.so \
         ./usr/lib/.*mosaicon/mosaicon-phone-link.so ./usr/lib/.*mosaicon/mosaicon-network.so \
         ./usr/share/mosaicon/hand.ICO ./usr/share/mosaicon/help/help.htm \
         ./usr/share/applications/net.telorika.Mosaicon.desktop \
         ./usr/share/metainfo/net.telorika.Mosaicon.metainfo.xml ./usr/share/mime/packages/mosaicon.xml \
         ./usr/share/icons/hicolor/16x16/apps/mosaicon.png ./usr/share/icons/hicolor/scalable/apps/mosaicon.svg; do
  grep -qE " $f\$" <<<"$files" || fail "$editor lacks $f"
done
grep -q mosaicon-server <<<"$files" && fail "$editor holds the server"

files=$(dpkg-deb -c "$server")
for f in ./usr/bin/mosaicon-server ./usr/lib/systemd/system/mosaicon-server.service; do
  grep -qE " $f\$" <<<"$files" || fail "$server lacks $f"
done

# Dependencies as dpkg-shlibdeps found them, plus those the scripts need.
depends=$(dpkg-deb -f "$editor" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libqt6gui6* ]] || fail "editor depends on: $depends"
# The phone and network modules are opened on first use, so only their own links name these.
[[ $depends == *libgammu* && $depends == *libqt6network6* && $depends == *libqt6serialport6* ]] ||
  fail "the editor's modules' libraries are not among its dependencies: $depends"
depends=$(dpkg-deb -f "$server" Depends)
[[ $depends == *adduser* && $depends == *libsqlite3-0* ]] || fail "server depends on: $depends"
[[ $depends != *qt6* ]] || fail "the server needs no Qt: $depends"
# Outputs are taken whole before grep -q: under pipefail its early exit would fail the writer.
control=$(dpkg-deb --ctrl-tarfile "$server" | tar -t)
grep -q postinst <<<"$control" || fail "server has no postinst"
unit=$(dpkg-deb --fsys-tarfile "$server" | tar -xO ./usr/lib/systemd/system/mosaicon-server.service)
grep -qx 'ExecStart=/usr/bin/mosaicon-server --db /var/lib/mosaicon/logos.db' <<<"$unit" ||
  fail "the unit starts: $(grep ExecStart <<<"$unit")"
for program in mosaicon-cli mosaicon-phone; do
  grep -q "$program" <<<"$(dpkg-deb -f "$editor" Description)" || fail "the editor's description names no $program"
done
echo "packages hold what they should"

# Installed and purged as root would, in a throwaway copy of the system: overlays on
# /etc, /usr and /var in a mount namespace of their own, gone afterwards. Nothing on
# the way warns; the database folder belongs to the service's user; a purge removes
# the database and, as Debian's policy advises, leaves the user.
if [ "$(id -u)" != 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "SKIP: installing the packages needs root and mount namespaces"
  exit 0
fi
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
unshare --mount --propagation private bash -euo pipefail -c '
  trial=$1 editor=$2 server=$3
  fail() { echo "FAIL: $*" >&2; exit 1; }
  for d in etc usr var; do
    mkdir -p "$trial/$d/up" "$trial/$d/work"
    mount -t overlay overlay -o "lowerdir=/$d,upperdir=$trial/$d/up,workdir=$trial/$d/work" "/$d"
  done
  getent passwd mosaicon >/dev/null && fail "this system has a user mosaicon already"
  DEBIAN_FRONTEND=noninteractive dpkg -i "$editor" "$server" >"$trial/install.log" 2>&1 ||
    { cat "$trial/install.log" >&2; fail "dpkg -i"; }
  ! grep -i "warn" "$trial/install.log" || fail "installing warns"
  [ "$(stat -c %U:%G:%a /var/lib/mosaicon)" = mosaicon:mosaicon:750 ] ||
    fail "/var/lib/mosaicon is $(stat -c %U:%G:%a /var/lib/mosaicon)"
  [ "$(getent passwd mosaicon | cut -d: -f6)" = /var/lib/mosaicon ] || fail "the user: $(getent passwd mosaicon)"
  for module in /usr/lib/*mosaicon/*.so /usr/lib/*/mosaicon/*.so; do
    [ -e "$module" ] || continue
    libraries=$(ldd "$module")
    ! grep -q "not found" <<<"$libraries" || fail "$module: $(grep "not found" <<<"$libraries")"
  done
  [ "$(/usr/bin/mosaicon-phone --version)" = "mosaicon-phone $(dpkg-deb -f "$editor" Version)" ] ||
    fail "mosaicon-phone --version"
  dpkg --purge mosaicon-server mosaicon >"$trial/purge.log" 2>&1 || { cat "$trial/purge.log" >&2; fail "dpkg --purge"; }
  ! grep -i "warn" "$trial/purge.log" || fail "purging warns"
  [ ! -e /var/lib/mosaicon ] || fail "the database folder outlives a purge"
  getent passwd mosaicon >/dev/null || fail "a purge removed the user mosaicon"
' trial "$trial" "$PWD/$editor" "$PWD/$server"
echo "packages install and purge without a warning"
