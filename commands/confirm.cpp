// Reading the confirmation word from standard input (or any stream).
#include "commands/confirm.h"

namespace ob {

namespace {
// Longer answers are all "no"; one more character is kept to tell them apart.
constexpr std::size_t kLongestAnswer = 3;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }
}  // namespace

std::string ReadAnswerWord(std::istream& in) {
  using Traits = std::istream::traits_type;
  std::string word;
  int c = in.get();
  // A line break before the word is the empty line: it ends the answer.
  while (c != Traits::eof() && c != '\n' && IsSpace(c)) c = in.get();
  while (c != Traits::eof() && !IsSpace(c)) {
    char ch = static_cast<char>(c);
    word += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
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
