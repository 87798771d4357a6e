// Replaces shell/host_socket.cpp in the fuzz build (see host_stand_in.h).
#include "fuzz/host_stand_in.h"

#include <algorithm>
#include <cstring>

#include "shell/host_socket.h"

namespace ob::fuzz {
namespace {
// A view, not a copy: the caller's bytes must outlive the reads. All sockets drain this one
// answer, so a later connection continues where the last read stopped.
std::string_view g_answer;
std::size_t g_chunk = 1;
}  // namespace

void SetHostAnswer(std::string_view bytes, std::size_t chunk) {
  g_answer = bytes;
  // A chunk of 0 would make each read return 0, as if the answer had ended.
  g_chunk = std::max<std::size_t>(chunk, 1);
}

}  // namespace ob::fuzz

namespace ob::host {

std::expected<Socket, std::string> Socket::Dial(std::string_view, Deadline deadline) {
  return Socket(-1, deadline);
}

Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), deadline_(other.deadline_), read_failed_(other.read_failed_) {}

Socket::~Socket() = default;

std::expected<void, std::string> Socket::Wait(short) { return {}; }

std::expected<void, std::string> Socket::SendAll(std::string_view) { return {}; }

std::expected<std::size_t, std::string> Socket::ReadSome(char* buf, std::size_t n) {
  // With 5 bytes left, chunk 2 and n 64, successive reads return 2, 2, 1, then 0.
  const std::size_t k = std::min({n, fuzz::g_answer.size(), fuzz::g_chunk});
  std::memcpy(buf, fuzz::g_answer.data(), k);
  fuzz::g_answer.remove_prefix(k);
  return k;
}

}  // namespace ob::host
