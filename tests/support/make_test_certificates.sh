#!/bin/sh
# Makes a test certificate authority and a server certificate signed by it,
# both valid for two days: FOLDER/ca.pem (and ca.key), FOLDER/server.pem and
# FOLDER/server.key. SUBJECT_ALT_NAMES names the server, for example
# "IP:127.0.0.1,DNS:localhost".
#
# Usage: make_test_certificates.sh FOLDER SUBJECT_ALT_NAMES
set -eu
folder=$1
names=$2
mkdir -p "$folder"
cd "$folder"
openssl=/usr/bin/openssl
curve="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
# shellcheck disable=SC2086
"$openssl" req -x509 $curve -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Quillmoor Test Authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
# shellcheck disable=SC2086
"$openssl" req $curve -keyout server.key -out server.csr -subj "/CN=Quillmoor test server"
printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' \
    "$names" >server.ext
"$openssl" x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem \
    -days 2 -extfile server.ext
