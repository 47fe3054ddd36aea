#include "http_rules.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FramingCase {
    const char* name;
    bool transferEncoding;
    std::vector<std::string> contentLengths; // one element a field, as it arrived
    bool unambiguous;
};

class FramingTable : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingTable, OneWayToTheBodysEndOrNone) {
    EXPECT_EQ(
        gateway::HasUnambiguousFraming(GetParam().transferEncoding, GetParam().contentLengths),
        GetParam().unambiguous);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, FramingTable,
    testing::Values(FramingCase{"NoFraming", false, {}, true},
                    FramingCase{"OneLength", false, {"5"}, true},
                    FramingCase{"ZeroLength", false, {"0"}, true},
                    FramingCase{"RepeatedLength", false, {"5", "5"}, true},
                    FramingCase{"RepeatedInOneField", false, {"5, 5"}, true},
                    FramingCase{"RepeatedWithTabs", false, {"5\t,\t5"}, true},
                    FramingCase{"DisagreeingLengths", false, {"11", "5"}, false},
                    FramingCase{"DisagreeingInOneField", false, {"11, 5"}, false},
                    FramingCase{"DisagreeingInTheLastField", false, {"5", "5, 6"}, false},
                    FramingCase{"EmptyValue", false, {""}, false},
                    FramingCase{"EmptyListElement", false, {"5,"}, false},
                    FramingCase{"NotANumber", false, {"5, x"}, false},
                    FramingCase{"Negative", false, {"-1"}, false},
                    FramingCase{"PlusSign", false, {"+5"}, false},
                    FramingCase{"Hexadecimal", false, {"0x5"}, false},
                    FramingCase{"BeyondSixtyFourBits", false, {"18446744073709551616"}, false},
                    FramingCase{"LargestSixtyFourBits", false, {"18446744073709551615"}, true},
                    FramingCase{"ChunkedAlone", true, {}, true},
                    FramingCase{"ChunkedWithALength", true, {"5"}, false},
                    FramingCase{"ChunkedWithAZeroLength", true, {"0"}, false}),
    testsupport::CaseName{});

struct RedirectCase {
    const char* name;
    const char* url;
    std::string protocols;
};

class RedirectProtocolsTable : public testing::TestWithParam<RedirectCase> {};

TEST_P(RedirectProtocolsTable, HttpsIsNeverLeftForHttp) {
    EXPECT_EQ(gateway::RedirectProtocols(GetParam().url), GetParam().protocols);
}

INSTANTIATE_TEST_SUITE_P(
    Bases, RedirectProtocolsTable,
    testing::Values(RedirectCase{"Https", "https://gw.example", "https"},
                    RedirectCase{"HttpsInCapitals", "HTTPS://gw.example", "https"},
                    RedirectCase{"HttpsMixedCase", "hTtPs://gw.example:443", "https"},
                    RedirectCase{"Http", "http://127.0.0.1:8808", "http,https"},
                    RedirectCase{"HttpInCapitals", "HTTP://gw.example", "http,https"},
                    RedirectCase{"HttpsWithoutSlashes", "https:gw.example", "http,https"},
                    RedirectCase{"Empty", "", "http,https"}),
    testsupport::CaseName{});

struct StepDownCase {
    std::string name;
    std::string from;
    std::string location;
    bool stepsDown;
};

class StepDownTable : public testing::TestWithParam<StepDownCase> {};

TEST_P(StepDownTable, OnlyHttpsToPlainHttpStepsDown) {
    EXPECT_EQ(gateway::StepsDownFromHttps(GetParam().from, GetParam().location),
              GetParam().stepsDown);
}

INSTANTIATE_TEST_SUITE_P(
    Hops, StepDownTable,
    testing::Values(StepDownCase{"HttpsToHttp", "https://a.example/x", "http://b.example/", true},
                    StepDownCase{"HttpsToHttpInCapitals", "HTTPS://a.example/x", "HTTP://b/", true},
                    StepDownCase{"HttpsToHttpAfterSpaces", "https://a/x", "  http://b/", true},
                    StepDownCase{"HttpsToHttps", "https://a/x", "https://b/", false},
                    StepDownCase{"HttpsToARelativePath", "https://a/x", "/moved", false},
                    StepDownCase{"HttpsToAPathStartingHttp", "https://a/x", "http-status", false},
                    StepDownCase{"HttpsToSchemeRelative", "https://a/x", "//b/moved", false},
                    StepDownCase{"HttpToHttp", "http://a/x", "http://b/", false},
                    StepDownCase{"HttpToHttps", "http://a/x", "https://b/", false}),
    testsupport::CaseName{});

} // namespace
