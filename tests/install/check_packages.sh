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
depends=$(dpkg-deb -f "$server" Depends)
[[ $depends == *adduser* && $depends == *libsqlite3-0* ]] || fail "server depends on: $depends"
[[ $depends != *qt6* ]] || fail "the server needs no Qt: $depends"
dpkg-deb --ctrl-tarfile "$server" | tar -t | grep -q postinst || fail "server has no postinst"
echo "packages hold what they should"
