// Line-oriented driver of the calc library for the differential test.
//
// One request per line on stdin, fields separated by tabs. Every text field (entry
// texts, hemisphere texts, decimal separator) is hex-encoded UTF-8 bytes so that
// any byte, tabs and newlines included, can be passed; an empty field is the empty
// text. References are the 16 hex digits of the double's bits.
//
//   C <style:ss|mm> latD latM latS latH lonD lonM lonS lonH sep refLat refLon
//   O <unit:none|feet|metres|nm> dist brg latH sep refLat refLon
//   P text sep          ParseNumber alone
//   F value sep         FormatFixed4 alone; value is 20 hex digits of an extended
//   I decimal           IntToStr alone
//
// Reply, one line per request:
//   OK  <hex text>... <refLat> <refLon>
//   ERR <exception class> <hex message> <refLat> <refLon>
// where the reference is the one after the call; P, F and I have no reference, and
// P answers with the 20 hex digits of the parsed extended value.
// Extended values in hex: sign and exponent (4 digits), then the 64-bit significand
// with its explicit integer bit (16 digits).
#include "zavcalc/errors.h"
#include "numtext.h"
#include "rounding.h"
#include "tabsplit.h"
#include "zavcalc/position.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit");
}

std::string unhex(const std::string& h) {
    if (h.size() % 2 != 0) throw std::invalid_argument("odd hex length");
    std::string out;
    for (std::size_t i = 0; i < h.size(); i += 2)
        out.push_back(static_cast<char>(hexDigit(h[i]) * 16 + hexDigit(h[i + 1])));
    return out;
}

std::string hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

double doubleFromHex(const std::string& h) {
    if (h.size() != 16) throw std::invalid_argument("reference must be 16 hex digits");
    std::uint64_t bits = 0;
    for (char c : h) bits = bits * 16 + static_cast<std::uint64_t>(hexDigit(c));
    return calc::detail::bitCast<double>(bits);
}

std::string doubleHex(double v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(calc::detail::bitCast<std::uint64_t>(v)));
    return buf;
}

calc::Extended extendedFromHex(const std::string& h) {
    if (h.size() != 20) throw std::invalid_argument("extended must be 20 hex digits");
    calc::ExtendedBits b;
    for (int i = 0; i < 4; ++i)
        b.signExponent = static_cast<std::uint16_t>(b.signExponent * 16 + hexDigit(h[i]));
    for (int i = 4; i < 20; ++i)
        b.significand = b.significand * 16 + static_cast<std::uint64_t>(hexDigit(h[i]));
    return calc::extendedFromBits(b);
}

std::string extendedHex(calc::Extended v) {
    const calc::ExtendedBits b = calc::bitsOf(v);
    char buf[21];
    std::snprintf(buf, sizeof buf, "%04x%016llx", b.signExponent, static_cast<unsigned long long>(b.significand));
    return buf;
}

const char* className(const calc::Exception& e) {
    if (dynamic_cast<const calc::EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const calc::EInvalidOp*>(&e)) return "EInvalidOp";
    if (dynamic_cast<const calc::EZeroDivide*>(&e)) return "EZeroDivide";
    if (dynamic_cast<const calc::EOverflow*>(&e)) return "EOverflow";
    if (dynamic_cast<const calc::EMathError*>(&e)) return "EMathError";
    return "Exception";
}

// "ERR", the class and the hex message; C and O add the reference after it.
std::string errorReply(const calc::Exception& e) {
    return std::string("ERR\t") + className(e) + "\t" + hex(e.message());
}

calc::DistanceStyle unitFrom(const std::string& s) {
    if (s == "none") return calc::DistanceStyle::none;
    if (s == "feet") return calc::DistanceStyle::feet;
    if (s == "metres") return calc::DistanceStyle::metres;
    if (s == "nm") return calc::DistanceStyle::nauticalMiles;
    throw std::invalid_argument("unknown unit " + s);
}

std::string handle(const std::vector<std::string>& f) {
    calc::ReferencePosition ref;
    std::vector<std::string> texts;
    try {
        if (f.at(0) == "C" && f.size() == 13) {
            calc::PositionEntry e;
            if (f[1] == "ss") e.style = calc::DegreesStyle::ddmmss;
            else if (f[1] == "mm") e.style = calc::DegreesStyle::ddmmmm;
            else throw std::invalid_argument("unknown style " + f[1]);
            e.latDegrees = unhex(f[2]);
            e.latMinutes = unhex(f[3]);
            e.latSeconds = unhex(f[4]);
            e.latHemisphere = unhex(f[5]);
            e.lonDegrees = unhex(f[6]);
            e.lonMinutes = unhex(f[7]);
            e.lonSeconds = unhex(f[8]);
            e.lonHemisphere = unhex(f[9]);
            calc::NumberFormat fmt{unhex(f[10])};
            ref.latitude = doubleFromHex(f[11]);
            ref.longitude = doubleFromHex(f[12]);
            try {
                calc::PositionResult r = calc::ConvertPosition(e, ref, fmt);
                texts = {r.latitude, r.longitude};
            } catch (const calc::Exception& ex) {
                return errorReply(ex) + "\t" + doubleHex(ref.latitude) + "\t" + doubleHex(ref.longitude);
            }
        } else if (f.at(0) == "O" && f.size() == 8) {
            calc::OffsetEntry e;
            e.unit = unitFrom(f[1]);
            e.distance = unhex(f[2]);
            e.bearing = unhex(f[3]);
            e.latHemisphere = unhex(f[4]);
            calc::NumberFormat fmt{unhex(f[5])};
            ref.latitude = doubleFromHex(f[6]);
            ref.longitude = doubleFromHex(f[7]);
            try {
                calc::OffsetResult r = calc::OffsetPosition(e, ref, fmt);
                texts = {r.latitude,  r.longitude,  r.latDegrees, r.latMinutes, r.latSeconds,
                         r.lonDegrees, r.lonMinutes, r.lonSeconds, r.latLetter,  r.lonLetter};
            } catch (const calc::Exception& ex) {
                return errorReply(ex) + "\t" + doubleHex(ref.latitude) + "\t" + doubleHex(ref.longitude);
            }
        } else if (f.at(0) == "P" && f.size() == 3) {
            calc::NumberFormat fmt{unhex(f[2])};
            try {
                return "OK\t" + extendedHex(calc::ParseNumber(unhex(f[1]), fmt));
            } catch (const calc::Exception& ex) {
                return errorReply(ex);
            }
        } else if (f.at(0) == "F" && f.size() == 3) {
            calc::NumberFormat fmt{unhex(f[2])};
            return "OK\t" + hex(calc::FormatFixed4(extendedFromHex(f[1]), fmt));
        } else if (f.at(0) == "I" && f.size() == 2) {
            return "OK\t" + hex(calc::IntToStr(static_cast<std::int32_t>(std::stol(f[1]))));
        } else {
            return "BAD\tmalformed request";
        }
    } catch (const std::exception& ex) {
        return std::string("BAD\t") + ex.what();
    }
    std::string out = "OK";
    for (const auto& t : texts) out += "\t" + hex(t);
    out += "\t" + doubleHex(ref.latitude) + "\t" + doubleHex(ref.longitude);
    return out;
}

}  // namespace

int main() {
#ifdef _WIN32
    // Replies end in "\n" alone, as on every other platform.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << handle(tabsplit::Split(line)) << '\n';
    }
    return 0;
}
