// Output lines: result texts joined by the output's separator, CSV quoting, and the
// header row's columns.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cli {

// Texts joined by a separator, appended with one resize: the output line of every
// successful line, so it is worth doing in one go.
void AppendJoined(std::string& out, std::initializer_list<const std::string*> texts, char separator);

// The output's columns, for the header row: LAT LON LATD ... LONH, with --compare
// TRUE_LAT TRUE_LON OFF_BY_M, and LABEL last.
void AppendHeader(std::string& out, char separator, bool compare);

// How many columns come before LABEL in the header row.
std::size_t ColumnsBeforeLabel(bool compare);

// The columns of the ones `degrees` writes: it skips LAT and LON.
inline constexpr std::size_t kDegreesFirstColumn = 2;

}  // namespace cli
