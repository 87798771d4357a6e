// The one-word confirmation that the delete commands ask for.
#pragma once

#include <istream>
#include <string>

namespace ob {

// The first word of the answer, lower-cased: blanks before it are skipped,
// it ends at white space; an empty line or the end of input gives "". Reading
// stops early once the word is too long to be "yes", so a huge input is never
// held in memory.
std::string ReadAnswerWord(std::istream& in);

// True when the answer is "y" or "yes", in any letter case.
bool Confirmed(std::istream& in);

}  // namespace ob
