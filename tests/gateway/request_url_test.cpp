/*
 * Compares the URLs built for four kinds of gateway request with their full expected text, so a
 * change in path, key order or escaping shows up. Some tests pass a request struct through
 * RequestUrl. Tables check SendSmsContent, which picks between typed text and hex, and
 * EncodeQueryValue, which escapes one value, on their own. The langeng field steers the choice of
 * form, and content that needs hex but has no hex form yields no URL at all. HostOfBaseUrl is
 * tested separately, on base URLs alone.
 */
#include "gateway/request_url.h"

#include "case_name.h"
#include "short_send.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Has no slash at the end, since the expected URLs continue with "/zibweb/" straight after it.
constexpr const char* Base = "https://gw.example";

using gatewaytest::ShortSend;

TEST(RequestUrl, SendSmsCarriesSevenPairsInOrder) {
    // RequestUrl returns an optional. Compared directly with a string, an empty one fails the test
    // instead of being dereferenced.
    EXPECT_EQ(gateway::RequestUrl(Base, gateway::SendSmsRequest{.username = u"alice",
                                                                .password = u"secret",
                                                                .content = u"Hello",
                                                                .langeng = u"1",
                                                                .recipient = u"85299887766",
                                                                .dos = u"now",
                                                                .senderid = u"quillmere"}),
              "https://gw.example/zibweb/f_sendsms.aspx?username=alice&password=secret"
              "&content=Hello&langeng=1&recipient=85299887766&dos=now&senderid=quillmere");
}

TEST(RequestUrl, StatusCarriesSmsdid) {
    EXPECT_EQ(gateway::RequestUrl(Base, gateway::SmsdStatusRequest{.username = u"alice",
                                                                   .password = u"secret",
                                                                   .smsdid = u"120000"}),
              "https://gw.example/zibweb/f_getsmsdstatus.aspx?username=alice&password=secret"
              "&smsdid=120000");
}

TEST(RequestUrl, CreditAndQueueCarryOnlyTheCredentials) {
    EXPECT_EQ(gateway::RequestUrl(
                  Base, gateway::UserCreditRequest{.username = u"alice", .password = u"secret"}),
              "https://gw.example/zibweb/f_getusercredit.aspx?username=alice&password=secret");
    EXPECT_EQ(gateway::RequestUrl(
                  Base, gateway::ServerQueueRequest{.username = u"alice", .password = u"secret"}),
              "https://gw.example/zibweb/f_getserverqueue.aspx?username=alice&password=secret");
}

// A default-constructed request has empty fields. Each key must still appear with its "=", so a
// missing value never changes the number or order of pairs.
TEST(RequestUrl, EmptyValuesStillSendTheirKeys) {
    EXPECT_EQ(gateway::RequestUrl(Base, gateway::UserCreditRequest{}),
              "https://gw.example/zibweb/f_getusercredit.aspx?username=&password=");
    EXPECT_EQ(gateway::RequestUrl(Base, gateway::SmsdStatusRequest{}),
              "https://gw.example/zibweb/f_getsmsdstatus.aspx?username=&password=&smsdid=");
}

struct HostCase {
    const char* name;
    std::string baseUrl;
    std::string host;
};

class HostOfBaseUrl : public testing::TestWithParam<HostCase> {};

TEST_P(HostOfBaseUrl, StripsSchemeAndPort) {
    EXPECT_EQ(gateway::HostOfBaseUrl(GetParam().baseUrl), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    BaseUrls, HostOfBaseUrl,
    testing::Values(HostCase{"Name", "https://www.quillmere.example", "www.quillmere.example"},
                    HostCase{"NameAndPort", "https://gw.example:443", "gw.example"},
                    HostCase{"Ipv4AndPort", "http://127.0.0.1:8808", "127.0.0.1"},
                    HostCase{"Ipv6AndPort", "http://[::1]:8808", "::1"},
                    HostCase{"Ipv6", "https://[2001:db8::5]", "2001:db8::5"}),
    testsupport::CaseName{});

struct LangengCase {
    const char* name;
    std::u16string langeng;
    std::u16string content;
    std::string expectedMiddle; // from "&content=" to the recipient
};

class SendSmsLangeng : public testing::TestWithParam<LangengCase> {};

// ShortSend fixes the other five fields, so only the part from content to langeng differs between
// rows. The optional is asserted first because the next line dereferences it.
TEST_P(SendSmsLangeng, OnlyExactlyOneSendsContentAsTyped) {
    const auto url = gateway::RequestUrl(Base, ShortSend(GetParam().content, GetParam().langeng));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(*url, "https://gw.example/zibweb/f_sendsms.aspx?username=u&password=p" +
                        GetParam().expectedMiddle + "&recipient=852&dos=now&senderid=s");
}

// The comparison with "1" is on the whole string, not on its numeric value: " 1" and "01" both
// switch to hex, where "Hi" becomes 0048 0069. The langeng value itself is still sent as given,
// only escaped, so " 1" travels as "%201". Empty content is accepted with "1", as there is nothing
// to convert.
INSTANTIATE_TEST_SUITE_P(
    Variants, SendSmsLangeng,
    testing::Values(LangengCase{"One", u"1", u"Hello", "&content=Hello&langeng=1"},
                    LangengCase{"Zero", u"0", u"Hi", "&content=00480069&langeng=0"},
                    LangengCase{"LeadingSpace", u" 1", u"Hi", "&content=00480069&langeng=%201"},
                    LangengCase{"LeadingZero", u"01", u"Hi", "&content=00480069&langeng=01"},
                    LangengCase{"Empty", u"", u"Hi", "&content=00480069&langeng="},
                    LangengCase{"OneWithEmptyContent", u"1", u"", "&content=&langeng=1"},
                    LangengCase{"Han", u"0", u"\u85CD\u67DA", "&content=85CD67DA&langeng=0"}),
    testsupport::CaseName{});

// Works for both character types because the hex content is UTF-16 while the finished URL is
// narrow text. The piece must be null-terminated, and zero times gives an empty string.
template <typename Char> std::basic_string<Char> Repeated(const Char* piece, std::size_t times) {
    std::basic_string<Char> text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct ContentCase {
    const char* name;
    std::u16string content;
    std::u16string langeng;
    // Nothing here means the content cannot be sent, which differs from an empty string: empty
    // content with langeng "1" is sent as empty.
    std::optional<std::u16string> sent;
};

class SendSmsContentTable : public testing::TestWithParam<ContentCase> {};

TEST_P(SendSmsContentTable, AsTypedOnlyForExactlyOneElseHex) {
    EXPECT_EQ(gateway::SendSmsContent(GetParam().content, GetParam().langeng), GetParam().sent);
}

// The length limit applies to the hex form only. 32767 units become 32767 * 4 = 131068 hex digits
// and pass, one unit more gives nothing, yet the same 32768 units go through as typed with "1".
INSTANTIATE_TEST_SUITE_P(
    Rules, SendSmsContentTable,
    testing::Values(
        ContentCase{"One", u"Hi", u"1", u"Hi"}, ContentCase{"Zero", u"Hi", u"0", u"00480069"},
        ContentCase{"OneWithASpace", u"Hi", u"1 ", u"00480069"},
        ContentCase{"Two", u"Hi", u"2", u"00480069"}, ContentCase{"EmptyAsTyped", u"", u"1", u""},
        ContentCase{"EmptyAsHex", u"", u"0", std::nullopt},
        ContentCase{"LongestAsHex", std::u16string(32767, u'a'), u"0", Repeated(u"0061", 32767)},
        ContentCase{"TooLongForHex", std::u16string(32768, u'a'), u"0", std::nullopt},
        ContentCase{"TooLongForHexAsTyped", std::u16string(32768, u'a'), u"1",
                    std::u16string(32768, u'a')}),
    testsupport::CaseName{});

// Covers both ways to have no hex form, too short and too long. The second uses an empty langeng,
// which counts as "not 1" and so asks for hex too.
TEST(RequestUrl, EncodedContentThatHasNoHexFormGivesNoUrl) {
    EXPECT_EQ(gateway::RequestUrl(Base, ShortSend(u"", u"0")), std::nullopt);
    EXPECT_EQ(gateway::RequestUrl(Base, ShortSend(std::u16string(32768, u'x'), u"")), std::nullopt);
}

struct QueryValueCase {
    const char* name;
    std::u16string value;
    std::string encoded;
};

class QueryValueEncoding : public testing::TestWithParam<QueryValueCase> {};

TEST_P(QueryValueEncoding, EscapesEverythingAQueryDecoderWouldAlter) {
    EXPECT_EQ(gateway::EncodeQueryValue(GetParam().value), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, QueryValueEncoding,
    testing::Values(
        QueryValueCase{"Ampersand", u"Tom & Jerry", "Tom%20%26%20Jerry"},
        QueryValueCase{"EqualsAndPlus", u"a=b+c", "a%3Db%2Bc"},
        QueryValueCase{"HashAndPercent", u"#1 100%", "%231%20100%25"},
        QueryValueCase{"Semicolon", u"x;y", "x%3By"},
        QueryValueCase{"LineBreaks", u"85299887766,85299887765\r\n",
                       "85299887766,85299887765%0D%0A"},
        QueryValueCase{"Controls", std::u16string{u'\0', u'\t', u'\x7F'}, "%00%09%7F"},
        QueryValueCase{"KeptLiterally", u"AZaz09-._~!$'()*,:@/", "AZaz09-._~!$'()*,:@/"},
        QueryValueCase{"QuestionMark", u"How are you?", "How%20are%20you%3F"},
        QueryValueCase{"QuotesAndBrackets", u"\"<>[]{}|\\^`", "%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60"},
        QueryValueCase{"TwoByteUtf8", u"\u00E9", "%C3%A9"},
        QueryValueCase{"ThreeByteUtf8", u"\u85CD", "%E8%97%8D"},
        QueryValueCase{"SurrogatePair", u"\U0001F600", "%F0%9F%98%80"},
        QueryValueCase{"LoneHighSurrogate", u"a\xD83D", "a%EF%BF%BD"},
        QueryValueCase{"LoneLowSurrogate", u"\xDE00z", "%EF%BF%BDz"},
        QueryValueCase{"Empty", u"", ""}),
    testsupport::CaseName{});

// Takes the largest content that still has a hex form through the whole URL, to show that nothing
// is cut off on the way: 32767 characters give 131068 digits between "content=" and "&langeng".
TEST(RequestUrl, LongestEncodedContentIsBuiltWhole) {
    EXPECT_EQ(gateway::RequestUrl(Base, ShortSend(std::u16string(32767, u'\u85CD'), u"0")),
              "https://gw.example/zibweb/f_sendsms.aspx?username=u&password=p&content=" +
                  Repeated("85CD", 32767) + "&langeng=0&recipient=852&dos=now&senderid=s");
}

TEST(RequestUrl, HexContentTravelsUnchanged) {
    // The expected literals are split without regard to the groups of four: the last "0" of one
    // line and "02C" of the next together form 002C, the comma.
    EXPECT_EQ(gateway::RequestUrl(Base, ShortSend(u"Quillmere SMS Testing 123, \u85CD", u"0")),
              "https://gw.example/zibweb/f_sendsms.aspx?username=u&password=p"
              "&content=005100750069006C006C006D0065007200650020"
              "0053004D005300200054006500730074"
              "0069006E006700200031003200330"
              "02C002085CD&langeng=0&recipient=852&dos=now&senderid=s");
}

} // namespace
