#!/bin/sh
# Connection-per-request capacity of the exchange listener beside nginx
# serving a file of the same size as the "LIST" reply, one request per
# connection on both sides, same duration, same concurrency, same machine.
#
#   bench/exchange_vs_nginx.sh [build-dir] [seconds] [connections]
set -eu

BUILD=${1:-build}
SECONDS_RUN=${2:-10}
CONNECTIONS=${3:-64}
LOAD="$BUILD/bench/quizora_exchange_load"

if [ ! -x "$LOAD" ]; then
    echo "build $LOAD first (ninja -C $BUILD quizora_exchange_load)" >&2
    exit 1
fi
if ! command -v nginx >/dev/null 2>&1 || ! command -v wrk >/dev/null 2>&1; then
    apt-get install -y nginx wrk >/dev/null
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)

WORK=$(mktemp -d)
NGINX_PID=""
cleanup() {
    if [ -n "$NGINX_PID" ]; then kill "$NGINX_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

mkdir -p "$WORK/www" "$WORK/logs"
"$LOAD" table >"$WORK/www/list.txt"
# nginx's workers drop root: let them read the file.
chmod 755 "$WORK" "$WORK/www"
chmod 644 "$WORK/www/list.txt"
PORT=$("$LOAD" free-port)
cat >"$WORK/nginx.conf" <<EOF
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
        listen 127.0.0.1:$PORT;
        root $WORK/www;
    }
}
EOF
"$NGINX" -p "$WORK" -c "$WORK/nginx.conf" &
NGINX_PID=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do
    if wrk -t1 -c1 -d1s "http://127.0.0.1:$PORT/list.txt" >/dev/null 2>&1; then break; fi
    sleep 0.2
done

echo "LIST reply: $(wc -c <"$WORK/www/list.txt") bytes; $CONNECTIONS connections, ${SECONDS_RUN} s each"
WRK_OUT=$(wrk -t2 -c"$CONNECTIONS" -d"${SECONDS_RUN}s" -H "Connection: close" \
    "http://127.0.0.1:$PORT/list.txt")
echo "$WRK_OUT"
if echo "$WRK_OUT" | grep -q "Non-2xx"; then
    echo "nginx answered with errors; see $WORK/logs/error.log" >&2
    cat "$WORK/logs/error.log" >&2
    exit 1
fi
NGINX_RPS=$(echo "$WRK_OUT" | awk '/Requests\/sec:/ {print $2}')
kill "$NGINX_PID"
wait "$NGINX_PID" 2>/dev/null || true
NGINX_PID=""

OURS_OUT=$("$LOAD" saturate --connections "$CONNECTIONS" --seconds "$SECONDS_RUN" --threads 2)
echo "$OURS_OUT"
OURS_RPS=$(echo "$OURS_OUT" | awk '/^requests\/s:/ {print $2}')

echo "nginx (2 workers, Connection: close): $NGINX_RPS requests/s"
echo "exchange listener (LIST):              $OURS_RPS requests/s"
awk -v a="$OURS_RPS" -v b="$NGINX_RPS" 'BEGIN { printf "ratio: %.2f (target at least 0.80)\n", a / b }'
