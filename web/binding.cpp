// The page's way into calc: the two calculations (and the rules the page shares with
// the window) for JavaScript, through embind. Texts cross as UTF-8 strings. A
// calculation answers {texts: [...]} or {error: "<the error box's text>"}, so the page
// shows exactly what the window would. The reference position is calc's shared one:
// one per page, as one per window.
#include "zavcalc/errors.h"
#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include "pastedposition.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <initializer_list>
#include <optional>
#include <string>

using emscripten::val;

namespace {

val Texts(std::initializer_list<const std::string*> texts)
{
    val list = val::array();
    for (const std::string* text : texts)
        list.call<void>("push", *text);
    val answer = val::object();
    answer.set("texts", list);
    return answer;
}

val Failure(const std::string& boxText)
{
    val answer = val::object();
    answer.set("error", boxText);
    return answer;
}

// Every error a calculation raises, as the window's error box words it.
template <typename Calculation>
val Answer(Calculation calculation)
{
    try {
        return calculation();
    } catch (const std::exception& error) {
        return Failure(calc::ErrorBoxText(error));
    } catch (...) {
        return Failure("Unknown exception");
    }
}

val ConvertPosition(bool seconds, std::string latDegrees, std::string latMinutes, std::string latSeconds,
                    std::string latHemisphere, std::string lonDegrees, std::string lonMinutes,
                    std::string lonSeconds, std::string lonHemisphere, std::string separator)
{
    return Answer([&] {
        calc::PositionEntry entry;
        entry.style = seconds ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
        entry.latDegrees = std::move(latDegrees);
        entry.latMinutes = std::move(latMinutes);
        entry.latSeconds = std::move(latSeconds);
        entry.latHemisphere = std::move(latHemisphere);
        entry.lonDegrees = std::move(lonDegrees);
        entry.lonMinutes = std::move(lonMinutes);
        entry.lonSeconds = std::move(lonSeconds);
        entry.lonHemisphere = std::move(lonHemisphere);
        const calc::PositionResult r =
            calc::ConvertPosition(entry, calc::sharedReference(), calc::NumberFormat{std::move(separator)});
        return Texts({&r.latitude, &r.longitude});
    });
}

// unit: 0 none selected, 1 feet, 2 metres, 3 nautical miles.
val OffsetPosition(int unit, std::string bearing, std::string distance, std::string latHemisphere,
                   std::string separator)
{
    return Answer([&] {
        calc::OffsetEntry entry;
        entry.bearing = std::move(bearing);
        entry.distance = std::move(distance);
        entry.unit = unit == 1   ? calc::DistanceStyle::feet
                     : unit == 2 ? calc::DistanceStyle::metres
                     : unit == 3 ? calc::DistanceStyle::nauticalMiles
                                 : calc::DistanceStyle::none;
        entry.latHemisphere = std::move(latHemisphere);
        const calc::OffsetResult r =
            calc::OffsetPosition(entry, calc::sharedReference(), calc::NumberFormat{std::move(separator)});
        return Texts({&r.latitude, &r.longitude, &r.latDegrees, &r.latMinutes, &r.latSeconds,
                      &r.lonDegrees, &r.lonMinutes, &r.lonSeconds, &r.latLetter, &r.lonLetter});
    });
}

// The decimal separator of the browser's language (a BCP 47 tag, "de-DE"): the rule
// the window and the tool follow for a locale's name.
std::string DecimalSeparatorFor(std::string language)
{
    return calc::UsableDecimalSeparator(calc::DecimalSeparatorOfLocale(language));
}

// A whole position read out of pasted text, or null when the text is not one; the
// page fills the fields from it as the window does.
val ReadPosition(std::string text, std::string separator)
{
    const std::optional<PastedPosition> p = ReadPastedPosition(text, separator);
    if (!p)
        return val::null();
    val fields = val::object();
    fields.set("seconds", p->style == calc::DegreesStyle::ddmmss);
    fields.set("latDegrees", p->latDegrees);
    fields.set("latMinutes", p->latMinutes);
    fields.set("latSeconds", p->latSeconds);
    fields.set("latHemisphere", p->latHemisphere);
    fields.set("lonDegrees", p->lonDegrees);
    fields.set("lonMinutes", p->lonMinutes);
    fields.set("lonSeconds", p->lonSeconds);
    fields.set("lonHemisphere", p->lonHemisphere);
    return fields;
}

// A bearing and distance read out of pasted text, or null. unit as OffsetPosition's.
val ReadOffset(std::string text, std::string separator)
{
    const std::optional<PastedOffset> o = ReadPastedOffset(text, separator);
    if (!o)
        return val::null();
    val fields = val::object();
    fields.set("bearing", o->bearing);
    fields.set("distance", o->distance);
    fields.set("unit", o->unit == calc::DistanceStyle::feet     ? 1
                       : o->unit == calc::DistanceStyle::metres ? 2
                       : o->unit == calc::DistanceStyle::nauticalMiles ? 3
                                                                      : 0);
    return fields;
}

// Back to the start of a run: 0, 0.
void ResetReference()
{
    calc::sharedReference() = calc::ReferencePosition{};
}

}  // namespace

EMSCRIPTEN_BINDINGS(zavcalc)
{
    emscripten::function("convertPosition", &ConvertPosition);
    emscripten::function("offsetPosition", &OffsetPosition);
    emscripten::function("resetReference", &ResetReference);
    emscripten::function("decimalSeparatorFor", &DecimalSeparatorFor);
    emscripten::function("readPastedPosition", &ReadPosition);
    emscripten::function("readPastedOffset", &ReadOffset);
}
