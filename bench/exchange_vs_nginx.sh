#!/bin/sh
# The real server program beside nginx, one request per connection on both
# sides, driven by the same client (quizora_same_client: same threads, same
# buffers, same connection handling), in one run on one machine:
#   LIST  — quizrun --tcp answering "LIST" vs nginx serving a file of the
#           LIST reply's size: requests/s at the given concurrency;
#   FGET  — a 1 MiB picture of the running test vs nginx serving a 1 MiB
#           file: median latency, one request at a time.
#
#   bench/exchange_vs_nginx.sh [build-dir] [seconds] [connections] [fget-count]
set -eu

BUILD=${1:-build}
SECONDS_RUN=${2:-10}
CONNECTIONS=${3:-50}
FGET_COUNT=${4:-200}
CLIENT="$BUILD/bench/quizora_same_client"
LOAD="$BUILD/bench/quizora_exchange_load"
QUIZRUN="$BUILD/tools/quizrun/quizrun"
SAMPLES="$(cd "$(dirname "$0")/.." && pwd)/resources/sample-tests"

for tool in "$CLIENT" "$LOAD" "$QUIZRUN"; do
    if [ ! -x "$tool" ]; then
        echo "build $tool first (ninja -C $BUILD quizora_same_client quizora_exchange_load quizrun)" >&2
        exit 1
    fi
done
if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
    apt-get install -y nginx >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

WORK=$(mktemp -d)
NGINX_PID=""
SERVER_PID=""
cleanup() {
    if [ -n "$NGINX_PID" ]; then kill "$NGINX_PID" 2>/dev/null || true; fi
    if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# quizrun as a teacher starts it: a copy of the sample tests, TCP on a free
# port, registration open for the whole measurement. Its own runtime folder
# keeps other server copies' runs out of its running-test table.
mkdir -p "$WORK/root" "$WORK/data" "$WORK/runtime" "$WORK/www" "$WORK/logs"
chmod 700 "$WORK/runtime"
cp -r "$SAMPLES"/. "$WORK/root/"
XDG_RUNTIME_DIR="$WORK/runtime" "$QUIZRUN" "$WORK/root" 01-arifmetika --data "$WORK/data" \
    --tcp 0 --wait 1000 --register-seconds 3600 >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
QPORT=""
for _ in $(seq 100); do
    QPORT=$(sed -n 's/^TCP: порт \([0-9]*\)$/\1/p' "$WORK/server.log")
    [ -n "$QPORT" ] && break
    sleep 0.1
done
if [ -z "$QPORT" ]; then
    echo "quizrun did not open its port:" >&2
    cat "$WORK/server.log" >&2
    exit 1
fi
SESSION=$(sed -n 's/.*сессия \([0-9]*\),.*/\1/p' "$WORK/server.log")
# A 1 MiB picture of the running test, and the same bytes for nginx.
head -c 1048576 /dev/urandom >"$WORK/www/photo.jpg"
cp "$WORK/www/photo.jpg" "$WORK/data/exchange/photo.jpg.$SESSION"

LIST_BYTES=$("$CLIENT" frame --connect "127.0.0.1:$QPORT" --request LIST --count 1 |
    awk '/^reply_bytes:/ {print $2}')
head -c "$LIST_BYTES" /dev/zero | tr '\0' 'x' >"$WORK/www/list.txt"

# nginx's workers drop root: let them read the files.
chmod 755 "$WORK" "$WORK/www"
chmod 644 "$WORK/www/list.txt" "$WORK/www/photo.jpg"
NPORT=$("$LOAD" free-port)
cat >"$WORK/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $WORK/nginx.pid;
error_log $WORK/logs/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    tcp_nodelay on;
    keepalive_timeout 0;
    client_body_temp_path $WORK/tmp;
    proxy_temp_path $WORK/tmp;
    fastcgi_temp_path $WORK/tmp;
    uwsgi_temp_path $WORK/tmp;
    scgi_temp_path $WORK/tmp;
    server {
        listen 127.0.0.1:$NPORT;
        root $WORK/www;
    }
}
CONF
"$NGINX" -p "$WORK" -c "$WORK/nginx.conf" &
NGINX_PID=$!
for _ in $(seq 50); do
    if "$CLIENT" http --connect "127.0.0.1:$NPORT" --path /list.txt --count 1 >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

value() { awk -v k="$1:" '$1 == k {print $2}'; }

echo "LIST reply: $LIST_BYTES bytes; $CONNECTIONS connections, ${SECONDS_RUN} s each side"
N_LIST=$("$CLIENT" http --connect "127.0.0.1:$NPORT" --path /list.txt \
    --connections "$CONNECTIONS" --seconds "$SECONDS_RUN")
Q_LIST=$("$CLIENT" frame --connect "127.0.0.1:$QPORT" --request LIST \
    --connections "$CONNECTIONS" --seconds "$SECONDS_RUN")
N_FGET=$("$CLIENT" http --connect "127.0.0.1:$NPORT" --path /photo.jpg --count "$FGET_COUNT")
Q_FGET=$("$CLIENT" frame --connect "127.0.0.1:$QPORT" --request "FGETphoto.jpg.$SESSION" \
    --count "$FGET_COUNT")

for out in "$N_LIST" "$Q_LIST" "$N_FGET" "$Q_FGET"; do
    if [ "$(echo "$out" | value failed)" != 0 ]; then
        echo "requests failed:" >&2
        echo "$out" >&2
        exit 1
    fi
done
[ "$(echo "$Q_FGET" | value reply_bytes)" = 1048580 ] || {
    echo "FGET did not bring the picture: $Q_FGET" >&2
    exit 1
}

printf 'LIST  nginx:   %10s requests/s   p50 %s ms   p99 %s ms\n' \
    "$(echo "$N_LIST" | value requests/s)" "$(echo "$N_LIST" | value p50_ms)" \
    "$(echo "$N_LIST" | value p99_ms)"
printf 'LIST  quizrun: %10s requests/s   p50 %s ms   p99 %s ms\n' \
    "$(echo "$Q_LIST" | value requests/s)" "$(echo "$Q_LIST" | value p50_ms)" \
    "$(echo "$Q_LIST" | value p99_ms)"
awk -v a="$(echo "$Q_LIST" | value requests/s)" -v b="$(echo "$N_LIST" | value requests/s)" \
    'BEGIN { printf "LIST  rate quizrun / nginx: %.2f (target at least 1.00)\n", a / b }'
printf 'FGET 1 MiB  nginx:   median %s ms   p99 %s ms\n' \
    "$(echo "$N_FGET" | value p50_ms)" "$(echo "$N_FGET" | value p99_ms)"
printf 'FGET 1 MiB  quizrun: median %s ms   p99 %s ms\n' \
    "$(echo "$Q_FGET" | value p50_ms)" "$(echo "$Q_FGET" | value p99_ms)"
awk -v a="$(echo "$Q_FGET" | value p50_ms)" -v b="$(echo "$N_FGET" | value p50_ms)" \
    'BEGIN { printf "FGET  median quizrun / nginx: %.2f (target at most 3.00)\n", a / b }'
