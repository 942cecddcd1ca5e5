#!/usr/bin/python3
"""Prints the known-answer VRNT addresses of tst_wallet_service.cpp.

Computed from the wallet's derivation rule with hashlib alone (not with the code under test): seed =
PBKDF2-HMAC-SHA512(mnemonic, "mnemonic", 2048, 64); address i = "T" + the first 33 hex digits of
seed[4*i:].
"""
import hashlib

MNEMONICS = [
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
    "legal winner thank year wave sausage worth useful legal winner thank yellow",
    "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic",
    "scheme spot photo card baby mountain device kick cradle pact join borrow",
]


def address(mnemonic: str, index: int) -> str:
    seed = hashlib.pbkdf2_hmac("sha512", mnemonic.encode(), b"mnemonic", 2048, 64)
    digits = seed[4 * index:].hex()
    assert len(digits) >= 33
    return "T" + digits[:33]


for m in MNEMONICS:
    for i in (0, 1, 11):
        print(f'    QTest::newRow("{m.split()[0]}-{m.split()[-1]} #{i}") << QStringLiteral("{m}") << {i} << QStringLiteral("{address(m, i)}");')
print("// all twelve addresses of the first mnemonic")
for i in range(12):
    print(f'        QStringLiteral("{address(MNEMONICS[0], i)}"),')
