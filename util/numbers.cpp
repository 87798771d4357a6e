// Number text: std::to_chars gives the shortest round-trip digits in both
// layouts; the decimal exponent chooses between them.
#include "util/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ob {

std::string FormatFloat(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // Scientific shortest form always carries the exponent ("2.5e+06", "1e-05",
  // "0e+00"), at least two digits of it, as the exponent form wants it.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  std::string sci(buf, end);
  auto e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  if (exponent < -4 || exponent >= 6) return sci;
  auto [fend, fec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  if (fec != std::errc()) return {};
  return std::string(buf, fend);
}

std::string FormatWhole(std::int64_t i) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
  return std::string(buf, end);
}

}  // namespace ob
