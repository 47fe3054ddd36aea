/*
 * Runs five pure text functions over tables of inputs and expected results: counting message
 * segments, decoding hex and UTF-8 content, splitting recipient lists and recognising phone
 * numbers. For each function a row struct holds one case, an empty fixture carries the row as the
 * test parameter, and a single test body compares the function's result with the row. The rows
 * share no state, so they can run in any order. A new case needs only a new row, with a name
 * unique in its table.
 */
#include "sandbox/sms_text.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The result has times × piece.size() UTF-16 units, so a piece of two characters such as "éΔ"
// repeated 80 times gives 160 units.
std::u16string Repeated(std::u16string_view piece, std::size_t times) {
    std::u16string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct SegmentRow {
    std::string name;
    std::u16string text;
    std::size_t segments;
};

class Segments : public testing::TestWithParam<SegmentRow> {};

TEST_P(Segments, FollowTheGsmAndUcs2Limits) {
    EXPECT_EQ(sandbox::CountSegments(GetParam().text), GetParam().segments);
}

// A GSM text fits one segment up to 160 septets; beyond that each segment carries 153, so 306 = 2
// × 153 still takes two and 307 takes three. UCS-2 follows the same pattern with 70 and 67 units:
// 134 = 2 × 67, and 135 needs a third. The euro sign costs two septets, so 80 make 160 and 81 make
// 162. In the mixed rows one character outside the GSM alphabet switches the whole text to UCS-2:
// 70 + 1 units, or 69 + 2 for a surrogate pair, both give 71 and so two segments.
INSTANTIATE_TEST_SUITE_P(
    Table, Segments,
    testing::Values(SegmentRow{"Gsm160InOne", Repeated(u"a", 160), 1},
                    SegmentRow{"Gsm161InTwo", Repeated(u"a", 161), 2},
                    SegmentRow{"Gsm306InTwo", Repeated(u"a", 306), 2},
                    SegmentRow{"Gsm307InThree", Repeated(u"a", 307), 3},
                    SegmentRow{"GsmAccentsAndGreekAreSeptets", Repeated(u"éΔ", 80), 1},
                    SegmentRow{"ExtensionCharactersTakeTwoSeptets", Repeated(u"€", 80), 1},
                    SegmentRow{"ExtensionCharactersPastOneSegment", Repeated(u"€", 81), 2},
                    SegmentRow{"Ucs2SeventyInOne", Repeated(u"藍", 70), 1},
                    SegmentRow{"Ucs2SeventyOneInTwo", Repeated(u"藍", 71), 2},
                    SegmentRow{"Ucs2134InTwo", Repeated(u"藍", 134), 2},
                    SegmentRow{"Ucs2135InThree", Repeated(u"藍", 135), 3},
                    SegmentRow{"OneNonGsmCharacterMakesAllUcs2", Repeated(u"a", 70) + u"á", 2},
                    SegmentRow{"SurrogatePairCountsTwoUnits", Repeated(u"a", 69) + u"\U0001F600",
                               2},
                    SegmentRow{"LatinAndChineseInOne", u"Hello 123, 藍柚測試", 1}),
    testsupport::CaseName{});

// An empty optional means the input must be rejected, which is a different result from decoding to
// an empty text.
struct HexRow {
    std::string name;
    std::string hex;
    std::optional<std::u16string> text;
};

class HexContent : public testing::TestWithParam<HexRow> {};

TEST_P(HexContent, DecodesOnlyWholeUpperCaseGroups) {
    EXPECT_EQ(sandbox::DecodeUnicodeHex(GetParam().hex), GetParam().text);
}

// Four digits make one UTF-16 unit, high digit first: "6E2C8A66" is read as 6E2C and 8A66.
// Surrogates are passed through as two separate units. The sign row matters because common number
// parsers such as strtoul accept "+041", and the empty row because no group at all counts as
// invalid here.
INSTANTIATE_TEST_SUITE_P(Table, HexContent,
                         testing::Values(HexRow{"OneGroup", "0041", u"A"},
                                         HexRow{"SeveralGroups", "6E2C8A66", u"測試"},
                                         HexRow{"SurrogatesStayUnits", "D83DDE00", u"\U0001F600"},
                                         HexRow{"HighUnit", "FFFF", u"\uFFFF"},
                                         HexRow{"Empty", "", std::nullopt},
                                         HexRow{"LowerCase", "00e9", std::nullopt},
                                         HexRow{"NotWholeGroups", "00410", std::nullopt},
                                         HexRow{"NotHex", "00G1", std::nullopt},
                                         HexRow{"SignInGroup", "+041", std::nullopt}),
                         testsupport::CaseName{});

struct Utf8Row {
    std::string name;
    std::string bytes;
    std::optional<std::u16string> text;
};

class TypedContent : public testing::TestWithParam<Utf8Row> {};

TEST_P(TypedContent, DecodesValidUtf8Only) {
    EXPECT_EQ(sandbox::DecodeUtf8(GetParam().bytes), GetParam().text);
}

// Unlike the hex form, empty input is valid and gives empty text. The byte FF never occurs in
// UTF-8, and "\xE8\x97" lacks the third byte that its lead byte announces. One bad byte rejects
// the whole input, including the "A" before it.
INSTANTIATE_TEST_SUITE_P(Table, TypedContent,
                         testing::Values(Utf8Row{"Ascii", "Hello", u"Hello"},
                                         Utf8Row{"Empty", "", u""},
                                         Utf8Row{"Chinese", "\xE8\x97\x8D\xE6\x9F\x9A", u"藍柚"},
                                         Utf8Row{"BeyondBmp", "\xF0\x9F\x98\x80", u"\U0001F600"},
                                         Utf8Row{"InvalidByte", "A\xFF", std::nullopt},
                                         Utf8Row{"Truncated", "\xE8\x97", std::nullopt}),
                         testsupport::CaseName{});

// The expected entries are views, so they must refer to string literals, as below; a view of a
// temporary string would dangle by the time the test runs.
struct RecipientsRow {
    std::string name;
    std::string recipients;
    std::vector<std::string_view> entries;
};

class Recipients : public testing::TestWithParam<RecipientsRow> {};

TEST_P(Recipients, SplitAtCommasAndTrim) {
    EXPECT_EQ(sandbox::SplitRecipients(GetParam().recipients), GetParam().entries);
}

// Splitting comes first and trimming second: " 1 ,\r\n\t2 \n,3" splits into " 1 ", "\r\n\t2 \n"
// and "3", which trim to "1", "2" and "3". Entries that are empty are dropped, and whitespace
// inside an entry is left for the phone number check to refuse.
INSTANTIATE_TEST_SUITE_P(
    Table, Recipients,
    testing::Values(RecipientsRow{"One", "85299887766", {"85299887766"}},
                    RecipientsRow{"TwoEndingInALineBreak",
                                  "85299887766,85299887765\r\n",
                                  {"85299887766", "85299887765"}},
                    RecipientsRow{"SpacesAndLineBreaks", " 1 ,\r\n\t2 \n,3", {"1", "2", "3"}},
                    RecipientsRow{"EmptyEntriesLeftOut", ",1,,2,", {"1", "2"}},
                    RecipientsRow{"InnerSpaceKept", "1 2", {"1 2"}},
                    RecipientsRow{"Nothing", " \r\n", {}}),
    testsupport::CaseName{});

struct PhoneRow {
    std::string name;
    std::string recipient;
    bool isPhoneNumber;
};

class PhoneNumbers : public testing::TestWithParam<PhoneRow> {};

TEST_P(PhoneNumbers, AreDigitsWithAnOptionalPlus) {
    EXPECT_EQ(sandbox::IsPhoneNumber(GetParam().recipient), GetParam().isPhoneNumber);
}

// The limit is 15 digits, and at least one digit is needed, so a lone plus fails. The plus counts
// only as the first character.
INSTANTIATE_TEST_SUITE_P(Table, PhoneNumbers,
                         testing::Values(PhoneRow{"Digits", "85299887766", true},
                                         PhoneRow{"LeadingPlus", "+85299887766", true},
                                         PhoneRow{"FifteenDigits", "123456789012345", true},
                                         PhoneRow{"SixteenDigits", "1234567890123456", false},
                                         PhoneRow{"PlusAlone", "+", false},
                                         PhoneRow{"Letters", "85299a", false},
                                         PhoneRow{"InnerSpace", "852 99", false},
                                         PhoneRow{"PlusInside", "852+99", false}),
                         testsupport::CaseName{});

} // namespace
