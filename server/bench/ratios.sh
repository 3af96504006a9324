#!/usr/bin/env bash
# Side by side in one run, as ratios: the server against nginx serving the very
# same reply bytes as static files, and against an earlier build of the server
# (BEFORE=path/to/mosaicon-server), all on one copy of a database of 100,000
# logos and interleaved round by round, so that whatever else loads the machine
# weighs on each alike. The load average is printed beside every figure.
#   server/bench/ratios.sh [BUILD_DIR]        (or SETUPS=ratios run_bench.sh)
# Scenarios: a category page and a remembered keyword search, each with
# wrk -t1 -c16 and -t2 -c64; uploads with -t1 -c16 (requests/s and p99).
# MILLION=1 adds the figures of 1,000,000 logos (every logo code): time from
# start to the first page served and to the whole catalog (a keyword search
# answered), memory resident once settled and at its peak.
# BEFORE, DURATION (5s), ROUNDS (2), LOGOS (100000) and PORT (18450) change the
# run. nginx comes from Debian: scripts/deps --bench installs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
before=${BEFORE:-}
duration=${DURATION:-5s}
rounds=${ROUNDS:-2}
logos=${LOGOS:-100000}
port=${PORT:-18450}

server="$build/mosaicon-server"
make_db="$build/server/bench/mosaicon-server-benchdb"
for f in "$server" "$make_db" ${before:+"$before"}; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "wrk is missing (scripts/deps installs it)" >&2; exit 1; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx is missing (scripts/deps --bench installs it)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

source server/bench/common.sh

# An earlier server may refuse a database of a later layout: it gets one made by
# its own build's tool when there is one (the same logos, from the same seed).
before_make_db=${before:+$(dirname "$before")/server/bench/mosaicon-server-benchdb}
# Fails when the earlier tool cannot make that many.
db_for_before() {  # db_for_before COPY_OF LOGOS
  rm -f "$work/before.db"*
  if [ -x "$before_make_db" ]; then
    "$before_make_db" "$work/before.db" "$2" >/dev/null 2>&1
  else
    cp "$1" "$work/before.db"
  fi
}

echo "== building a database of $logos logos"
"$make_db" "$work/new.db" "$logos" >/dev/null
[ -z "$before" ] || db_for_before "$work/new.db" "$logos"

# Each server logs every request, as it would in use; so does nginx.
new_port=$port before_port=$((port + 1)) nginx_port=$((port + 2))
"$server" --db "$work/new.db" --port "$new_port" 2>"$work/new.log" &
pids+=($!)
if [ -n "$before" ]; then
  "$before" --db "$work/before.db" --port "$before_port" 2>"$work/before.log" &
  pids+=($!)
fi
page=/down.php?od_poz=0\&cat=Party
search=/down.php?od_poz=0\&cat=None\&str=sun%20moon
# A search is answered once every logo is loaded.
wait_for "http://127.0.0.1:$new_port$search"
[ -z "$before" ] || wait_for "http://127.0.0.1:$before_port$search"

mkdir -p "$work/www"
# nginx's workers run as an unprivileged user when started as root.
chmod go+rx "$work" "$work/www"
curl -sf -o "$work/www/page" "http://127.0.0.1:$new_port$page"
curl -sf -o "$work/www/search" "http://127.0.0.1:$new_port$search"
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 4096; }
http {
    access_log $work/nginx.access;
    default_type text/plain;
    keepalive_requests 100;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
    }
}
CONF
"$nginx" -c "$work/nginx.conf" -e "$work/nginx.err" &
pids+=($!)
wait_for "http://127.0.0.1:$nginx_port/page"
echo "== reply sizes: page $(wc -c <"$work/www/page") bytes, search $(wc -c <"$work/www/search") bytes"

# Requests per second and p99 of one wrk run.
measure() {
  local threads=$1 connections=$2; shift 2
  wrk -t"$threads" -c"$connections" -d"$duration" --latency "$@" >"$work/wrk.txt"
  printf '%s %s\n' "$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk.txt")" "$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")"
}

results="$work/results.txt"
printf '%-8s %-7s %-6s %10s %10s %10s %9s %9s %9s %6s\n' round shape target nginx/s new/s before/s new/ngx bef/ngx new/bef load >"$results"
for round in $(seq "$rounds"); do
  for shape in "1 16" "2 64"; do
    read -r t c <<<"$shape"
    for target in page search; do
      path=${!target}
      l=$(load)
      read -r ngx _ < <(measure "$t" "$c" "http://127.0.0.1:$nginx_port/$target")
      read -r new _ < <(measure "$t" "$c" "http://127.0.0.1:$new_port$path")
      bef=0
      [ -z "$before" ] || read -r bef _ < <(measure "$t" "$c" "http://127.0.0.1:$before_port$path")
      awk -v r="$round" -v s="-t$t-c$c" -v g="$target" -v n="$ngx" -v w="$new" -v b="$bef" -v l="$l" 'BEGIN {
        printf "%-8s %-7s %-6s %10.0f %10.0f %10.0f %9.2f %9.2f %9.2f %6s\n", r, s, g, n, w, b, w / n, b / n, (b > 0 ? w / b : 0), l }' \
        | tee -a "$results"
    done
  done
done

# Every upload under a code of its own, from base up; the two servers get the same codes.
uploads_from() {
  cat >"$work/uploads.lua" <<LUA
local n = 0
local hex = string.rep("0F", 126)
request = function()
  n = n + 1
  return wrk.format("GET", string.format("/add.php?cat=Other&from=bench&name=L%06d&key=bench%%20upload&data=%s", $1 + n, hex))
end
LUA
}
uploads="$work/uploads.txt"
printf '%-8s %10s %9s %10s %9s %9s %6s\n' round new/s new-p99 before/s bef-p99 new/bef load >"$uploads"
for round in $(seq "$rounds"); do
  uploads_from $((round * 150000))
  l=$(load)
  read -r new new99 < <(measure 1 16 -s "$work/uploads.lua" "http://127.0.0.1:$new_port")
  bef=0 bef99=-
  [ -z "$before" ] || read -r bef bef99 < <(measure 1 16 -s "$work/uploads.lua" "http://127.0.0.1:$before_port")
  awk -v r="$round" -v n="$new" -v p="$new99" -v b="$bef" -v q="$bef99" -v l="$l" 'BEGIN {
    printf "%-8s %10.0f %9s %10.0f %9s %9.2f %6s\n", r, n, p, b, q, (b > 0 ? n / b : 0), l }' | tee -a "$uploads"
done

million=
if [ -n "${MILLION:-}" ]; then
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  pids=()
  echo "== building a database of 1,000,000 logos"
  "$make_db" "$work/million.db" 1000000 >/dev/null
  rm -f "$work/new.db"* "$work/before.db"*
  figures() {
    local program=$1 label=$2 db=$3 start pid ms all rss peak
    start=$(date +%s%N)
    "$program" --db "$db" --port "$new_port" 2>/dev/null &
    pid=$!
    pids+=($pid)
    wait_for "http://127.0.0.1:$new_port$page"
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    wait_for "http://127.0.0.1:$new_port$search"
    all=$(( ($(date +%s%N) - start) / 1000000 ))
    sleep 3
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    pids=()
    awk -v g="$label" -v t="$ms" -v a="$all" -v r="$rss" -v p="$peak" -v l="$(load)" 'BEGIN {
      printf "%-7s first page after %6d ms, all after %6d ms, %6.0f MB resident (%4.0f bytes/logo), peak %6.0f MB (%.2f x settled), load %s\n",
        g, t, a, r / 1024, r * 1024 / 1e6, p / 1024, p / r, l }'
  }
  million=$(figures "$server" new "$work/million.db")
  if [ -n "$before" ]; then
    if db_for_before "$work/million.db" 1000000; then
      million+=$'\n'$(figures "$before" before "$work/before.db")
    else
      million+=$'\n'"before  (its build's tool cannot make 1,000,000 logos)"
    fi
  fi
fi

echo
echo "== ratios ($logos logos, $(nproc) cores, $duration each, load average = 1-minute load when the row began)"
cat "$results"
echo
echo "== uploads (wrk -t1 -c16, SQLite)"
cat "$uploads"
if [ -n "$million" ]; then
  echo
  echo "== 1,000,000 logos"
  echo "$million"
fi
