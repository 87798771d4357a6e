#!/usr/bin/env python3
"""The release's two JSON documents, written by a JSON writer.

  documents.py list --version V --created T --base-url U [--binary PLATFORM FILE SHA1]...
      the plugin repository document: one binary per cf platform
  documents.py spdx --version V --created T --base-url U --zig VERSION PACKAGE SHA256
                    [--file FILE SHA256]... [--recipe FIELDS...]...
      the bill of materials (SPDX 2.3): each binary (in the order given) and
      what is linked into it

The layout (members on their own lines, small objects on one line) is the one
the plugin repository and the scanners have always been given. Written to
standard output.
"""
import argparse
import json
import sys


def one_line(value):
    return json.dumps(value, ensure_ascii=False)


def spdx_id(file):
    return "SPDXRef-" + file.replace(".", "-").replace("_", "-")


def write_list(a, out):
    binaries = [
        {"platform": platform, "url": f"{a.base_url}/{a.version}/{file}", "checksum": sha1}
        for platform, file, sha1 in a.binary
    ]
    plugin = [
        ("name", "ob"),
        ("description", "Works with the Orbalog audit-event service of the Corvane cloud"),
        ("version", a.version),
        ("created", a.created),
        ("updated", a.created),
        ("company", "Corvane"),
        ("authors", [{"name": "The cf-ob developers", "homepage": a.base_url, "contact": a.base_url}]),
        ("homepage", a.base_url),
    ]
    out.write('{\n  "plugins": [\n    {\n')
    for key, value in plugin:
        out.write(f"      {one_line(key)}: {one_line(value)},\n")
    out.write('      "binaries": [\n')
    out.write(",\n".join("        " + one_line(b) for b in binaries) + "\n")
    out.write("      ]\n    }\n  ]\n}\n")


# The fields of --recipe, in order.
RECIPE_FIELDS = ["name", "version", "homepage", "origin", "sha256", "licence", "package", "debian"]


def write_spdx(a, out):
    files = a.file  # in the order given
    recipes = [dict(zip(RECIPE_FIELDS, r)) for r in a.recipe]
    zig_version, zig_package, zig_sha256 = a.zig
    packages = []
    for file, sha256 in files:
        packages.append({
            "SPDXID": spdx_id(file), "name": file, "versionInfo": a.version,
            "downloadLocation": f"{a.base_url}/{a.version}/{file}",
            "checksums": [{"algorithm": "SHA256", "checksumValue": sha256}],
            "licenseConcluded": "NOASSERTION", "licenseDeclared": "NOASSERTION", "copyrightText": "NOASSERTION",
        })
    for r in recipes:
        debian = r["debian"].replace(":", "%3A", 1).replace("+", "%2B").replace("~", "%7E")
        packages.append({
            "SPDXID": "SPDXRef-" + r["name"], "name": r["name"], "versionInfo": r["version"],
            "downloadLocation": "NOASSERTION", "homepage": r["homepage"], "sourceInfo": r["origin"],
            "checksums": [{"algorithm": "SHA256", "checksumValue": r["sha256"]}],
            "licenseConcluded": r["licence"], "licenseDeclared": r["licence"], "copyrightText": "NOASSERTION",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": f"pkg:deb/debian/{r['package']}@{debian}?distro=debian-12"}],
        })
    packages.append({
        "SPDXID": "SPDXRef-zig", "name": "zig", "versionInfo": zig_version,
        "downloadLocation": f"https://registry.npmjs.org/{zig_package}/-/zig-linux-x64-{zig_version}.tgz",
        "checksums": [{"algorithm": "SHA256", "checksumValue": zig_sha256}],
        "comment": "the compiler; its C and C++ runtime is linked in: libc++ and libc++abi (Apache-2.0 WITH "
                   "LLVM-exception), compiler-rt, musl (MIT) on Linux, mingw-w64 on Windows",
        "licenseConcluded": "NOASSERTION", "licenseDeclared": "MIT AND Apache-2.0 WITH LLVM-exception",
        "copyrightText": "NOASSERTION",
    })
    relationships = []
    for file, _ in files:
        relationships.append({"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                              "relatedSpdxElement": spdx_id(file)})
        for r in recipes:
            relationships.append({"spdxElementId": spdx_id(file), "relationshipType": "STATIC_LINK",
                                  "relatedSpdxElement": "SPDXRef-" + r["name"]})
        relationships.append({"spdxElementId": "SPDXRef-zig", "relationshipType": "BUILD_TOOL_OF",
                              "relatedSpdxElement": spdx_id(file)})
    head = [
        ("spdxVersion", "SPDX-2.3"),
        ("dataLicense", "CC0-1.0"),
        ("SPDXID", "SPDXRef-DOCUMENT"),
        ("name", f"cf-ob {a.version}"),
        ("documentNamespace", f"{a.base_url}/{a.version}/cf-ob.spdx.json"),
        ("creationInfo", {"created": a.created, "creators": ["Tool: scripts/release"]}),
    ]
    out.write("{\n")
    for key, value in head:
        out.write(f"  {one_line(key)}: {one_line(value)},\n")
    out.write('  "packages": [\n')
    out.write(",\n".join("    " + one_line(p) for p in packages) + "\n")
    out.write('  ],\n  "relationships": [\n')
    out.write(",\n".join("    " + one_line(r) for r in relationships) + "\n")
    out.write("  ]\n}\n")


def main():
    parser = argparse.ArgumentParser(description="The release's JSON documents.")
    parser.add_argument("document", choices=["list", "spdx"])
    parser.add_argument("--version", required=True)
    parser.add_argument("--created", required=True)
    parser.add_argument("--base-url", required=True)
    parser.add_argument("--binary", nargs=3, action="append", default=[], metavar=("PLATFORM", "FILE", "SHA1"))
    parser.add_argument("--file", nargs=2, action="append", default=[], metavar=("FILE", "SHA256"))
    parser.add_argument("--recipe", nargs=len(RECIPE_FIELDS), action="append", default=[],
                        metavar=tuple(f.upper() for f in RECIPE_FIELDS))
    parser.add_argument("--zig", nargs=3, metavar=("VERSION", "PACKAGE", "SHA256"))
    a = parser.parse_args()
    if a.document == "spdx" and a.zig is None:
        parser.error("spdx needs --zig")
    out = sys.stdout
    (write_list if a.document == "list" else write_spdx)(a, out)


if __name__ == "__main__":
    main()
