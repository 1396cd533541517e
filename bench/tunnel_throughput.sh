#!/usr/bin/env bash
# Throughput of the tunnel engine: one large download through its local proxy, once over
# WireGuard (wireguard-go in a network namespace of ours) and once over SOCKS5 (microsocks in the
# same namespace), with the engine's CPU time. Needs root; touches only its own namespace.
#   bench/tunnel_throughput.sh [build dir] [megabytes]
set -euo pipefail
BUILD=${1:-build}
MB=${2:-200}
ENGINE=$(realpath "$BUILD/bin/zenvio_tunnel")
NS=zwgbench$$
VETH=zwb$$
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  ip netns del "$NS" 2>/dev/null || true
  ip link del "${VETH}h" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

umask 077
wg genkey >"$WORK/s.key"; wg genkey >"$WORK/c.key"
ip netns add "$NS"
ip link add "${VETH}h" type veth peer name "${VETH}n"
ip link set "${VETH}n" netns "$NS"
ip addr add 10.233.0.1/30 dev "${VETH}h"; ip link set "${VETH}h" up
ip -n "$NS" addr add 10.233.0.2/30 dev "${VETH}n"; ip -n "$NS" link set "${VETH}n" up; ip -n "$NS" link set lo up
WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD=1 ip netns exec "$NS" wireguard-go -f zwb0 >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do ip -n "$NS" link show zwb0 >/dev/null 2>&1 && break; sleep 0.1; done
ip netns exec "$NS" wg set zwb0 private-key "$WORK/s.key" listen-port 51820 \
  peer "$(wg pubkey <"$WORK/c.key")" allowed-ips 10.234.0.2/32
ip -n "$NS" addr add 10.234.0.1/24 dev zwb0; ip -n "$NS" link set zwb0 up

# A server that streams N bytes from memory, so the disk is not measured.
cat >"$WORK/server.py" <<'PY'
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
CHUNK = bytes(range(256)) * 1024
class H(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def do_GET(self):
        n = int(self.path.rsplit("=", 1)[1])
        self.send_response(200); self.send_header("Content-Length", str(n)); self.end_headers()
        while n > 0:
            k = min(n, len(CHUNK)); self.wfile.write(CHUNK[:k]); n -= k
ThreadingHTTPServer(("0.0.0.0", 8080), H).serve_forever()
PY
ip netns exec "$NS" python3 "$WORK/server.py" & PIDS+=($!)
ip netns exec "$NS" microsocks -i 10.233.0.2 -p 1080 >/dev/null 2>&1 & PIDS+=($!)
ip netns exec "$NS" timeout 30 bash -c 'until (: >/dev/tcp/127.0.0.1/8080) 2>/dev/null; do sleep 0.1; done'

cat >"$WORK/c.conf" <<CONF
[Interface]
PrivateKey = $(cat "$WORK/c.key")
Address = 10.234.0.2/32
MTU = 1420
[Peer]
PublicKey = $(wg pubkey <"$WORK/s.key")
Endpoint = 10.233.0.2:51820
AllowedIPs = 10.234.0.0/24
CONF

cpu_seconds() { awk '{print ($14 + $15) / 100}' "/proc/$1/stat"; }

measure() { # name, target url, engine args...
  local name=$1 url=$2; shift 2
  local fifo="$WORK/in.$name"; mkfifo "$fifo"
  "$ENGINE" "$@" <"$fifo" >"$WORK/out.$name" 2>/dev/null & local pid=$!
  exec {hold}>"$fifo"
  for _ in $(seq 150); do grep -q READY "$WORK/out.$name" 2>/dev/null && break; sleep 0.1; done
  local port; port=$(sed -n 's/^READY //p' "$WORK/out.$name")
  local before; before=$(cpu_seconds "$pid")
  local result; result=$(curl -sS -o /dev/null -x "http://127.0.0.1:$port" -w '%{size_download} %{time_total}' "$url")
  local after; after=$(cpu_seconds "$pid")
  exec {hold}>&-
  wait "$pid" || true
  awk -v n="$name" -v r="$result" -v c="$(echo "$after - $before" | bc -l)" 'BEGIN {
    split(r, a, " "); mbit = a[1] * 8 / a[2] / 1e6;
    printf "%-10s %6.1f MB in %5.2f s = %7.1f Mbit/s; engine CPU %5.2f s (%.3f CPU-ms per Mbit)\n",
           n, a[1] / 1e6, a[2], mbit, c, c * 1000 / (a[1] * 8 / 1e6) }'
}

BYTES=$((MB * 1000 * 1000))
measure wireguard "http://10.234.0.1:8080/?n=$BYTES" -mode wireguard -wg "$WORK/c.conf"
measure socks5 "http://10.233.0.2:8080/?n=$BYTES" -mode socks5 -upstream 10.233.0.2:1080
