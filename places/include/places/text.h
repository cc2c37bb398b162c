// Texts of any bytes as JSON strings and XML character data: always well-formed and
// valid UTF-8, whatever the input holds.
#pragma once

#include <string>
#include <string_view>

namespace places {

// The text as a JSON string, quotes included: '"' and '\' escaped, control characters
// (C0, DEL and C1) as \uXXXX (\n, \r, \t as themselves), each byte that does not start
// a well-formed UTF-8 character replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// The text as XML 1.0 character data, fit for an element or an attribute in double
// quotes: '&', '<', '>' and '"' as entities, a CR as &#13; (a parser would turn a bare one
// into a line feed), tab and line feed kept, the characters XML cannot hold (the other
// C0 controls, U+FFFE, U+FFFF) and each byte that does not start a well-formed UTF-8
// character replaced by U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

// Whether the text is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

}  // namespace places
