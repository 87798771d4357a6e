# curl: HTTP and HTTPS through OpenSSL, proxies, gzip answers (zlib); no
# HTTP/2, IDN, PSL, SSH, LDAP, GSSAPI, NTLM, Alt-Svc or HSTS, no programs and
# no certificate bundle of its own (the plugin gives the trust at run time).
name=curl
version=7.88.1
debian=7.88.1-10+deb12u15
suite=bookworm
dsc_sha256=2744f12e3aef161c0361743fa1b318296b122e566e47f381e4a63320fbcc23f4
licence=curl
homepage=https://curl.se/
revision=2

# The flags of one platform are unused on the others (macOS's frameworks,
# Windows' own TLS, IDN and SSPI). On macOS, curl 7.88 asks
# SystemConfiguration for the proxy settings before each name lookup only so
# that IPv4 literals get NAT64 addresses on IPv6-only networks; the cross
# compiler has no Apple frameworks, so that call is taken out (the one line
# that enables it, which applies only to Apple systems, is removed, and the
# build fails if it is not found). The framework names are only recorded for
# curl's own programs and package files, neither of which is built or used.
build() {
  grep -q '^#    define CURL_OSX_CALL_COPYPROXIES 1$' lib/curl_setup.h ||
    fail "curl: lib/curl_setup.h no longer has the line that enables the SystemConfiguration call"
  sed -i '/^#    define CURL_OSX_CALL_COPYPROXIES 1$/d' lib/curl_setup.h
  cmake_build -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DUSE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_GSSAPI=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF \
    -DENABLE_THREADED_RESOLVER=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_NTLM=ON \
    -DCURL_DISABLE_HSTS=ON -DENABLE_UNIX_SOCKETS=OFF -DPICKY_COMPILER=OFF \
    -DCURL_USE_SCHANNEL=OFF -DCURL_USE_SECTRANSP=OFF -DUSE_WIN32_IDN=OFF -DCURL_WINDOWS_SSPI=OFF \
    -DSYSTEMCONFIGURATION_FRAMEWORK=unused -DCOREFOUNDATION_FRAMEWORK=unused
  [ -f "$prefix/lib/libcurl.a" ] || fail "curl: no libcurl.a was installed for $target"
}
