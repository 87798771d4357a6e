// The two dialects a profile is written in: how each names its kinds of
// value in error texts, and how it matches keys.
#pragma once

#include "profile/doc.h"

namespace ob::profile {

inline constexpr Document::Dialect kJsonDialect{"json", true, Document::Kind::Number, "a string", "an object",
                                                "an array"};
inline constexpr Document::Dialect kYamlDialect{"yaml", false, Document::Kind::Text, "a scalar", "a mapping",
                                                "a sequence"};

}  // namespace ob::profile
