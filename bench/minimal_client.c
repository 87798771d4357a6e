/* The smallest HTTPS download worth comparing with: one GET over TLS with
 * the system's OpenSSL, SSL_read of 64 KiB and write of what came, the
 * headers skipped, the end only at the server's close_notify. With -plain
 * it reads a plain TCP connection and keeps nothing (the cost of the socket
 * alone).
 *   minimal_client ADDRESS PORT HOST PATH CAFILE OUT
 *   minimal_client -plain ADDRESS PORT HOST PATH */
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

static int fail(const char *what) {
  fprintf(stderr, "minimal_client: %s\n", what);
  ERR_print_errors_fp(stderr);
  return 1;
}

int main(int argc, char **argv) {
  int plain = argc > 1 && strcmp(argv[1], "-plain") == 0;
  if (argc != (plain ? 6 : 7)) return fail("usage: [-plain] ADDRESS PORT HOST PATH [CAFILE OUT]");
  char **a = argv + plain;
  struct addrinfo *ai, hints = {.ai_socktype = SOCK_STREAM};
  if (getaddrinfo(a[1], a[2], &hints, &ai) != 0) return fail("address");
  int fd = socket(ai->ai_family, SOCK_STREAM, 0);
  if (fd < 0 || connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) return fail("connect");
  char req[1024], buf[65536];
  int n = snprintf(req, sizeof req, "GET %s HTTP/1.1\r\nHost: %s\r\nSESSIONID: bench-session\r\nConnection: close\r\n\r\n", a[4], a[3]);
  long long got = 0;
  if (plain) {
    if (write(fd, req, n) != n) return fail("write");
    for (ssize_t r; (r = read(fd, buf, sizeof buf)) != 0; got += r)
      if (r < 0) return fail("read");
    fprintf(stderr, "read %lld bytes\n", got);
    return 0;
  }
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx || SSL_CTX_load_verify_locations(ctx, a[5], NULL) != 1) return fail("CA file");
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, NULL);
  SSL *ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, a[3]);
  SSL_set1_host(ssl, a[3]);
  if (SSL_connect(ssl) != 1 || SSL_write(ssl, req, n) != n) return fail("TLS");
  int out = open(a[6], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return fail("output file");
  const char *end = "\r\n\r\n";
  int matched = 0; /* of the blank line that ends the headers */
  for (;;) {
    int r = SSL_read(ssl, buf, sizeof buf);
    if (r <= 0) {
      if (SSL_get_error(ssl, r) == SSL_ERROR_ZERO_RETURN) break;
      return fail("read");
    }
    char *p = buf;
    while (matched < 4 && p < buf + r) matched = *p++ == end[matched] ? matched + 1 : (p[-1] == '\r');
    for (ssize_t left = buf + r - p, w; left > 0; left -= w, p += w)
      if ((w = write(out, p, left)) < 0) return fail("write");
  }
  if (close(out) != 0) return fail("close");
  fprintf(stderr, "%s %s\n", SSL_get_version(ssl), SSL_get_cipher_name(ssl));
  return 0;
}
