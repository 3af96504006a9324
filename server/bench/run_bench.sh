#!/usr/bin/env bash
# Load benchmark of mosaicon-server with wrk on a database of 100,000 logos,
# in three setups: SQLite with one server, PostgreSQL with one server, and
# PostgreSQL with two servers behind HAProxy (server/deploy/haproxy.cfg).
# Scenarios: category pages at the first and at the last offset, keyword
# searches, a search of two common words and one of eight short words, the
# gallery's first, last and keyword pages and a picture, usage notices and
# uploads. Then, on SQLite, pages again while 64 slow clients hold
# connections, and a burst of 1,000 new connections. Prints wrk's own report
# and a summary, with the weight of the gallery's first page and its pictures.
#   server/bench/run_bench.sh [BUILD_DIR]     (default: build)
# SETUPS ("sqlite postgresql postgresql-2"), DURATION (10s), CONNECTIONS (16),
# WRK_THREADS (1), LOGOS (100000) and PORT (18350) change the run. PostgreSQL
# runs in a throwaway cluster of its own (server/tests/with_postgres), with
# fsync on as a real one would have it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
setups=${SETUPS:-sqlite postgresql postgresql-2}
# The ratios against nginx and an earlier build are a run of their own.
[ "$setups" = ratios ] && exec server/bench/ratios.sh "$build"
duration=${DURATION:-10s}
connections=${CONNECTIONS:-16}
wrk_threads=${WRK_THREADS:-1}
logos=${LOGOS:-100000}
port=${PORT:-18350}

if [[ " $setups " == *" postgresql"* && -z "${MOSAICON_TEST_PG_HOST:-}" ]]; then
  exec server/tests/with_postgres "$0" "$@"
fi

server="$build/mosaicon-server"
make_db="$build/server/bench/mosaicon-server-benchdb"
crowd="$build/server/bench/mosaicon-server-crowd"
for f in "$server" "$make_db" "$crowd"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "wrk is missing (scripts/deps installs it)" >&2; exit 1; }
haproxy=$(command -v haproxy || echo /usr/sbin/haproxy)

work=$(mktemp -d)
pids=()
crowd_pid=
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  [ -n "$crowd_pid" ] && kill "$crowd_pid" 2>/dev/null || true
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT

# Serves from $1 on $2; the access log is written as always, only its lines are dropped here.
start_server() {
  "$server" --db "$1" --port "$2" \
    2> >(grep --line-buffered -v '"GET ' >>"$work/server.log") &
  pids+=($!)
}
source server/bench/common.sh
# A search is answered once every logo is loaded; this one finds none.
whole="/down.php?od_poz=0&cat=None&str=loaded"

if [[ " $setups " == *" postgresql"* ]]; then
  pg="postgresql://$MOSAICON_TEST_PG_USER@/bench?host=$MOSAICON_TEST_PG_HOST&port=$MOSAICON_TEST_PG_PORT"
  psql -qX "${pg/\/bench?//postgres?}" -c "ALTER SYSTEM SET fsync = on" -c "SELECT pg_reload_conf()" >/dev/null
  psql -qX "${pg/\/bench?//postgres?}" -c "CREATE DATABASE bench" >/dev/null
fi

summary="$work/summary.txt"
printf '%-14s %-34s %12s %10s %10s %10s\n' "setup" "scenario" "requests/s" "p50" "p99" "non-2xx" >"$summary"
run() {
  local setup=$1 label=$2; shift 2
  echo
  echo "== $setup: $label"
  wrk -t"$wrk_threads" -c"$connections" -d"$duration" --latency "$@" | tee "$work/wrk.txt"
  local rps p50 p99 bad
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk.txt")
  p50=$(awk '$1 == "50%" {print $2}' "$work/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")
  bad=$(awk '/Non-2xx/ {print $NF}' "$work/wrk.txt")
  printf '%-14s %-34s %12s %10s %10s %10s\n' "$setup" "$label" "$rps" "$p50" "$p99" "${bad:-0}" >>"$summary"
  last_rps=$rps
}

upload_base=500000
for setup in $setups; do
  echo
  echo "==== $setup"
  case $setup in
    sqlite) db="$work/bench.db" ;;
    postgresql | postgresql-2) db=$pg ;;
    *) echo "unknown setup $setup" >&2; exit 2 ;;
  esac
  # The two PostgreSQL setups share one database.
  if [ "$setup" = sqlite ] || [ ! -e "$work/made-pg" ]; then
    echo "== building a database of $logos logos"
    start=$(date +%s%N)
    "$make_db" "$db" "$logos" >"$work/made.txt"
    echo "$(head -n1 "$work/made.txt") in $(( ($(date +%s%N) - start) / 1000000 )) ms"
    [ "$setup" = sqlite ] || touch "$work/made-pg"
  fi
  base="http://127.0.0.1:$port"
  if [ "$setup" = postgresql-2 ]; then
    start_server "$db" $((port + 1))
    start_server "$db" $((port + 2))
    wait_for "http://127.0.0.1:$((port + 1))$whole"
    wait_for "http://127.0.0.1:$((port + 2))$whole"
    MOSAICON_FRONT=127.0.0.1:$port MOSAICON_SERVER_1=127.0.0.1:$((port + 1)) \
      MOSAICON_SERVER_2=127.0.0.1:$((port + 2)) "$haproxy" -db -f server/deploy/haproxy.cfg 2>>"$work/haproxy.log" &
    pids+=($!)
  else
    start_server "$db" "$port"
  fi
  wait_for "$base$whole"

  pages=$(curl -s "$base/down.php?od_poz=0&cat=Party" | cut -d'*' -f2)
  last_offset=$(( (pages - 1) * 25 ))
  common=$(curl -s "$base/down.php?od_poz=0&cat=None&str=sun%20moon" | cut -d'*' -f2)
  echo "== Party has $pages pages; the last starts at offset $last_offset; \"sun moon\" finds $common pages"

  # Keyword searches cycle through words of the vocabulary the logos were made from.
  {
    echo 'local words = {'
    sed -n 's/^word \(.*\)$/"\1",/p' "$work/made.txt"
    echo '}'
    echo 'local i = 0'
    echo 'request = function()'
    echo '  i = i % #words + 1'
    echo '  return wrk.format("GET", "/down.php?od_poz=0&cat=None&str=" .. words[i])'
    echo 'end'
  } >"$work/keywords.lua"

  # Notices for logos spread over the whole database.
  cat >"$work/used.lua" <<LUA
local i = 0
request = function()
  i = (i + 7919) % $logos
  return wrk.format("GET", string.format("/used.php?name=L%06d", i))
end
LUA

  # Every upload under a code of its own, above those the database holds.
  cat >"$work/uploads.lua" <<LUA
local n = 0
local hex = string.rep("0F", 126)
request = function()
  n = n + 1
  local code = string.format("L%06d", $upload_base + n)
  return wrk.format("GET", "/add.php?cat=Other&from=bench&name=" .. code .. "&key=bench%20upload&data=" .. hex)
end
LUA
  upload_base=$((upload_base + 150000))

  run "$setup" "category page, first offset" "$base/down.php?od_poz=0&cat=Party"
  run "$setup" "category page, last offset" "$base/down.php?od_poz=$last_offset&cat=Party"
  run "$setup" "keyword search" -s "$work/keywords.lua" "$base"
  run "$setup" "keyword search, two common words" "$base/down.php?od_poz=0&cat=None&str=sun%20moon"
  # The worst search the server accepts: eight two-letter words, each the start of many index terms.
  run "$setup" "keyword search, 8 short words" "$base/down.php?od_poz=0&cat=None&str=an%20be%20co%20da%20el%20fi%20go%20ha"
  # The gallery: the first and the last page of a category, a keyword page, a picture.
  run "$setup" "gallery page, first" "$base/"
  run "$setup" "gallery page, last" "$base/?cat=Party&page=$pages"
  run "$setup" "gallery keyword page" "$base/?q=sun+moon"
  run "$setup" "gallery picture" "$base/logo/L000001.png?scale=4"
  page_bytes=$(curl -s "$base/" | tee "$work/gallery.html" | wc -c)
  for picture in $(grep -o '/logo/[^"]*\.png?scale=4' "$work/gallery.html"); do
    page_bytes=$((page_bytes + $(curl -s "$base$picture" | wc -c)))
  done
  echo "== the gallery's first page with its $(grep -c 'class="card"' "$work/gallery.html") pictures: $page_bytes bytes"
  echo "gallery first page with pictures: $page_bytes bytes" >>"$work/weights.txt"
  run "$setup" "usage notice" -s "$work/used.lua" "$base"
  run "$setup" "upload" -s "$work/uploads.lua" "$base"
  stop_all
done

# Slow clients and a burst of new connections meet the HTTP layer, the same on every storage.
setup=sqlite
[ -e "$work/bench.db" ] || "$make_db" "$work/bench.db" "$logos" >/dev/null
base="http://127.0.0.1:$port"
start_server "$work/bench.db" "$port"
wait_for "$base$whole"
run "$setup" "category page, first offset" "$base/down.php?od_poz=0&cat=Party"
rate_without=$last_rps
"$crowd" slow 64 "$port" 3600 >"$work/crowd.txt" &
crowd_pid=$!
sleep 2
run "$setup" "same, 64 slow clients holding on" "$base/down.php?od_poz=0&cat=Party"
rate_with=$last_rps
kill "$crowd_pid"; wait "$crowd_pid" 2>/dev/null || true; crowd_pid=

echo
echo "== burst of 1000 new connections"
burst=$("$crowd" burst 1000 "$port" || true)
echo "$burst"
stop_all

echo
echo "== summary ($logos logos, $connections connections, $wrk_threads wrk thread(s), $(nproc) cores, $duration each)"
cat "$summary"
cat "$work/weights.txt"
awk -v with="$rate_with" -v without="$rate_without" \
  'BEGIN { printf "page rate with 64 slow clients: %.0f%% of the rate without them\n", 100 * with / without }'
echo "$burst"
