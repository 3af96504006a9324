# Shared by the server's benchmark scripts; sourced, not run.

# Waits up to a minute for a 2xx answer from the URL; ends the script if none comes.
wait_for() {
  for _ in $(seq 600); do
    curl -sf -o /dev/null "$1" && return 0
    sleep 0.1
  done
  echo "no answer from $1" >&2
  exit 1
}

# The 1-minute load average.
load() { cut -d' ' -f1 /proc/loadavg; }
