// Error diagnosis: which field made a calculation fail, whether the user wrote the
// other decimal separator, what a line that is not a command probably meant, and the
// user's text made safe to show in an ERROR line.
#pragma once

#include "zavcalc/errors.h"

#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace cli {

// Control characters written as \xHH, so that an error line quoting the user's text
// cannot move a terminal's cursor or change its colours: C0 controls, DEL, and the C1
// controls U+0080..U+009F. Everything else is kept.
std::string EscapeControls(std::string_view text);

// A text the user wrote, quoted in a message; a long one is cut short (never inside a
// UTF-8 character), so that a junk line gives a short answer.
std::string Quoted(std::string_view text);

// What to add to "unknown command": when the command word is a command followed by
// ';' or ',', the line was CSV read without the right --delimiter. Empty otherwise.
std::string DelimiterHint(std::string_view command, bool csv, char delimiter);

// Whether a unit field looks like a number: then the unit was left out or written
// after the bearing.
bool LooksLikeNumber(std::string_view field);

// For a command given more fields than it takes: names the first field past them
// that holds something (the first past them when none does) and suggests a label.
// `fields` is the whole command, its word included; `most` how many fields it takes.
std::string ExtraFieldHint(std::span<const std::string_view> fields, std::size_t most);

// The field that makes a calculation fail, found by running it again on the fields in
// the library's reading order: the first one that gives the same failure with the
// fields before it as typed and those after it as "0" (another failure there comes
// from the "0"s, e.g. an offset from a reference too big for it). -1 when none does.
template <class Entry, class Call>
int FaultyField(const Entry& entry, std::type_identity_t<std::span<std::string Entry::* const>> order,
                const std::exception& failure, Call&& call)
{
    Entry probe = entry;
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = 0; j < order.size(); ++j)
            probe.*order[j] = j <= i ? entry.*order[j] : std::string("0");
        try {
            call(probe);
        } catch (const std::exception& again) {
            if (typeid(again) == typeid(failure) && std::string_view(again.what()) == failure.what())
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether field `i` would have been read had its one `other` been `separator`: then
// the user wrote the other decimal separator.
template <class Entry, class Call>
bool OtherSeparatorAt(const Entry& entry, std::type_identity_t<std::span<std::string Entry::* const>> order,
                      std::size_t i, std::string_view other, const std::string& separator, Call&& call)
{
    const std::string& text = entry.*order[i];
    const std::size_t at = text.find(other);
    if (at == std::string::npos || text.find(other, at + 1) != std::string::npos)
        return false;
    Entry probe = entry;
    for (std::size_t j = i + 1; j < order.size(); ++j)
        probe.*order[j] = "0";
    (probe.*order[i]).replace(at, other.size(), separator);
    // The fields before it were read and those after it are "0": a text that is not a
    // number can only be this one.
    try {
        call(probe);
    } catch (const calc::EConvertError&) {
        return false;
    } catch (const std::exception&) {
    }
    return true;
}

}  // namespace cli
