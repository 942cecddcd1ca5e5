#!/usr/bin/python3
"""Prints the BIP39 rows of tst_bip39.cpp from an independent implementation.

The entropies are the English vectors published with BIP-0039 (passphrase "TREZOR"); the
mnemonics and seeds come from python3-mnemonic (Debian), the reference implementation's package,
not from the code under test. Run with /usr/bin/python3 (it sees Debian's python3-* packages).
"""
from mnemonic import Mnemonic

ENTROPIES = [
    "00000000000000000000000000000000",
    "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
    "80808080808080808080808080808080",
    "ffffffffffffffffffffffffffffffff",
    "000000000000000000000000000000000000000000000000",
    "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
    "808080808080808080808080808080808080808080808080",
    "ffffffffffffffffffffffffffffffffffffffffffffffff",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
    "8080808080808080808080808080808080808080808080808080808080808080",
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
    "9e885d952ad362caeb4efe34a8e91bd2",
    "6610b25967cdcca9d59875f5cb50b0ea75433311869e930b",
    "68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c",
    "c0ba5a8e914111210f2bd131f3d5e08d",
    "6d9be1ee6ebd27a258115aad99b7317b9c8d28b6d76431c3",
    "9f6a2878b2520799a44ef18bc7df394e7061a224d2c33cd015b157d746869863",
    "23db8160a31d3e97dca3688e6d5b96ac",
    "8197a4a47f0425faeaa69deebc05ca29c0a5b5cc76ceacc0",
    "066dca1a2bb7e8a1db2832148ce9933eea0f3ac9548d793112d9a95c9407efad",
    "f30f8c1da665478f49b001d94c5fc452",
    "c10ec20dc3cd9f652c7fac2f1230f7a3c828389a14392f05",
    "f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f",
]

m = Mnemonic("english")
print("// entropy, mnemonic, seed with passphrase \"TREZOR\"")
for e in ENTROPIES:
    words = m.to_mnemonic(bytes.fromhex(e))
    seed = Mnemonic.to_seed(words, "TREZOR").hex()
    print(f'    {{"{e}",\n     "{words}",\n     "{seed}"}},')
print("// mnemonic, seed with the empty passphrase")
for e in ENTROPIES[:1] + ENTROPIES[12:15]:
    words = m.to_mnemonic(bytes.fromhex(e))
    print(f'    {{"{words}",\n     "{Mnemonic.to_seed(words, "").hex()}"}},')
