#!/usr/bin/env bash
# Downloads 4 and 64 MiB files from the python test server on loopback,
# in clear and over TLS, with bench_http_fetch.exe (the bare client loop
# and the threaded transfer task) and with curl, from the same server and
# files in the same run; best of three each:
#   bench/http_fetch.sh [BUILD_DIR] [WORK_DIR]
# The files are made once in WORK_DIR (default /tmp/vantoro-bench-http);
# the TLS server's certificate is the tests' (tests/support/tls_fixture.sh,
# which also has BUILD_DIR's Wine prefix trust its CA).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=${2:-/tmp/vantoro-bench-http}
mkdir -p "$work"
cd "$work"
for size in 4 64; do
  [ -f "file$size.bin" ] || head -c $((size << 20)) /dev/urandom >"file$size.bin"
done
"$top/tests/support/tls_fixture.sh" "$build" >/dev/null
tls="$build/fixtures/tls"

pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
# serve NAME [TLS ARGS]: starts a server, leaves its port in NAME.port.
serve() {
  local name=$1
  shift
  rm -f "$name.out"
  /usr/bin/python3 -u "$top/tests/support/http_table_server.py" --files "$work" "$@" >"$name.out" 2>"$name.log" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^port ' "$name.out" 2>/dev/null && break
    sleep 0.05
  done
  sed -n 's/^port //p' "$name.out" >"$name.port"
}
serve plain
serve tls --cert "$tls/localhost.pem" --key "$tls/localhost.key"
plain="http://127.0.0.1:$(cat plain.port)/file"
secure="https://localhost:$(cat tls.port)/file"

# curl's best MB/s of three for URL (the whole time, connect included).
curl_rate() {
  local best=0 rate
  for _ in 1 2 3; do
    rate=$(curl -s --cacert "$tls/ca.pem" -o /dev/null -w '%{size_download} %{time_total}' "$1" |
      awk '{ printf "%.1f", $1 / 1e6 / $2 }')
    best=$(awk -v a="$best" -v b="$rate" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "$best"
}

urls=("$plain/file4.bin" "$plain/file64.bin" "$secure/file4.bin" "$secure/file64.bin")
ours=$("$top/scripts/wine-run.sh" "$build" "$build/bench/bench_http_fetch.exe" "${urls[@]}" | tr -d "\r")
echo "$ours"
rate() { grep -F "$1 $2:" <<<"$ours" | sed -n 's/.*: \([0-9.]*\) MB\/s$/\1/p'; }
for url in "${urls[@]}"; do
  size=$(sed -n 's/.*file\([0-9]*\)\.bin$/\1/p' <<<"$url")
  kind=$([[ $url == https* ]] && echo TLS || echo plain)
  peer=$(curl_rate "$url")
  echo "curl $url: $peer MB/s"
  echo "bench-row|HTTP download $size MiB, $kind, client loop|$(rate "$url" loop)|curl|$peer|MB/s|"
  echo "bench-row|HTTP download $size MiB, $kind, threaded task|$(rate "$url" task)|curl|$peer|MB/s|"
done
