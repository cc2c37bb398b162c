// Line-oriented driver of DegreesFromSimulator for the exact model's cross-check
// (degrees_crosscheck.py).
//
// One request per line on stdin: three blank-separated fields, the latitude text, the
// longitude text and the decimal separator, each as "x" followed by the hex digits of
// its UTF-8 bytes ("x" alone is the empty text), so that any byte can be passed.
// Reply, one line per request, fields hex-encoded the same way:
//   OK <latDegrees> <latMinutes> <latSeconds> <latLetter> <lonDegrees> <lonMinutes> <lonSeconds> <lonLetter>
//   ERR latitude|longitude <message>
#include "zavcalc/degrees.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("bad hex digit");
}

std::string unhex(const std::string& field)
{
    if (field.empty() || field[0] != 'x' || field.size() % 2 != 1)
        throw std::invalid_argument("bad field " + field);
    std::string out;
    for (std::size_t i = 1; i < field.size(); i += 2)
        out.push_back(static_cast<char>(hexDigit(field[i]) * 16 + hexDigit(field[i + 1])));
    return out;
}

std::string hex(const std::string& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "x";
    for (const unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string handle(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() != 3)
        throw std::invalid_argument("want 3 fields: " + line);
    try {
        const calc::SimulatorDegrees d =
            calc::DegreesFromSimulator(unhex(fields[0]), unhex(fields[1]), calc::NumberFormat{unhex(fields[2])});
        std::string reply = "OK";
        for (const std::string* text : {&d.latDegrees, &d.latMinutes, &d.latSeconds, &d.latLetter,
                                        &d.lonDegrees, &d.lonMinutes, &d.lonSeconds, &d.lonLetter})
            reply += ' ' + hex(*text);
        return reply;
    } catch (const calc::EFieldError& e) {
        return std::string("ERR ") + (e.field() == calc::SimulatorField::latitude ? "latitude " : "longitude ") +
               hex(e.message());
    }
}

}  // namespace

int main()
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::string line;
    int c;
    try {
        while ((c = std::getchar()) != EOF) {
            if (c != '\n') {
                line.push_back(static_cast<char>(c));
                continue;
            }
            const std::string reply = handle(line) + '\n';
            std::fwrite(reply.data(), 1, reply.size(), stdout);
            line.clear();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "degrees_cli: %s\n", e.what());
        return 2;
    }
    return 0;
}
