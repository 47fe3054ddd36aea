/*
 * Checks the conversion of UTF-16 text to hex digits, first with a table of short texts and then
 * at the limits of length, where empty or overlong text must give no result.
 */
#include "gateway/unicode_hex.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HexCase {
    const char* name;
    std::u16string text;
    std::u16string hex;
};

class EncodeUnicodeHexTable : public testing::TestWithParam<HexCase> {};

TEST_P(EncodeUnicodeHexTable, GivesFourUpperCaseDigitsPerCodeUnit) {
    EXPECT_EQ(gateway::EncodeUnicodeHex(GetParam().text), GetParam().hex);
}

// Small values keep their leading zeros, and units from 8000 up must not be sign-extended. Each
// unit is converted alone, so a surrogate pair gives two groups and a lone surrogate is kept, not
// replaced. The NUL row gives its length explicitly, because a literal would be read as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeUnicodeHexTable,
    testing::Values(HexCase{"SingleLetter", u"A", u"0041"},
                    HexCase{"Punctuation", u"Hi!", u"004800690021"},
                    HexCase{"NulUnit", std::u16string(1, u'\0'), u"0000"},
                    HexCase{"LatinAccent", u"\u00E9", u"00E9"},
                    HexCase{"ThreeSignificantDigits", u"\u0FFF", u"0FFF"},
                    HexCase{"LowestNegativeAsSigned", u"\u8000", u"8000"},
                    HexCase{"HighestUnit", u"\uFFFF", u"FFFF"},
                    HexCase{"HanCharacters", u"\u6E2C\u8A66", u"6E2C8A66"},
                    HexCase{"SurrogatePairStaysTwoGroups", u"\U0001F600", u"D83DDE00"},
                    HexCase{"LoneSurrogate", u"\xDC00", u"DC00"},
                    HexCase{"LettersNeverLowerCase", u"\uABCD\u00EF", u"ABCD00EF"},
                    HexCase{"LineBreaks", u"\r\n", u"000D000A"}),
    testsupport::CaseName{});

TEST(EncodeUnicodeHex, EmptyTextHasNoHexForm) {
    EXPECT_EQ(gateway::EncodeUnicodeHex(u""), std::nullopt);
}

TEST(EncodeUnicodeHex, LongestAcceptedTextEncodesWhole) {
    const std::u16string text(32767, u'\u8A66');
    const auto hex = gateway::EncodeUnicodeHex(text);
    ASSERT_TRUE(hex.has_value());
    // Four digits for each of the 32767 units: 32767 * 4 = 131068.
    EXPECT_EQ(hex->size(), 131068u);
    EXPECT_EQ(hex->substr(0, 8), u"8A668A66");
    EXPECT_EQ(hex->substr(hex->size() - 4), u"8A66");
}

TEST(EncodeUnicodeHex, OneUnitOverTheLimitFails) {
    EXPECT_EQ(gateway::EncodeUnicodeHex(std::u16string(32768, u'A')), std::nullopt);
    // Far over the limit as well: 70000 would wrap to 4464 in a 16-bit count and look acceptable.
    EXPECT_EQ(gateway::EncodeUnicodeHex(std::u16string(70000, u'A')), std::nullopt);
}

} // namespace
