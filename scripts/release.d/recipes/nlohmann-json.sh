# nlohmann-json: header-only, the headers of the Debian package that the
# development build uses, checked by version and checksum.
name=nlohmann-json
version=3.11.2
debian=3.11.2-2
suite=bookworm
header_sha256=bbf96a24a8d59ef79467761e2a803537e1476909bb7d6baed23094a1833c088c
licence=MIT
homepage=https://json.nlohmann.me/
revision=1
binary_package=nlohmann-json3-dev

build() {
  local installed
  installed="$(dpkg-query -W -f '${Version}' nlohmann-json3-dev 2>/dev/null || echo none)"
  [ "$installed" = "$debian" ] || fail "nlohmann-json3-dev $debian is needed (installed: $installed)"
  [ "$(sha256_of /usr/include/nlohmann/json.hpp)" = "$header_sha256" ] ||
    fail "/usr/include/nlohmann/json.hpp differs from the pinned one"
  run mkdir -p "$prefix/include"
  run cp -a /usr/include/nlohmann "$prefix/include/"
}
