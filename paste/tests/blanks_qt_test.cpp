// The reader's blanks are exactly the characters Qt counts as white space
// (QChar::isSpace), which is what the window took as blanks when it read pasted text
// with Qt: checked for every code point, through the reader itself.
#include "paste/pastedposition.h"

#include <QChar>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(char32_t c)
{
    return QString::fromUcs4(&c, 1).toStdString();
}

TEST(PasteBlanks, SameAsQtWhiteSpace)
{
    int blanks = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;  // not a character: no UTF-8 for it
        // Between two numbers of one half only a blank can stand: a mark, a separator
        // or a digit there makes another form, which the other half does not share.
        const bool read = paste::ReadPastedPosition("51" + Utf8(c) + "28 40 N 0 0 5.31 W", ".").has_value();
        ASSERT_EQ(read, QChar::isSpace(c)) << "U+" << std::hex << static_cast<unsigned>(c);
        blanks += read;
    }
    EXPECT_GT(blanks, 20);
}

}  // namespace
