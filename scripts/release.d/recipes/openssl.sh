# OpenSSL: libcrypto and libssl only (no programs, documentation or tests),
# with what TLS 1.2 and 1.3 clients use and none of the old or rare
# algorithms and protocols. The trust is set by the plugin at run time.
name=openssl
version=3.0.20
debian=3.0.20-1~deb12u2
suite=bookworm
dsc_sha256=a614474a2773c23b10c0d65f4eccbcf93fdac4749afb7c26d76e1b0340154d3d
licence=Apache-2.0
homepage=https://www.openssl.org/
revision=2

build() {
  # RC: the resource compiler is only used for DLLs (Windows), none of which is built.
  run env CC="$wrap/cc" AR="$wrap/ar" RANLIB="$wrap/ranlib" RC=false \
    ./Configure "$openssl_target" no-shared no-module no-dso no-engine no-legacy no-async no-comp \
      no-tests no-ui-console no-ssl3 no-dtls no-srp no-idea no-seed no-camellia \
      no-aria no-sm2 no-sm3 no-sm4 no-whirlpool no-mdc2 no-rc2 no-rc4 no-rc5 no-md4 no-cast no-bf \
      no-gost no-cms no-ts no-ocsp no-srtp no-ct no-cmp no-deprecated \
      no-dsa no-ec2m no-siphash no-siv no-ocb no-scrypt no-rfc3779 no-ssl-trace \
      --prefix="$install_prefix" --libdir=lib --openssldir="$openssl_dir" $cflags
  run make -j"$jobs" build_libs
  run make install_dev DESTDIR="$destdir"
}
