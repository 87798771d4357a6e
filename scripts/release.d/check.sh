#!/usr/bin/env bash
# The release checks (scripts/release --check): each built binary runs where
# it can run, as the check column of its row in scripts/release.d/targets
# says. suite (linux64): the whole end-to-end suite, and a smoke set inside an
# old Debian root (bullseye, no libcurl); qemu (linux-arm64): the smoke set
# under qemu-<arch>; wine (win64): the smoke set under wine, with the Windows
# cases; inspect (osx): inspected (no Mac here). A check that cannot run
# fails.
#
#   scripts/release.d/check.sh --prepare       what the checks need, made once:
#       packages, the old root, the wine prefix, the test programs
#   scripts/release.d/check.sh TARGET FILE     one binary (TARGET: a row of
#       the targets table, or a join group such as osx); scripts/release
#       starts each as soon as its target is built, while the others build
#   scripts/release.d/check.sh --dist DIST     the checksums and documents
#
# The end-to-end tests use the test programs of the development build
# (build-test/, made by scripts/test; built by --prepare when missing) and
# the version and administrator token that the release build's CMake
# recorded (build-release/<target>/testbed.env).
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd)"
mode="${1:?usage: check.sh --prepare | TARGET FILE | --dist DIST}"
file="${2:+$(readlink -f "$2")}"
cache="${CFOB_RELEASE_CACHE:-$HOME/.cache/cf-ob-release}"
work="$root/build-release/check"
mkdir -p "$work"

ob_name="release check"
times="$root/build-release/times.txt"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"

# What the checks need, made once and kept beside the release cache.
old_root="$cache/bullseye-root"
export WINEPREFIX="$cache/wine64" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
prepare() {
  # One preparation at a time; a later one finds everything made.
  exec 7>"$cache/.check-prepare.lock"
  flock 7
  "$root/scripts/deps" debootstrap qemu-user wine64 python3 file llvm-16
  if [ ! -f "$old_root/.complete" ]; then
    [ "$(id -u)" -eq 0 ] || fail "the old root needs root (debootstrap, chroot)"
    local mirror
    mirror="$(apt-get indextargets --format '$(REPO_URI)' 2>/dev/null | grep -v security | sort -u | head -n1)"
    [ -n "$mirror" ] || fail "no Debian archive in the apt configuration for debootstrap"
    rm -rf "$old_root"
    timed "old root (debootstrap)" debootstrap --variant=minbase bullseye "$old_root" "$mirror" \
      </dev/null >"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
    touch "$old_root/.complete"
  fi
  if [ ! -f "$WINEPREFIX/.complete" ]; then
    [ -x /usr/lib/wine/wine64 ] || fail "wine64 is not installed; the win64 binary cannot be tested"
    timed "wine prefix" /usr/lib/wine/wine64 wineboot --init </dev/null >"$work/wineboot.log" 2>&1 ||
      { tail -n 30 "$work/wineboot.log" >&2; fail "wine64 does not start (WINEPREFIX=$WINEPREFIX)"; }
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    touch "$WINEPREFIX/.complete"
  fi
  if [ ! -x "$root/build-test/request_driver" ]; then
    say "building the test programs into build-test/"
    "$root/scripts/deps"
    configure_build test >/dev/null
    cmake --build "$root/build-test" -j2 --target request_driver </dev/null >/dev/null
  fi
  flock -u 7
}

case "$mode" in
  --prepare) prepare; exit 0 ;;
  --dist)
    dist="$file"
    (cd "$dist" && sha1sum --quiet -c SHA1SUMS && sha256sum --quiet -c SHA256SUMS) || fail "$dist: checksums differ"
    python3 -m json.tool "$dist/list" >/dev/null || fail "$dist/list is not JSON"
    python3 -m json.tool "$dist/cf-ob.spdx.json" >/dev/null || fail "$dist/cf-ob.spdx.json is not JSON"
    version="$(cat "$root"/build-release/*/version.txt | sort -u)"
    [ "$(basename "$dist")" = "$version" ] || fail "$dist is not version $version"
    exit 0 ;;
esac

# The rows of the target (one, or the halves of a join group): their check
# and triples; the build's facts come from the last row's build folder.
kind="" rows=() triples=()
while read -r t tr _ _ _ _ ck jn _; do
  [[ -z "$t" || "$t" == \#* ]] && continue
  [ "$t" = "$mode" ] || [ "$jn" = "$mode" ] || continue
  [ -z "$kind" ] || [ "$kind" = "$ck" ] || fail "$mode: its rows name different checks ($kind, $ck)"
  kind="$ck" rows+=("$t") triples+=("$tr")
done <"$root/scripts/release.d/targets"
[ -n "$kind" ] || fail "no target '$mode' in scripts/release.d/targets"

prepare
[ -f "$file" ] || fail "$mode: no file $file"
name="$(basename "$file")"

# The build's facts (version, token) for the end-to-end tests.
build_dir="$root/build-release/${rows[-1]}"
set -a
# shellcheck disable=SC1091
source "$build_dir/testbed.env"
set +a

e2e() {  # plugin (a program or a wrapper script), go test arguments...
  local plugin="$1"
  shift
  (cd "$root/testbed" && CFOB_PLUGIN="$plugin" CFOB_TOOLS_DIR="$root/build-test" \
     GOFLAGS=-mod=mod GOPROXY=off go test -count=1 -timeout 1200s "$@" </dev/null)
}
# Certificate rejection is checked by the binary under test (its own OpenSSL).
smoke='^(TestHelpPages|TestMetadataRecord|TestLoginCheckAsksTheHostInOrder|TestSessionList|TestDownload|TestProxyTrustAndUnreachableService|TestUntrustedServiceCertificate)$'

check_suite() {
  say "the end-to-end suite against $file"
  timed "check $mode suite" e2e "$file" ./...

  say "$name in a bullseye root without libcurl"
  [ "$(id -u)" -eq 0 ] || fail "the old-root run needs root (chroot)"
  if chroot "$old_root" sh -c 'ls /usr/lib/*/libcurl.so* /lib/*/libcurl.so*' >/dev/null 2>&1; then
    fail "the old root has a libcurl"
  fi
  install -m 755 "$file" "$old_root/cf-ob"
  # Started without the host, it explains how to install it (and exits 1).
  local out
  out="$(chroot "$old_root" /cf-ob </dev/null 2>&1 || true)"
  grep -q 'cf install-plugin' <<<"$out" || fail "$name does not start in the old root: $out"
  # The test bed's files (certificates, downloads) live under the temporary folder.
  local tmp_dir="${TMPDIR:-/tmp}"
  mkdir -p "$old_root$tmp_dir"
  mountpoint -q "$old_root$tmp_dir" || mount --bind "$tmp_dir" "$old_root$tmp_dir"
  trap 'umount "'"$old_root$tmp_dir"'" 2>/dev/null || true' EXIT
  local wrapper="$work/in-old-root"
  printf '#!/bin/sh\nexec chroot "%s" /bin/sh -c '"'"'cd "$0" && exec /cf-ob "$@"'"'"' "$PWD" "$@"\n' "$old_root" >"$wrapper"
  chmod +x "$wrapper"
  timed "check $mode old root" e2e "$wrapper" ./e2e -run "$smoke"
  umount "$old_root$tmp_dir"
  trap - EXIT
}

# The emulator of the triple's processor runs nothing else, so the program
# it starts is one for that processor.
check_qemu() {
  local qemu="qemu-${triples[0]%%-*}"
  say "$name under $qemu"
  file -b "$file" | grep -q 'ELF.*statically linked' || fail "$name is not a static program: $(file -b "$file")"
  command -v "$qemu" >/dev/null || fail "$qemu is not installed"
  local wrapper="$work/under-qemu-$mode"
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$qemu" "$file" >"$wrapper"
  chmod +x "$wrapper"
  timed "check $mode (qemu)" e2e "$wrapper" ./e2e -run "$smoke"
}

# Windows: cf-ob-win64.exe under Debian's wine (64-bit) runs the same smoke
# set, the test CA given through SSL_CERT_FILE as on Linux, plus the plugin's
# own refusal of an untrusted certificate (the binary verifies with OpenSSL,
# not with wine's TLS, which would accept it) and a download continued onto a
# file beyond 2 GiB (Windows' C runtime has 32-bit sizes unless asked for
# 64-bit ones). The download cases include a file whose name is not ASCII
# (the program's manifest makes UTF-8 its code page). The wine prefix is made
# once, beside the release cache. The wineserver and wine's services are
# started first, detached from any test's output, and kept for the whole set:
# one started by a plugin run would hold that run's output pipes open.
check_wine() {
  say "$name under wine64"
  local wine=/usr/lib/wine/wine64
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver does not start (WINEPREFIX=$WINEPREFIX)"
  trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 || fail "wine64 does not start (WINEPREFIX=$WINEPREFIX)"
  local wrapper="$work/under-wine"
  # Wine turns the Unix arguments and environment into Windows' by the Unix
  # character set: UTF-8, as on the machines whose users run the plugin.
  printf '#!/bin/sh\nLC_CTYPE=C.UTF-8 WINEPREFIX="%s" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec "%s" "%s" "$@"\n' \
    "$WINEPREFIX" "$wine" "$file" >"$wrapper"
  chmod +x "$wrapper"
  local out
  out="$("$wrapper" </dev/null 2>&1 || true)"
  grep -q 'cf install-plugin' <<<"$out" || fail "$name does not start under wine: $out"
  timed "check $mode (wine)" e2e "$wrapper" ./e2e -run "${smoke%)\$}|TestDownloadContinuesFileBeyond2GiB)\$"
  # OpenSSL's configuration folder in the Windows build lies on the current
  # drive (wine maps the Linux root there), where any Windows user may create
  # it: a configuration planted there that no handshake survives must not be
  # read, while one that OPENSSL_CONF names is.
  local planted=/cf-ob-no-openssldir
  mkdir -p "$planted"
  trap 'rm -rf "'"$planted"'"; /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
  printf '%s\n' 'openssl_conf = planted' '[planted]' 'ssl_conf = planted_ssl' '[planted_ssl]' \
    'system_default = planted_tls' '[planted_tls]' 'Groups = ffdhe8192' 'SignatureAlgorithms = ed448' >"$planted/openssl.cnf"
  e2e "$wrapper" ./e2e -run '^TestSessionList$'
  local named="$work/under-wine-named-conf"
  printf '#!/bin/sh\nOPENSSL_CONF=%s exec "%s" "$@"\n' "$planted/openssl.cnf" "$wrapper" >"$named"
  chmod +x "$named"
  if out="$(e2e "$named" ./e2e -run '^TestSessionList$' 2>&1)"; then
    fail "$name ignored the configuration OPENSSL_CONF names"
  fi
  grep -q 'handshake failure' <<<"$out" ||
    { say "$name failed otherwise with OPENSSL_CONF set:"; tail -n 20 <<<"$out" >&2; exit 1; }
  rm -rf "$planted"
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  trap - EXIT
}

# macOS: no Mac and no emulator here, so cf-ob-osx is inspected, not run: one
# universal file with both halves, each needing nothing but the system
# library (a framework would be missing from the cross build and fail at load
# time on a Mac), and the arm64 half's ad-hoc signature matching its bytes
# (Apple silicon refuses to start a program whose signature does not).
# The halves are the group's rows, each named by its triple's processor in
# Apple's words (aarch64 is arm64).
check_inspect() {
  say "$name (built and inspected; not run: no macOS here)"
  local info libs want=() have tr arch
  for tr in "${triples[@]}"; do
    arch="${tr%%-*}"
    want+=("${arch/aarch64/arm64}")
  done
  info="$(llvm-lipo-16 -info "$file")"
  have="$(sed -n 's/.* are: //p; s/.*is architecture: //p' <<<"$info" | tr ' ' '\n' | grep . | sort | tr '\n' ' ')"
  [ "$have" = "$(printf '%s\n' "${want[@]}" | sort | tr '\n' ' ')" ] ||
    fail "$name does not hold exactly the halves ${want[*]}: $info"
  libs="$(llvm-objdump-16 --macho --dylibs-used --arch=all "$file" | grep -v ':$' | awk '{print $1}' | sort -u)"
  [ "$libs" = "/usr/lib/libSystem.B.dylib" ] || fail "$name needs more than the system library: $libs"
  if [[ " ${want[*]} " == *" arm64 "* ]]; then
    python3 "$root/scripts/release.d/macho_signature.py" "$file" arm64 >&2 ||
      fail "the arm64 half of $name has no valid ad-hoc signature"
  fi
}

declare -F "check_$kind" >/dev/null || fail "$mode: no check of kind '$kind' (suite, qemu, wine, inspect)"
"check_$kind"
say "$mode: passed"
