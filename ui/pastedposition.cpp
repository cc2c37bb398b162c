#include "pastedposition.h"

#include <QRegularExpression>

#include <array>

namespace {

// A position or an offset is short; a longer text is something else, and is not
// searched through.
constexpr qsizetype kLongestText = 120;

constexpr char16_t kDegree = u'\u00B0';

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The text with every run of white space as one blank, none at the ends, and each mark
// and the minus sign in one spelling: ° ' " -.
QString Canonical(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += QLatin1Char(' ');
        blank = false;
        switch (c.unicode()) {
        case u'\u00BA':  // masculine ordinal, often typed for the degree sign
        case u'\u02DA':  // ring above
            out += QChar(kDegree);
            break;
        case u'\u2032':  // prime
        case u'\u2019':  // right single quotation mark
        case u'\u00B4':  // acute accent
            out += QLatin1Char('\'');
            break;
        case u'\u2033':  // double prime
        case u'\u201D':  // right double quotation mark
            out += QLatin1Char('"');
            break;
        case u'\u2212':  // minus sign
            out += QLatin1Char('-');
            break;
        default:
            out += c;
        }
    }
    out.replace(QLatin1String("''"), QLatin1String("\""));
    return out;
}

// The character that separates decimals in `text`, or nothing when its commas could be
// read two ways. A comma with a digit on each side is a decimal comma; any other comma
// separates the halves of the text.
std::optional<QChar> DecimalCharacter(const QString& text)
{
    int decimalCommas = 0;
    int otherCommas = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(','))
            continue;
        if (i > 0 && i + 1 < text.size() && IsDigit(text[i - 1]) && IsDigit(text[i + 1]))
            ++decimalCommas;
        else
            ++otherCommas;
    }
    if (decimalCommas == 0)
        return QLatin1Char('.');
    if (otherCommas > 0 || text.contains(QLatin1Char('.')))
        return std::nullopt;
    return QLatin1Char(',');
}

// Regular-expression pieces for a text whose decimal separator is `decimal`. The
// quantifiers are possessive, so a run of digits is never split between two numbers.
// Where commas are decimal ones, only ";" and "/" separate the halves.
struct NumberPatterns {
    QString whole, number, fraction, list;

    explicit NumberPatterns(QChar decimal)
    {
        const QString separator = QRegularExpression::escape(QString(decimal));
        whole = QStringLiteral("[0-9]++");
        number = QStringLiteral("[0-9]++(?:%1[0-9]++)?+").arg(separator);
        fraction = QStringLiteral("[0-9]++%1[0-9]++").arg(separator);
        list = decimal == QLatin1Char(',') ? QStringLiteral("[;/]") : QStringLiteral("[,;/]");
    }
};

double Value(QString number, QChar decimal)
{
    return number.replace(decimal, QLatin1Char('.')).toDouble();
}

QString AsTyped(QString number, QChar decimal, const QString& regional)
{
    return number.replace(decimal, regional);
}

// One half of a position: its numbers as written and its letter.
struct Half {
    int form = 0;  // which body pattern matched
    QStringList numbers;
    QChar letter;
};

// The body patterns, in the order they are tried; a pattern's index is its form, and
// halves of one position must share it.
std::array<QRegularExpression, 8> BodyPatterns(const NumberPatterns& n)
{
    const QString deg = QString(QChar(kDegree));
    const auto exact = [](const QString& pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    };
    return {
        exact(QStringLiteral("(%1) ?%3 ?(%1) ?' ?(%2) ?\"").arg(n.whole, n.number, deg)),
        exact(QStringLiteral("(%1) ?%3 ?(%2) ?'").arg(n.whole, n.number, deg)),
        exact(QStringLiteral("(%1) ?%2").arg(n.number, deg)),
        exact(QStringLiteral("(%1):(%1):(%2)").arg(n.whole, n.number)),
        exact(QStringLiteral("(%1):(%2)").arg(n.whole, n.number)),
        exact(QStringLiteral("(%1) (%1) (%2)").arg(n.whole, n.number)),
        exact(QStringLiteral("(%1) (%2)").arg(n.whole, n.number)),
        exact(QStringLiteral("(%1)").arg(n.number)),
    };
}

std::optional<Half> ReadHalf(const QString& body, QChar letter, const NumberPatterns& n)
{
    const auto patterns = BodyPatterns(n);
    for (int form = 0; form < int(patterns.size()); ++form) {
        const QRegularExpressionMatch match = patterns[form].match(body);
        if (match.hasMatch()) {
            QStringList numbers = match.capturedTexts();
            numbers.removeFirst();
            return Half{form, numbers, letter};
        }
    }
    return std::nullopt;
}

// Latitude at most 90 degrees, longitude at most 180, minutes and seconds below 60.
bool InRange(const Half& half, QChar decimal)
{
    const double limit = half.letter == QLatin1Char('N') || half.letter == QLatin1Char('S') ? 90 : 180;
    double total = 0;
    double scale = 1;
    for (qsizetype i = 0; i < half.numbers.size(); ++i) {
        const double value = Value(half.numbers[i], decimal);
        if (i > 0 && value >= 60)
            return false;
        total += value / scale;
        scale *= 60;
    }
    return total <= limit;
}

bool IsLatitudeLetter(QChar c)
{
    return c == QLatin1Char('N') || c == QLatin1Char('S');
}

bool IsHemisphereLetter(QChar c)
{
    return IsLatitudeLetter(c) || c == QLatin1Char('E') || c == QLatin1Char('W');
}

// The two halves of a text with hemisphere letters, or nothing.
std::optional<std::array<Half, 2>> ReadLetteredHalves(const QString& text, const NumberPatterns& n)
{
    QList<qsizetype> at;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsHemisphereLetter(text[i]))
            at << i;
    if (at.size() != 2 || IsLatitudeLetter(text[at[0]]) == IsLatitudeLetter(text[at[1]]))
        return std::nullopt;

    const bool before = at[0] == 0;
    const bool after = at[1] == text.size() - 1;
    if (before == after)
        return std::nullopt;
    // The list separator sits between the halves: at the end of the first body when the
    // letters come first, at the start of the second body when they come last.
    const QRegularExpression trailingList(QStringLiteral(" ?%1$").arg(n.list));
    const QRegularExpression leadingList(QStringLiteral("^%1").arg(n.list));
    QString first, second;
    if (before) {
        first = text.mid(1, at[1] - 1).trimmed();
        second = text.mid(at[1] + 1).trimmed();
        first.remove(trailingList);
    } else {
        first = text.left(at[0]).trimmed();
        second = text.mid(at[0] + 1, at[1] - at[0] - 1).trimmed();
        second.remove(leadingList);
        second = second.trimmed();
    }
    const auto one = ReadHalf(first, text[at[0]], n);
    const auto other = ReadHalf(second, text[at[1]], n);
    if (!one || !other || one->form != other->form)
        return std::nullopt;
    return std::array<Half, 2>{*one, *other};
}

}  // namespace

std::optional<PastedPosition> ReadPastedPosition(const QString& pasted, const QString& decimalSeparator)
{
    if (pasted.size() > kLongestText)
        return std::nullopt;
    QString text = Canonical(pasted);
    // d, m and s directly after a digit are marks.
    static const QRegularExpression letterMarks(QStringLiteral("(?<=[0-9])([dms])"));
    static const QString marks[] = {QString(QChar(kDegree)), QStringLiteral("'"), QStringLiteral("\"")};
    for (QRegularExpressionMatch m = letterMarks.match(text); m.hasMatch(); m = letterMarks.match(text)) {
        const char mark = char(m.captured(1).front().unicode());
        text.replace(m.capturedStart(1), 1, marks[mark == 'd' ? 0 : mark == 'm' ? 1 : 2]);
    }

    const std::optional<QChar> decimal = DecimalCharacter(text);
    if (!decimal)
        return std::nullopt;
    const NumberPatterns n(*decimal);
    const auto typed = [&](const QString& number) { return AsTyped(number, *decimal, decimalSeparator); };

    PastedPosition position;
    if (const auto halves = ReadLetteredHalves(text, n)) {
        const bool latitudeFirst = IsLatitudeLetter((*halves)[0].letter);
        const Half& lat = (*halves)[latitudeFirst ? 0 : 1];
        const Half& lon = (*halves)[latitudeFirst ? 1 : 0];
        if (!InRange(lat, *decimal) || !InRange(lon, *decimal))
            return std::nullopt;
        const qsizetype count = lat.numbers.size();
        position.style = count == 3 ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
        position.latDegrees = typed(lat.numbers[0]);
        position.lonDegrees = typed(lon.numbers[0]);
        position.latMinutes = count > 1 ? typed(lat.numbers[1]) : QStringLiteral("0");
        position.lonMinutes = count > 1 ? typed(lon.numbers[1]) : QStringLiteral("0");
        if (count == 3) {
            position.latSeconds = typed(lat.numbers[2]);
            position.lonSeconds = typed(lon.numbers[2]);
        }
        position.latHemisphere = lat.letter;
        position.lonHemisphere = lon.letter;
        return position;
    }

    // Signed decimal degrees, latitude first.
    const QRegularExpression signedPair(QRegularExpression::anchoredPattern(
        QStringLiteral("([-+]?)(%1)(?: ?%2)?(?: ?%3 ?| )([-+]?)(%1)(?: ?%2)?")
            .arg(n.fraction, QString(QChar(kDegree)), n.list)));
    const QRegularExpressionMatch pair = signedPair.match(text);
    if (!pair.hasMatch())
        return std::nullopt;
    if (Value(pair.captured(2), *decimal) > 90 || Value(pair.captured(4), *decimal) > 180)
        return std::nullopt;
    const bool south = pair.captured(1) == QLatin1String("-");
    const bool west = pair.captured(3) == QLatin1String("-");
    position.style = calc::DegreesStyle::ddmmmm;
    position.latDegrees = typed(pair.captured(2));
    position.latMinutes = QStringLiteral("0");
    position.lonDegrees = typed(pair.captured(4));
    position.lonMinutes = QStringLiteral("0");
    position.latHemisphere = south ? QStringLiteral("S") : QStringLiteral("N");
    position.lonHemisphere = west ? QStringLiteral("W") : QStringLiteral("E");
    return position;
}

std::optional<PastedOffset> ReadPastedOffset(const QString& pasted, const QString& decimalSeparator)
{
    if (pasted.size() > kLongestText)
        return std::nullopt;
    const QString text = Canonical(pasted);
    const std::optional<QChar> decimal = DecimalCharacter(text);
    if (!decimal)
        return std::nullopt;
    const NumberPatterns n(*decimal);
    const QRegularExpression offset(QRegularExpression::anchoredPattern(
        QStringLiteral("(%1)(?: ?%2)?(?: ?T)?(?: ?%3 ?| ?)(%1) ?"
                       "((?i:ft|feet|foot|m|metres?|meters?|nm|nmi))")
            .arg(n.number, QString(QChar(kDegree)), n.list)));
    const QRegularExpressionMatch match = offset.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // One to three digits, not starting with 0, then exactly three decimals: a
    // thousands group, or a fraction?
    const QRegularExpression grouped(QRegularExpression::anchoredPattern(
        QStringLiteral("[1-9][0-9]{0,2}%1[0-9]{3}").arg(QRegularExpression::escape(QString(*decimal)))));
    const QString bearing = match.captured(1), distance = match.captured(2);
    if (grouped.match(bearing).hasMatch() || grouped.match(distance).hasMatch())
        return std::nullopt;
    if (Value(bearing, *decimal) > 360)
        return std::nullopt;

    const QString unit = match.captured(3).toLower();
    PastedOffset result;
    result.bearing = AsTyped(bearing, *decimal, decimalSeparator);
    result.distance = AsTyped(distance, *decimal, decimalSeparator);
    if (unit == QLatin1String("nm") || unit == QLatin1String("nmi"))
        result.unit = calc::DistanceStyle::nauticalMiles;
    else if (unit.startsWith(QLatin1Char('f')))
        result.unit = calc::DistanceStyle::feet;
    else
        result.unit = calc::DistanceStyle::metres;
    return result;
}
