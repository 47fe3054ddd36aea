#include "gateway/reply_text.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DecodeCase {
    const char* name;
    std::string body;
    std::string contentType;
    std::u16string text;
};

class DecodeReplyTextTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeReplyTextTable, DecodesByMarkThenCharsetThenUtf8) {
    EXPECT_EQ(gateway::DecodeReplyText(GetParam().body, GetParam().contentType), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeReplyTextTable,
    testing::Values(
        DecodeCase{"PlainAscii", "OK 120001", "text/plain", u"OK 120001"},
        DecodeCase{"Utf8WithoutLabel", "\xE8\x97\x8D ok", "", u"\u85CD ok"},
        DecodeCase{"Utf8Label", "caf\xC3\xA9", "text/html; charset=utf-8", u"caf\u00E9"},
        DecodeCase{"Utf8Bom", "\xEF\xBB\xBFok", "text/plain; charset=iso-8859-1", u"ok"},
        DecodeCase{"Utf16LeBomBeatsLabel", std::string("\xFF\xFEO\0K\0", 6),
                   "text/plain; charset=utf-8", u"OK"},
        DecodeCase{"Utf16BeBom", std::string("\xFE\xFF\x85\xCD\0!", 6), "", u"\u85CD!"},
        DecodeCase{"Utf16LeLabel", std::string("h\0i\0", 4), "text/plain; charset=UTF-16LE", u"hi"},
        DecodeCase{"Utf16OddByte", std::string("\xFF\xFEO\0K", 5), "", u"O\uFFFD"},
        DecodeCase{"Utf16LoneSurrogate",
                   std::string("\xFF\xFE\x3D\xD8"
                               "A\0",
                               6),
                   "", u"\uFFFDA"},
        DecodeCase{"Utf16LabelWithoutBomIsLittleEndian", std::string("h\0i\0", 4),
                   "text/plain; charset=utf-16", u"hi"},
        DecodeCase{"Utf32LeBomBeatsUtf16LeBom", std::string("\xFF\xFE\0\0O\0\0\0K\0\0\0", 12),
                   "text/plain; charset=utf-16le", u"OK"},
        DecodeCase{"Utf32BeBom", std::string("\0\0\xFE\xFF\0\0\x85\xCD\0\x01\xF6\x00", 12), "",
                   u"\u85CD\U0001F600"},
        DecodeCase{"Utf32LeBomAlone", std::string("\xFF\xFE\0\0", 4), "", u""},
        DecodeCase{"Utf32LeLabel", std::string("\x00\xF6\x01\x00!\0\0\0", 8),
                   "text/plain; charset=UTF-32LE", u"\U0001F600!"},
        DecodeCase{"Utf32BeLabel", std::string("\0\0\0h\0\0\0i", 8), "text/plain; charset=utf-32be",
                   u"hi"},
        DecodeCase{"Utf32LabelWithoutBomIsBigEndian", std::string("\0\0\0h\0\0\0i", 8),
                   "text/plain; charset=utf-32", u"hi"},
        DecodeCase{"Utf32Surrogate", std::string("\xFF\xFE\0\0\x00\xD8\0\0A\0\0\0", 12), "",
                   u"\uFFFDA"},
        DecodeCase{"Utf32BeyondUnicode", std::string("\0\0\xFE\xFF\0\x11\0\0\0\0\0B", 12), "",
                   u"\uFFFDB"},
        DecodeCase{"Utf32LabelledSurrogate", std::string("\x00\xDC\0\0A\0\0\0", 8),
                   "text/plain; charset=utf-32le", u"\uFFFDA"},
        DecodeCase{"Utf32TruncatedLastUnit", std::string("\xFF\xFE\0\0A\0\0\0B\0", 10), "",
                   u"A\uFFFD"},
        DecodeCase{"Latin1Label", "caf\xE9 \xA3", "text/plain; charset=ISO-8859-1",
                   u"caf\u00E9 \u00A3"},
        DecodeCase{"QuotedLabel", "\xE9", "text/plain; charset=\"latin1\"", u"\u00E9"},
        DecodeCase{"CharsetInsideAnotherQuotedValue", "caf\xC3\xA9",
                   "text/plain; x=\"a;charset=latin1\"; charset=utf-8", u"caf\u00E9"},
        DecodeCase{"CharsetAmongSemicolonsInsideAQuotedValue", "caf\xC3\xA9",
                   "text/plain; x=\"a;charset=latin1;b\"; charset=utf-8", u"caf\u00E9"},
        DecodeCase{"CharsetInsideAQuotedValueAlone", "caf\xC3\xA9",
                   "text/plain; x=\"charset=latin1\"", u"caf\u00E9"},
        DecodeCase{"EscapedQuoteInsideAQuotedValue", "caf\xC3\xA9",
                   "text/plain; x=\"a\\\";charset=latin1\"; charset=utf-8", u"caf\u00E9"},
        DecodeCase{"EscapesInAQuotedLabel", "\xE9", "text/plain; charset=\"lat\\in1\"", u"\u00E9"},
        DecodeCase{"LabelAfterAParameterWithoutValue", "\xE9", "text/plain; flag; charset=latin1",
                   u"\u00E9"},
        DecodeCase{"Windows1252Label", "\x80", "text/plain;charset=windows-1252", u"\u20AC"},
        DecodeCase{"ShiftJisLabel", "\x82\xA0", "text/plain; charset=Shift_JIS", u"\u3042"},
        DecodeCase{"UnknownLabelFallsBackToUtf8", "\xC3\xA9", "text/plain; charset=nonsense-9",
                   u"\u00E9"},
        DecodeCase{"InvalidInLabelledCharset", "a\x80z", "text/plain; charset=us-ascii",
                   u"a\uFFFDz"},
        DecodeCase{"TruncatedUtf8", "ok\xE8\x97", "", u"ok\uFFFD"},
        DecodeCase{"StrayContinuationBytes", "\x80\xBF", "", u"\uFFFD\uFFFD"},
        DecodeCase{"OverlongSlash", "\xC0\xAF", "", u"\uFFFD\uFFFD"},
        DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", "", u"\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", "", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"FourByteUtf8", "\xF0\x9F\x98\x80", "", u"\U0001F600"},
        DecodeCase{"EmptyBody", "", "text/plain", u""}),
    testsupport::CaseName{});

} // namespace
