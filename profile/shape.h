// The check that every value of a document fits the record member its key
// names.
#pragma once

#include <string>

#include "profile/doc.h"

namespace ob::profile {

// The first member, in document order, whose value does not fit its record
// member (a list where a text belongs, a number out of range), as the
// reader's error naming its key path; empty when every value fits.
[[nodiscard]] std::string CheckShape(const Document& doc);

}  // namespace ob::profile
