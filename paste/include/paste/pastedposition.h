// Reading a whole position, or a bearing and distance, out of pasted text.
//
// Users copy positions from charts, web pages and other tools. When the text pasted
// into an entry field is one whole position in a form below, the front end fills the
// position's fields from it instead of pasting it into the one field; any other text
// is pasted as it is. The rule throughout is: when in doubt, do not recognise. A text
// that is refused costs the user one edit; a text misread fills the fields with a
// position they did not copy.
//
// Numbers keep the digits they are written with ("000", "00.0885" stay so); only the
// decimal separator is replaced by the regional one. Nothing here computes a result.
//
// Texts are UTF-8. A text that is not valid UTF-8, or is longer than 120 characters
// (Unicode code points, not bytes), is refused. No character outside the Basic
// Multilingual Plane is part of any form below, so a text holding one is refused
// whatever its length.
//
// Blanks: any run of white space counts as one blank; blanks at either end are
// ignored. White space is: tab, line feed, vertical tab, form feed, carriage return,
// space, U+0085, no-break space U+00A0, U+1680, the spaces U+2000 to U+200A (thin,
// hair, em, ...), line and paragraph separators U+2028 and U+2029, narrow no-break
// space U+202F, U+205F and the ideographic space U+3000 -- nothing else (not the
// zero-width space U+200B, nor U+FEFF). Marks have several spellings:
//   degrees  °  º  ˚  d           minutes  '  ′  ’  ´  m        seconds  "  ″  ”  ''  s
// The letters d, m and s are marks only directly after a digit ("51d28m40s").
// Minus is "-" or "−" (U+2212). Hemisphere letters are capitals: N S E W.
//
// Numbers: ASCII digits, optionally a decimal separator and more digits. No exponent,
// no thousands separator, no leading or trailing separator ("5." and ".5" are
// refused). The decimal separator is a full stop, or a comma with a digit on each
// side. A comma anywhere else separates the two halves of the text (a list
// separator), as do ";" and "/". A text with decimal commas may have neither full
// stops nor list-separator commas: in "51,5, 0,5" each comma could be either, so it
// is refused.
//
// ReadPastedPosition grammar (H is a hemisphere letter, LIST one of , ; / with
// optional blanks around it, [ ] optional, all numbers unsigned):
//   position   = H body [LIST] H body          (letters before both halves)
//              | body H [LIST] body H          (letters after both halves)
//              | signed [°] (LIST | blank) signed [°]
//   body       = marked | colons | blanks      (both halves alike, same count of numbers)
//   marked     = int ° int ' number "  |  int ° number '  |  number °
//   colons     = int:int:number  |  int:number                 (no blanks)
//   blanks     = int int number  |  int number  |  number      (blank-separated)
//   signed     = [+ | -] number-with-fraction                  (latitude first)
// Blanks are allowed between a number and its mark and between marked parts.
// One half carries N or S, the other E or W, in either order. Only the last number of
// a half may have a fraction. A half must lie within its range: latitude at most 90°,
// longitude at most 180°, minutes and seconds below 60, each number read as the
// nearest double and a half's degrees summed as degrees + minutes / 60 + seconds /
// 3600 in double arithmetic. (These ranges also leave no room for a thousands
// separator: "1,234" cannot be a whole number of degrees.)
// Three numbers in each half give the DD MM SS style; fewer give DD MM.MM, a lone
// number being decimal degrees with minutes 0. Signed decimal degrees give DD MM.MM
// with the magnitude as degrees, "0" as minutes and the sign as the letter (minus is
// S or W).
//
// Recognised:
//   51°28'40"N 0°0'5.31"W          51° 28′ 40″ N, 0° 0′ 5.31″ W
//   N51°28'40" W0°0'5.31"          51d28m40sN 0d0m5.31sW          51:28:40N 0:0:5.31W
//   51 28 40 N 0 0 5.31 W          51 28.6667 N 0 0.0885 W        N51°28.6667' W000°00.0885'
//   51.4778°N 0.0015°W             0°0'5.31"W 51°28'40"N          51°28'40,5"N 0°0'5,31"W
//   51.4778, -0.0015               51.4778 -0.0015                51,4778 -0,0015
// Refused (pasted as they are):
//   51°28'40"N                     half a position
//   51 28 40 0 0 5.31              no letters, and not two signed decimal degrees
//   51 28 40 N 0 0 5.31            one letter
//   N51°28'40" 0°0'5.31"W          letters before one half, after the other
//   51°28'40"N 0°5.31'W            halves of different forms
//   51.5°28'N 0°0'W                fraction before the last number
//   51°28'N 0°0'E W                extra letter
//   51 28, 0 5                     no letters, no fractions
//   51,4778, -0,0015   51,5,0,5    decimal commas with list-separator commas
//   51.4778,0.0015                 a comma between digits beside full stops
//   91°0'N 0°0'E   51°60'N 0°0'E   out of range
//   -51°28'N 0°0'E                 sign with letters
//   51.4778 -0.0015 x              anything else in the text
//
// ReadPastedOffset grammar (a true bearing in degrees, then a distance with its unit):
//   offset = number [°] [T] (LIST | blank | nothing after ° or T) number [blank] unit
//   unit   = ft | feet | foot | m | metre[s] | meter[s] | nm | nmi    (any case)
// Blanks are allowed before ° and T. The marks' other spellings count here too, but
// d, m and s are never marks in an offset ("5m" is five metres). "Any case" follows
// Unicode's simple case folding, so the long s "ſ" is an s ("metreſ"). The bearing is
// at most 360 (read as the nearest double). A number of one to three digits, not
// starting with 0, with exactly three decimals ("10,000", "1.500") may be a thousands
// group, so it is refused: a distance misread a thousand times too short or too long
// is worse than one pasted as it is.
// Recognised: "090 1.5nm", "270° 5000 m", "45 10000 ft", "090°T/5 NM", "90 0,125 nm"
// Refused:    "1.5nm 090" (order), "090 1.5" (no unit), "090 10,000 ft", "400 1 nm",
//             "090 1.5 km", "-90 1 nm"
#pragma once

#include "zavcalc/position.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace paste {

// A position or an offset is short: a text of more code points than this is something
// else, and is not searched through.
inline constexpr std::size_t kLongestPastedText = 120;

struct PastedPosition {
    calc::DegreesStyle style = calc::DegreesStyle::ddmmmm;
    // Field texts in UTF-8, the decimal separator made the regional one. The seconds
    // are empty in the DD MM.MM style.
    std::string latDegrees, latMinutes, latSeconds, lonDegrees, lonMinutes, lonSeconds;
    std::string latHemisphere, lonHemisphere;  // "N" or "S"; "E" or "W"

    bool operator==(const PastedPosition&) const = default;
};

struct PastedOffset {
    std::string bearing, distance;  // as the fields take them
    calc::DistanceStyle unit = calc::DistanceStyle::none;

    bool operator==(const PastedOffset&) const = default;
};

// The position `text` holds, or nothing when it is not exactly one position in a form
// above. `decimalSeparator` is the regional one (UTF-8), which the field texts get.
std::optional<PastedPosition> ReadPastedPosition(std::string_view text, std::string_view decimalSeparator);

// The bearing and distance `text` holds, or nothing.
std::optional<PastedOffset> ReadPastedOffset(std::string_view text, std::string_view decimalSeparator);

}  // namespace paste
