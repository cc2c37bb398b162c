// What the program itself reads from its environment, for main.
#pragma once

#include <string>

namespace cli {

// The decimal separator the window uses in this environment, by calc's rule
// (zavcalc/numberformat.h): from the user's regional setting on Windows, from the
// locale's name in LC_ALL, LC_NUMERIC or LANG elsewhere. Looked up once per call:
// call it once per run.
std::string SystemDecimalSeparator();

}  // namespace cli
