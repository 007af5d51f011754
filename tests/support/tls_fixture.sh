#!/usr/bin/env bash
# The test certificate authority, trusted by the run's own Wine prefix and
# by nothing else: tls_fixture.sh BUILD_DIR
#
# Makes once, with openssl, into BUILD_DIR/fixtures/tls/:
#   ca.pem, ca.der        the test CA (curl takes ca.pem with --cacert)
#   localhost.pem/.key    a server certificate of the CA for DNS:localhost
#   other-host.pem/.key   one of the CA for DNS:other.example only
#   expired.pem/.key      one of the CA for DNS:localhost, valid in 2020
#   unknown-ca.pem/.key   one for DNS:localhost from a CA nobody trusts
#   self-signed.pem/.key  a self-signed one for DNS:localhost
# and then adds ca.der to the LOCAL_MACHINE ROOT store of BUILD_DIR's Wine
# prefix (tests/support/tls_trust_ca.c, run under Wine), replacing an
# earlier test CA. The host's own trust store is never touched.
#
# The CTest fixture "tls_ca" runs this before every test that needs it
# (tests/CMakeLists.txt); tests and benchmarks that serve https name
# https://localhost:PORT, since Wine's SSL policy matches DNS names but
# not an IP address entry.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
dir="$build/fixtures/tls"

make_all() {
  local work
  work=$(mktemp -d "$build/fixtures/tls.XXXXXX")
  cd "$work"
  authority() {
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 7300 -subj "/CN=$2" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout "$1.key" -out "$1.pem" 2>/dev/null
  }
  request() {
    openssl req -new -newkey rsa:2048 -nodes -sha256 -subj "/CN=$2" -keyout "$1.key" -out "$1.csr" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n%s\n%s\n' \
      'extendedKeyUsage=serverAuth' "subjectAltName=DNS:$2" >"$1.ext"
  }
  # signed NAME HOST CA [openssl ca's dates]: a server certificate of CA.
  signed() {
    local name=$1 host=$2 ca=$3
    shift 3
    request "$name" "$host"
    mkdir -p "$ca.db"
    : >"$ca.db/index.txt"
    cat >"$ca.db/ca.cnf" <<EOF
[ca]
default_ca = test
[test]
dir = $work/$ca.db
database = \$dir/index.txt
new_certs_dir = \$dir
serial = \$dir/serial
certificate = $work/$ca.pem
private_key = $work/$ca.key
default_md = sha256
default_days = 7300
policy = anything
unique_subject = no
[anything]
commonName = supplied
EOF
    [ -f "$ca.db/serial" ] || openssl rand -hex 8 >"$ca.db/serial"
    openssl ca -batch -notext -config "$ca.db/ca.cnf" -extfile "$name.ext" -in "$name.csr" -out "$name.pem" "$@" \
      2>/dev/null
  }
  authority ca "Vantoro Test CA"
  authority stranger "Vantoro Unknown Test CA"
  signed localhost localhost ca
  signed other-host other.example ca
  signed expired localhost ca -startdate 20200101000000Z -enddate 20201231000000Z
  signed unknown-ca localhost stranger
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 7300 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost" -addext "extendedKeyUsage=serverAuth" \
    -keyout self-signed.key -out self-signed.pem 2>/dev/null
  openssl x509 -in ca.pem -outform DER -out ca.der
  mkdir -p "$dir"
  cp ca.pem ca.der localhost.* other-host.* expired.* unknown-ca.* self-signed.* "$dir/"
  rm -f "$dir"/*.csr "$dir"/*.ext
  cd "$build"
  rm -rf "$work"
  touch "$dir/made"
}

mkdir -p "$build/fixtures"
# Made once: a new CA would only replace the one the prefix trusts.
(
  flock 9
  [ -f "$dir/made" ] || make_all
) 9>"$build/fixtures/tls.lock"
"$top/scripts/wine-run.sh" "$build" "$build/tests/tls_trust_ca.exe" "Z:$dir/ca.der"
