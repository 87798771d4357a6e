// The fuzz build's stand-in for the host's TCP connection: every dial
// succeeds, what is sent is dropped, and the answer is the bytes given here.
#pragma once

#include <cstddef>
#include <string_view>

namespace ob::fuzz {

// The bytes the next connections read, handed out at most `chunk` bytes per
// read (at least 1), so that messages also arrive in pieces.
void SetHostAnswer(std::string_view bytes, std::size_t chunk);

}  // namespace ob::fuzz
