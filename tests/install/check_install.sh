#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a new user would: from a
# folder that holds none of its files, with the desktop's opener replaced by one that
# records what it is given.
# Usage: check_install.sh BUILD_DIR VERSION MODULE_DIR
set -euo pipefail
build=$1 version=$2 module_dir=$3

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/usr
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/mosaicon bin/mosaicon-cli bin/mosaicon-phone bin/mosaicon-server "$module_dir/mosaicon-pictures.so" \
         "$module_dir/mosaicon-phone-link.so" "$module_dir/mosaicon-network.so" \
         share/mosaicon/hand.ICO share/mosaicon/help/help.htm \
         share/applications/net.telorika.Mosaicon.desktop share/metainfo/net.telorika.Mosaicon.metainfo.xml \
         share/mime/packages/mosaicon.xml share/icons/hicolor/scalable/apps/mosaicon.svg; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

# The service unit goes where systemd looks for it, naming the program installed,
# and nowhere else: not under a prefix such as this one.
[ -z "$(find "$prefix" -name '*.service')" ] || fail "a unit under $prefix: $(find "$prefix" -name '*.service')"
unit_line() {  # unit file, key: the key's line
  grep -E "^$2=" "$1" || fail "$1 has no $2"
}
DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr/local --component server >/dev/null
unit=$tmp/stage/usr/local/lib/systemd/system/mosaicon-server.service
[ -f "$unit" ] || fail "no system unit for /usr/local"
[ "$(unit_line "$unit" ExecStart)" = "ExecStart=/usr/local/bin/mosaicon-server --db /var/lib/mosaicon/logos.db" ] ||
  fail "/usr/local: $(unit_line "$unit" ExecStart)"
home=$tmp/home
mkdir "$home"
env -u XDG_DATA_HOME HOME="$home" cmake --install "$build" --prefix "$home/.local" --component server >/dev/null
unit=$home/.local/share/systemd/user/mosaicon-server.service
[ -f "$unit" ] || fail "no user unit for ~/.local"
[ "$(unit_line "$unit" ExecStart)" = "ExecStart=$home/.local/bin/mosaicon-server --db %S/mosaicon/logos.db" ] ||
  fail "~/.local: $(unit_line "$unit" ExecStart)"
! grep -q '^User=' "$unit" || fail "a user unit names a user"
[ "$(find "$home" -name '*.service' | wc -l)" = 1 ] || fail "units under ~/.local: $(find "$home" -name '*.service')"
for size in 16 22 24 32 48 64 128 256; do
  [ -e "$prefix/share/icons/hicolor/${size}x${size}/apps/mosaicon.png" ] || fail "no ${size}x${size} icon"
done

desktop-file-validate "$prefix/share/applications/net.telorika.Mosaicon.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/net.telorika.Mosaicon.metainfo.xml" >/dev/null
XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime"
grep -qx 'image/x-nokia-operator-logo:\*.nol' "$prefix/share/mime/globs" || fail "no MIME type for .nol"
grep -qx 'image/x-mosaicon-logo:\*.mcn' "$prefix/share/mime/globs" || fail "no MIME type for .mcn"
for type in x-nokia-group-graphic:ngg x-nokia-logo-manager:nlm x-ota-bitmap:otb; do
  grep -qx "image/${type%%:*}:\\*.${type#*:}" "$prefix/share/mime/globs" || fail "no MIME type for .${type#*:}"
done

work=$tmp/work
mkdir "$work"
cd "$work"

# --help and --version need no display.
[ "$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/mosaicon" --version)" = "mosaicon $version" ] ||
  fail "mosaicon --version"
# Outputs are taken whole before grep -q: under pipefail its early exit would fail the writer.
help=$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/mosaicon" --help)
grep -q '^Usage: mosaicon \[FILE\]' <<<"$help" || fail "mosaicon --help"
for program in mosaicon-cli mosaicon-phone mosaicon-server; do
  [ "$("$prefix/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done

# The CLI reads a picture through its module in the private library folder.
top_row=$(printf 'F%.0s' $(seq 18))
rest=$(printf '0%.0s' $(seq 234))
printf 'TELORIKA_NET MosaiconO%s%s\r\n' "$top_row" "$rest" > top.mcn
"$prefix/bin/mosaicon-cli" convert top.mcn top.bmp
"$prefix/bin/mosaicon-cli" convert top.bmp logo.nol
[ "$("$prefix/bin/mosaicon-cli" show logo.nol | head -1)" = "$(printf '#%.0s' $(seq 72))" ] ||
  fail "mosaicon-cli lost the top row on its way through BMP"

# The editor starts without the phone and network libraries; its modules for them
# are in the private library folder with every library they need and their entry points.
needed=$(readelf -d "$prefix/bin/mosaicon")
grep -qE 'NEEDED.*(Gammu|Qt6Network|Qt6SerialPort)' <<<"$needed" &&
  fail "mosaicon needs the phone or network libraries at start"
for entry in mosaicon-phone-link.so:mosaicon_new_phone_link mosaicon-phone-link.so:mosaicon_list_serial_ports \
             mosaicon-network.so:mosaicon_new_transfer_engine; do
  module=$prefix/$module_dir/${entry%%:*}
  libraries=$(ldd "$module")
  ! grep -q 'not found' <<<"$libraries" || fail "${entry%%:*} lacks a library: $(grep 'not found' <<<"$libraries")"
  symbols=$(nm -D --defined-only "$module")
  grep -qw "${entry#*:}" <<<"$symbols" || fail "${entry%%:*} lacks ${entry#*:}"
done

# The editor, headless on a display of its own, opening the file named on its command line.
mkdir "$tmp/opener"
cat > "$tmp/opener/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >> "$tmp/opened"
OPENER
chmod +x "$tmp/opener/xdg-open"

# Xvfb names its display once it listens; the editor starts only once the display
# answers, and an Xvfb that went away while starting is started again. It must not
# reset when the check of it disconnects: the editor connecting then is refused.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>>"$tmp/xvfb.log" &
  local xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && xdpyinfo -display ":$(cat "$tmp/display")" >/dev/null 2>&1 && return 0
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$xvfb" 2>/dev/null || true
  return 1
}
started=
for _ in 1 2 3; do
  if start_display; then started=1; break; fi
done
[ -n "$started" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=:$(cat "$tmp/display")

PATH="$tmp/opener:$PATH" QT_QPA_PLATFORM=xcb "$prefix/bin/mosaicon" logo.nol 2>"$tmp/editor.log" &
pids+=($!)
title="Mosaicon v. $version (logo.nol)"
window=
for _ in $(seq 300); do
  for w in $(xdotool search --name '^Mosaicon' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w")" = "$title" ] && window=$w
  done
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { cat "$tmp/editor.log" >&2; fail "no window titled '$title'"; }
icons=$(xprop -id "$window" _NET_WM_ICON)
[[ $icons == *"Icon (16 x 16)"* && $icons == *"Icon (128 x 128)"* ]] || fail "the window shows no icon"

xdotool windowfocus --sync "$window"
xdotool key F1
for _ in $(seq 100); do [ -s "$tmp/opened" ] && break; sleep 0.1; done
[ "$(cat "$tmp/opened" 2>/dev/null)" = "file://$prefix/share/mosaicon/help/help.htm" ] ||
  fail "F1 opened '$(cat "$tmp/opened" 2>/dev/null)' instead of the installed manual"
echo "installed tree works from $work"
