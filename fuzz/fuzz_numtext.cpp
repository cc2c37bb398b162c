// ParseNumber and FormatFixed4 on any text.
//
// Input: one control byte (low two bits pick the decimal separator), then the text.
// Checks: the text is accepted exactly when it is in the number grammar and its value
// is inside the extended range; an accepted value is bit-identical to the exact
// reference's; a
// rejected text throws the conversion error quoting the whole text; and the
// four-decimal text of the value (and of its double and single roundings, and of the
// first eight bytes read as a double) matches an independent formatter, has exactly
// four decimals and parses back to within half a unit of the last one.
#include "oracle.h"

#include <cstring>

FUZZ_TARGET(data, size)
{
    const calc::NumberFormat format = fuzz::formatFromBits(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::optional<calc::Extended> expected = fuzz::referenceParse(text, format.decimalSeparator);
    calc::Extended value = 0.0;
    const bool accepted = fuzz::parsesOrQuotes([&] { value = calc::ParseNumber(text, format); }, text);
    FUZZ_CHECK(accepted == expected.has_value(), text);

    if (accepted) {
        FUZZ_CHECK(fuzz::sameBits(value, *expected), text);
        fuzz::checkFormatted(value, calc::FormatFixed4(value, format), format);
        // What the calculations store and then format: doubles and singles.
        const double asDouble = static_cast<double>(value);
        fuzz::checkFormatted(asDouble, calc::FormatFixed4(asDouble, format), format);
        const float asSingle = static_cast<float>(value);
        fuzz::checkFormatted(asSingle, calc::FormatFixed4(asSingle, format), format);
    }

    // Any bit pattern of a double, NaNs and subnormals included.
    if (text.size() >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, text.data(), sizeof raw);
        fuzz::checkFormatted(raw, calc::FormatFixed4(raw, format), format);
    }
    return 0;
}
