#include "util/format.h"

namespace ob {

std::string Fill(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 32);
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    char verb = format[i + 1];
    if (verb == '%') {
      out += '%';
      ++i;
      continue;
    }
    if ((verb != 's' && verb != 'v' && verb != 'q') || next == args.end()) {
      out += c;
      continue;
    }
    std::string_view arg = *next++;
    ++i;
    if (verb != 'q') {
      out += arg;
      continue;
    }
    out += '"';
    for (char a : arg) {
      if (a == '"' || a == '\\') out += '\\';
      out += a;
    }
    out += '"';
  }
  return out;
}

}  // namespace ob
