#!/usr/bin/env bash
# A classroom at scale: the server runner and S simulated stations taking a
# 30-question test at one answer per second. Prints the runner's longest
# poll and peak memory and the stations' summary.
# Usage: bench/classroom_load.sh BUILD_DIR STATIONS tcp|dir
set -euo pipefail
build=${1:-build}
stations=${2:-500}
mode=${3:-tcp}
work=$(mktemp -d /tmp/quizora-load.XXXXXX)
root="$work/root"
samples="$(dirname "$0")/../resources/sample-tests"
mkdir -p "$root/big"
# Thirty questions taken from the sample tests, with their media.
cat "$samples"/*/test.tst | head -n 30 > "$root/big/test.tst"
cp "$samples"/*/*.{bmp,jpg,gif,rtf,wav} "$root/big/" 2>/dev/null || true
printf 'Нагрузка\r\n60\r\n' > "$root/big/test.dsc"
args=("$root" big --data "$work" --wait "$stations" --register-seconds 120 --limit 600)
[ "$mode" = tcp ] && args+=(--tcp 0)
"$build/tools/quizrun/quizrun" "${args[@]}" > "$work/server.log" 2>&1 &
server=$!
sim=("$build/tools/quizsim/quizsim" --stations "$stations" --pace 1000 --accuracy 0.7)
if [ "$mode" = tcp ]; then
  port=""
  while [ -z "$port" ]; do
    port=$(sed -n 's/^TCP: порт \([0-9]*\)$/\1/p' "$work/server.log"); sleep 0.1
  done
  sim+=(--tcp "127.0.0.1:$port")
else
  sim+=(--dir "$work/exchange")
fi
"${sim[@]}" > "$work/stations.log" 2>&1 || true
wait $server || true
tail -n 1 "$work/stations.log"
grep -E 'Самый долгий опрос|База результатов' "$work/server.log"
stored=$(grep -c '% (' "$work/alltests" || true)
echo "participants stored: $stored, lost: $((stations - stored))"
echo "logs in $work"
