# zlib: the compression library (curl's gzip answers, the embedded catalogues).
name=zlib
version=1.2.13
debian=1:1.2.13.dfsg-1
suite=bookworm
dsc_sha256=3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8
licence=Zlib
homepage=https://zlib.net/
revision=2

# The static library is its library sources compiled and archived in a fixed
# order: the same on every target (Debian's source has no makefile for
# Windows, and configure would only probe for what is set here).
build() {
  local files=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil) f
  local defs=(-D_LARGEFILE64_SOURCE=1)
  [ "$system" = windows ] || defs+=(-DHAVE_UNISTD_H -DHAVE_STDARG_H -DHAVE_HIDDEN)
  for f in "${files[@]}"; do run "$wrap/cc" $cflags "${defs[@]}" -c "$f.c" -o "$f.o"; done
  run "$wrap/ar" rcs libz.a "${files[@]/%/.o}"
  run install -D -m 644 libz.a "$prefix/lib/libz.a"
  run install -D -m 644 -t "$prefix/include" zlib.h zconf.h
}
