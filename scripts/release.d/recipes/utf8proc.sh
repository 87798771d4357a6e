# utf8proc: the terminal width of each character for the tables.
name=utf8proc
version=2.8.0
debian=2.8.0-1
suite=bookworm
dsc_sha256=6ce2b0ab12fe7d0c3fd0a40d4eb886ae82bf6ea356e4db1a0a9f76582947625c
licence="MIT AND Unicode-DFS-2016"
homepage=https://juliastrings.github.io/utf8proc/
revision=1

build() {
  cmake_build -DCMAKE_INSTALL_LIBDIR=lib -DUTF8PROC_INSTALL=ON -DUTF8PROC_ENABLE_TESTING=OFF
  [ -f "$prefix/lib/libutf8proc.a" ] || fail "utf8proc: no static library was installed"
}
