// How numbers are written in the fields: the user's regional settings the texts
// follow. Every front end builds one and passes it to the calculations.
#pragma once

#include <string>

namespace calc {

struct NumberFormat {
    // The user's regional decimal separator, UTF-8, possibly more than one byte.
    // It must be non-empty and must not start with a digit, a sign, 'E', 'e' or a
    // blank; an empty separator simply means no fraction can be typed.
    std::string decimalSeparator = ".";
};

}  // namespace calc
