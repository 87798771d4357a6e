// The one text form of numbers shared by the JSON writer, the table's cells
// and the member table.
#pragma once

#include <cstdint>
#include <string>

namespace ob {

// Shortest decimal text that reads back as the same 64-bit value; exponent
// form ("1e+06", "2.5e-05", at least two exponent digits) when the decimal
// exponent is below -4 or is 6 or more, plain otherwise ("2500", "0.0001").
// Not-finite values give "NaN", "+Inf" and "-Inf".
std::string FormatFloat(double d);

// Decimal digits with "-" before a negative number.
std::string FormatWhole(std::int64_t i);

}  // namespace ob
