#!/usr/bin/env python3
"""Checks the ad-hoc code signature of one half of a universal Mach-O program.

Usage: macho_signature.py FILE ARCH   (ARCH: arm64 or x86_64)

Apple silicon starts a program only when every page hash of its code
directory matches the page, so each hash is computed again here. Exits 0 and
prints how many pages were checked; exits 1 with the reason otherwise. (No
tool of Apple's runs on Linux; this reads the documented structures.)
"""
import hashlib
import struct
import sys

CPU = {"arm64": 0x0100000C, "x86_64": 0x01000007}
LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CS_ADHOC = 0x2
HASHES = {1: hashlib.sha1, 2: hashlib.sha256}


def fail(message):
    print(f"macho_signature: {message}", file=sys.stderr)
    sys.exit(1)


def slice_of(data, arch):
    magic, count = struct.unpack_from(">II", data, 0)
    if magic != 0xCAFEBABE:
        fail("not a universal program")
    for i in range(count):
        cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
        if cputype == CPU[arch]:
            return data[offset:offset + size]
    fail(f"no {arch} half")


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CPU:
        fail("usage: macho_signature.py FILE arm64|x86_64")
    with open(sys.argv[1], "rb") as f:
        macho = slice_of(f.read(), sys.argv[2])
    magic, _, _, _, ncmds, _, _, _ = struct.unpack_from("<IiiIIIII", macho, 0)
    if magic != 0xFEEDFACF:
        fail("the half is not a 64-bit Mach-O program")
    at, signature = 32, None
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", macho, at)
        if cmd == LC_CODE_SIGNATURE:
            signature = struct.unpack_from("<II", macho, at + 8)
        at += size
    if signature is None:
        fail("no code signature")
    sig_off, sig_size = signature
    blob = macho[sig_off:sig_off + sig_size]
    magic, _, count = struct.unpack_from(">III", blob, 0)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        fail("the signature is not an embedded signature")
    for i in range(count):
        _, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        if struct.unpack_from(">I", blob, offset)[0] != CSMAGIC_CODEDIRECTORY:
            continue
        (_, _, _, flags, hash_offset, _, _, n_code, code_limit, hash_size, hash_type, _,
         page_log2) = struct.unpack_from(">IIIIIIIIIBBBB", blob, offset)
        if not flags & CS_ADHOC:
            fail("the signature is not ad-hoc")
        if hash_type not in HASHES or code_limit != sig_off:
            fail(f"unexpected code directory (hash type {hash_type}, limit {code_limit})")
        page = 1 << page_log2
        for slot in range(n_code):
            start = slot * page
            want = blob[offset + hash_offset + slot * hash_size:offset + hash_offset + (slot + 1) * hash_size]
            got = HASHES[hash_type](macho[start:min(start + page, code_limit)]).digest()[:hash_size]
            if got != want:
                fail(f"page {slot} does not match its hash")
        print(f"{sys.argv[2]}: ad-hoc signature, {n_code} page hashes verified")
        return
    fail("no code directory")


main()
