// The host's answers and one call as Go's own gob and net/rpc write them on a
// fresh connection: tests/data/gob/<name>.bin, written by
// testbed/cmd/gobfixtures (its test checks that they are current).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace ob::fixtures {

// The bytes of tests/data/gob/<name>.bin; a test failure when it cannot be read.
inline std::string Gob(std::string_view name) {
  const std::string path = std::string(OB_TEST_DATA) + "/gob/" + std::string(name) + ".bin";
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace ob::fixtures
