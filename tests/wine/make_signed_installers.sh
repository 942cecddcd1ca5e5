#!/usr/bin/env bash
# Signs the installers for the delivery test, with keys made for this run only:
#   make_signed_installers.sh OUT SETUP.exe SILENT_SETUP.exe [UPDATE_SETUP.exe]
# OUT/ca.der, ca.pem      a throw-away root; the test puts it in the wine user's root store
# OUT/foreign-ca.pem      another root that no store holds (the test names it in VRNT_UPDATE_CA_FILE)
# OUT/setup_signed.exe    the shipping installer signed by a leaf of ca.pem
# OUT/silent_signed.exe   the silent variant signed by a leaf of ca.pem
# OUT/silent_unsigned.exe the silent variant as built
# OUT/silent_foreign.exe  the silent variant signed by a leaf of foreign-ca.pem
# OUT/silent_other.exe    the silent variant signed by another leaf of ca.pem: trusted, not pinned
# OUT/leaf.sha256         SHA-256 of leaf.pem in DER, 64 hex digits: the signer the tests pin
#                         (VRNT_UPDATE_SIGNER_SHA256), which the other leaves are not
# OUT/update_signed.exe   UPDATE_SETUP.exe (e2e_win's later version) signed by a leaf of ca.pem
# Signing goes through packaging/windows/sign-installer, the release path.
set -euo pipefail

out=$1 setup=$2 silent=$3 update=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sign=$here/../../packaging/windows/sign-installer
rm -rf "$out"
mkdir -p "$out"
cd "$out"

cat > leaf.ext <<'EXT'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT

# make_ca NAME CN; make_leaf NAME CA CN: NAME.key, NAME.pem, and for a leaf NAME.chain.pem.
make_ca() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 30 \
        -subj "/O=VRNT Wallet test/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_leaf() {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/O=VRNT Wallet test/CN=$3" 2>/dev/null
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 -sha256 \
        -extfile leaf.ext -out "$1.pem" 2>/dev/null
    cat "$1.pem" "$2.pem" > "$1.chain.pem"
}

make_ca ca "Test Root"
openssl x509 -in ca.pem -outform DER -out ca.der
make_leaf leaf ca "Test Signer"
make_ca foreign-ca "Foreign Root"
make_leaf foreign foreign-ca "Foreign Signer"
make_leaf other ca "Other Signer"
openssl x509 -in leaf.pem -outform DER | sha256sum | cut -d' ' -f1 > leaf.sha256

"$sign" --test leaf.key leaf.chain.pem "$setup" setup_signed.exe
"$sign" --test leaf.key leaf.chain.pem "$silent" silent_signed.exe
"$sign" --test foreign.key foreign.chain.pem "$silent" silent_foreign.exe
"$sign" --test other.key other.chain.pem "$silent" silent_other.exe
cp "$silent" silent_unsigned.exe
if [ -n "$update" ]; then "$sign" --test leaf.key leaf.chain.pem "$update" update_signed.exe; fi

# What Linux's verifier says about the same files: a broken signing step fails here, by name.
for file in setup_signed.exe silent_signed.exe; do
    osslsigncode verify -CAfile ca.pem -in "$file" >/dev/null ||
        { echo "$file does not verify against ca.pem" >&2; exit 1; }
    osslsigncode verify -CAfile ca.pem -require-leaf-hash "SHA256:$(cat leaf.sha256)" -in "$file" >/dev/null ||
        { echo "$file is not signed by the certificate of leaf.sha256" >&2; exit 1; }
done
osslsigncode verify -CAfile ca.pem -in silent_other.exe >/dev/null ||
    { echo "silent_other.exe does not verify against ca.pem" >&2; exit 1; }
echo "signed installers ready in $out"
