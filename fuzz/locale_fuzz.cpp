// Locale selection: LANG set to the input (up to its first NUL), or LANG
// empty and the input as the configured locale. The choice is always one of
// the supported locales, and binding it translates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "i18n/i18n.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // LANG is cut at its first NUL, as the environment holds it.
  const std::string chosen = (data[0] & 1) ? ob::i18n::getSupportedLocale(text.c_str())
                                           : ob::i18n::getSupportedLocale("", text);
  const auto all = ob::i18n::SupportedLocales();
  if (std::none_of(all.begin(), all.end(), [&](const auto& row) { return row.name == chosen; })) {
    fprintf(stderr, "property failed: unsupported locale chosen: %s\n", chosen.c_str());
    std::abort();
  }
  ob::i18n::Bind(chosen);
  (void)ob::T("Failed: %s");
  return 0;
}
