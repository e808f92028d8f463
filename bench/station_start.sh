#!/usr/bin/env bash
# Station start: from starting the quizcln process to its registration
# window shown, as a pupil sees it (offscreen). The program's packaging
# check hook (QUIZORA_SMOKE_EXIT=1) names each window it shows on stderr;
# the time to the line "window: StartForm" is taken, and the program then
# closes itself. The binary runs as a portable copy in a temporary folder,
# with its quizcln.ini beside it and an exchange folder of its own.
#
#   bench/station_start.sh [BUILD_DIR] [RUNS]      (defaults: build, 20)
# Prints every run in milliseconds, then the median. Target: 300 ms.
set -euo pipefail
build=${1:-build}
runs=${2:-20}
bin="$build/client/ui/quizcln"
[ -x "$bin" ] || { echo "no $bin; build the quizcln target first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/net" "$work/run"
chmod 700 "$work/run"
cp "$bin" "$work/quizcln"
printf '[General]\r\nNetDir=%s/net\r\n' "$work" > "$work/quizcln.ini"

times=()
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    shown=""
    while IFS= read -r line; do
        if [[ -z "$shown" && "$line" == *"window: StartForm"* ]]; then
            shown=$(( ($(date +%s%N) - start) / 1000000 ))
        fi
    done < <(XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen QUIZORA_SMOKE_EXIT=1 \
                 "$work/quizcln" 2>&1 >/dev/null)
    [ -n "$shown" ] || { echo "run $i: the registration window was not shown" >&2; exit 1; }
    times+=("$shown")
    echo "run $i: ${shown} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median: ${median} ms (target 300 ms)"
