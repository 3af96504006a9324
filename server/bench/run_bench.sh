#!/usr/bin/env bash
# Load benchmark of mosaicon-server with wrk on a database of 100,000 logos:
# category pages at the first and at the last offset, keyword searches, usage
# notices and uploads; pages again while 64 slow clients hold connections; a
# burst of 1,000 new connections. Prints wrk's own report and a summary.
#   server/bench/run_bench.sh [BUILD_DIR]     (default: build)
# DURATION (10s), CONNECTIONS (16), WRK_THREADS (1), LOGOS (100000) and PORT (18350)
# change the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-16}
wrk_threads=${WRK_THREADS:-1}
logos=${LOGOS:-100000}
port=${PORT:-18350}

server="$build/mosaicon-server"
make_db="$build/server/bench/mosaicon-server-benchdb"
crowd="$build/server/bench/mosaicon-server-crowd"
for f in "$server" "$make_db" "$crowd"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "wrk is missing (scripts/deps installs it)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
crowd_pid=
cleanup() {
  [ -n "$crowd_pid" ] && kill "$crowd_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== building a database of $logos logos"
"$make_db" "$work/bench.db" "$logos" >"$work/made.txt"
head -n1 "$work/made.txt"

# The access log is written as always; only its lines are dropped here.
"$server" --db "$work/bench.db" --port "$port" \
  2> >(grep --line-buffered -v '"GET ' >"$work/server.log") &
server_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 100); do
  curl -s -o /dev/null "$base/down.php?od_poz=0&cat=Party" && break
  sleep 0.1
done

pages=$(curl -s "$base/down.php?od_poz=0&cat=Party" | cut -d'*' -f2)
last_offset=$(( (pages - 1) * 25 ))
echo "== Party has $pages pages; the last starts at offset $last_offset"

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
cat >"$work/uploads.lua" <<'LUA'
local n = 0
local hex = string.rep("0F", 126)
request = function()
  n = n + 1
  local code = string.format("L%06d", 500000 + n)
  return wrk.format("GET", "/add.php?cat=Other&from=bench&name=" .. code .. "&key=bench%20upload&data=" .. hex)
end
LUA

summary="$work/summary.txt"
printf '%-34s %12s %10s %10s %10s\n' "scenario" "requests/s" "p50" "p99" "non-2xx" >"$summary"
run() {
  local label=$1; shift
  echo
  echo "== $label"
  wrk -t"$wrk_threads" -c"$connections" -d"$duration" --latency "$@" | tee "$work/wrk.txt"
  local rps p50 p99 bad
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$work/wrk.txt")
  p50=$(awk '$1 == "50%" {print $2}' "$work/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$work/wrk.txt")
  bad=$(awk '/Non-2xx/ {print $NF}' "$work/wrk.txt")
  printf '%-34s %12s %10s %10s %10s\n' "$label" "$rps" "$p50" "$p99" "${bad:-0}" >>"$summary"
  last_rps=$rps
}

run "category page, first offset" "$base/down.php?od_poz=0&cat=Party"
rate_without=$last_rps
"$crowd" slow 64 "$port" 3600 >"$work/crowd.txt" &
crowd_pid=$!
sleep 2
run "same, 64 slow clients holding on" "$base/down.php?od_poz=0&cat=Party"
rate_with=$last_rps
kill "$crowd_pid"; wait "$crowd_pid" 2>/dev/null || true; crowd_pid=
run "category page, last offset" "$base/down.php?od_poz=$last_offset&cat=Party"
run "keyword search" -s "$work/keywords.lua" "$base"
run "usage notice" -s "$work/used.lua" "$base"
run "upload" -s "$work/uploads.lua" "$base"
# The worst search the server accepts: eight two-letter words, each the start of many index terms.
run "keyword search, 8 short words" "$base/down.php?od_poz=0&cat=None&str=an%20be%20co%20da%20el%20fi%20go%20ha"

echo
echo "== burst of 1000 new connections"
burst=$("$crowd" burst 1000 "$port" || true)
echo "$burst"

echo
echo "== summary ($logos logos, $connections connections, $wrk_threads wrk thread(s), $(nproc) cores, $duration each)"
cat "$summary"
awk -v with="$rate_with" -v without="$rate_without" \
  'BEGIN { printf "page rate with 64 slow clients: %.0f%% of the rate without them\n", 100 * with / without }'
echo "$burst"
