// Reading the confirmation word from standard input (or any stream).
#include "commands/confirm.h"
#include "util/ascii.h"

namespace ob {

namespace {
// Longer answers are all "no"; one more character is kept to tell them apart.
constexpr std::size_t kLongestAnswer = 3;
}  // namespace

std::string ReadAnswerWord(std::istream& in) {
  using Traits = std::istream::traits_type;
  std::string word;
  int c = in.get();
  // A line break before the word is the empty line: it ends the answer.
  while (c != Traits::eof() && c != '\n' && IsSpace(static_cast<char>(c))) c = in.get();
  while (c != Traits::eof() && !IsSpace(static_cast<char>(c))) {
    word += ToLower(static_cast<char>(c));
    if (word.size() > kLongestAnswer) break;
    c = in.get();
  }
  return word;
}

bool Confirmed(std::istream& in) {
  std::string word = ReadAnswerWord(in);
  return word == "y" || word == "yes";
}

}  // namespace ob
