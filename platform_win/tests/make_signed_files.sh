#!/usr/bin/env bash
# Makes the files the signature tests look at, from a freshly built PE program:
#   unsigned.exe  the program as built
#   signed.exe    signed by a leaf of a throw-away CA (ca.der, which the test may trust)
#   tampered.exe  signed.exe with one byte of its code changed after signing
#   expired.exe   signed by a leaf of the same CA whose validity ended long ago
#   foreign.exe   signed by a self-signed certificate that no store trusts
#   notpe.exe     an HTML error page saved under an installer's name
#   empty.exe     an empty file
# Every key lives only in the output directory and only for this run.
set -euo pipefail

program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"

subject() { echo "/O=VRNT Wallet test/CN=$1"; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "$(subject 'Test Root')" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl x509 -in ca.pem -outform DER -out ca.der

cat > leaf.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT

# A leaf signed by the CA; $2/$3 are the validity dates for the expired one.
make_leaf() {
    local name=$1
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "$(subject "$name")" 2>/dev/null
    if [ $# -eq 3 ]; then
        # openssl 3.0's x509 has no start/end date options; "ca" has.
        mkdir -p ca-db
        : > ca-db/index.txt
        cat > ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = ca-db/index.txt
new_certs_dir = ca-db
serial = ca-db/serial
default_md = sha256
policy = any
copy_extensions = none
[any]
commonName = supplied
organizationName = optional
CNF
        openssl rand -hex 8 > ca-db/serial
        openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in "$name.csr" -out "$name.pem" \
            -startdate "$2" -enddate "$3" -extfile leaf.ext -notext 2>/dev/null
    else
        openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -sha256 \
            -extfile leaf.ext -out "$name.pem" 2>/dev/null
    fi
    cat "$name.pem" ca.pem > "$name.chain.pem"
}

sign() {
    osslsigncode sign -h sha256 -certs "$2" -key "$3" -n "VRNT Wallet test" -in "$program" -out "$1" >/dev/null
}

make_leaf leaf
make_leaf old 20200101000000Z 20200201000000Z
openssl req -x509 -newkey rsa:2048 -nodes -keyout foreign.key -out foreign.pem -days 2 \
    -subj "$(subject 'Nobody')" -addext "extendedKeyUsage=codeSigning" 2>/dev/null

cp "$program" unsigned.exe
sign signed.exe leaf.chain.pem leaf.key
sign expired.exe old.chain.pem old.key
sign foreign.exe foreign.pem foreign.key

# One byte in the middle of the first section (the code), well away from the headers and the
# signature at the end.
cp signed.exe tampered.exe
printf '\x5a' | dd of=tampered.exe bs=1 seek=$((0x1400)) conv=notrunc status=none
cmp -s signed.exe tampered.exe && { echo "tampering changed nothing" >&2; exit 1; }

printf '<html><body>502 Bad Gateway</body></html>\n' > notpe.exe
: > empty.exe
echo "signed files ready in $out"
