#include "failure_causes.h"

#include "case_name.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using gateway::FailureCause;
using gateway::TransferFacts;

constexpr auto Limit = std::chrono::seconds{15};
constexpr const char* Host = "gw.example";

TransferFacts Code(CURLcode code) {
    TransferFacts facts;
    facts.curlCode = code;
    return facts;
}

TransferFacts ThroughProxy(CURLcode code) {
    TransferFacts facts = Code(code);
    facts.throughProxy = true;
    return facts;
}

struct CauseCase {
    const char* name;
    TransferFacts facts;
    const char* words;
};

class FailureWords : public testing::TestWithParam<CauseCase> {};

// The host and the limit are those that HttpGet hands over with the cause.
TEST_P(FailureWords, NameTheCauseInPlainWords) {
    gateway::Failure failure(gateway::CauseOf(GetParam().facts), GetParam().facts.curlCode);
    failure.host = Host;
    failure.limit = Limit;
    EXPECT_EQ(gateway::FailureText(failure), GetParam().words);
}

TransferFacts Refused(TransferFacts facts) {
    facts.refusedBySystem = true;
    return facts;
}

TransferFacts Connected(TransferFacts facts) {
    facts.connected = true;
    return facts;
}

TransferFacts ProxyAnswered(TransferFacts facts, long status) {
    facts.proxyStatus = status;
    return facts;
}

TransferFacts ChainTrusted(TransferFacts facts, bool trusted) {
    facts.certificateChainTrusted = trusted;
    return facts;
}

TransferFacts OwnCheck(FailureCause cause) {
    TransferFacts facts = Code(CURLE_WRITE_ERROR);
    facts.ownCheck = cause;
    return facts;
}

TransferFacts TotalLimitReached(TransferFacts facts) {
    facts.totalLimitReached = true;
    return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureWords,
    testing::Values(
        CauseCase{"HostNotFound", Code(CURLE_COULDNT_RESOLVE_HOST),
                  "The gateway's host gw.example was not found."},
        CauseCase{"ProxyNotFound", ThroughProxy(CURLE_COULDNT_RESOLVE_PROXY),
                  "The proxy gw.example was not found."},
        CauseCase{"Refused", Refused(Code(CURLE_COULDNT_CONNECT)),
                  "gw.example refused the connection."},
        CauseCase{"Unreachable", Code(CURLE_COULDNT_CONNECT), "gw.example could not be reached."},
        CauseCase{"ProxyRefused", Refused(ThroughProxy(CURLE_COULDNT_CONNECT)),
                  "The proxy gw.example refused the connection."},
        CauseCase{"ProxyUnreachable", ThroughProxy(CURLE_COULDNT_CONNECT),
                  "The proxy gw.example could not be reached."},
        CauseCase{"NoAnswer", Code(CURLE_OPERATION_TIMEDOUT),
                  "No answer from gw.example within 15 seconds."},
        CauseCase{"ProxyNoAnswer", ThroughProxy(CURLE_OPERATION_TIMEDOUT),
                  "No answer from the proxy gw.example within 15 seconds."},
        CauseCase{"Stalled", Connected(Code(CURLE_OPERATION_TIMEDOUT)),
                  "The reply from gw.example stopped for 15 seconds."},
        CauseCase{"TooLongInAll", TotalLimitReached(Connected(Code(CURLE_OPERATION_TIMEDOUT))),
                  "The reply from gw.example took longer than 15 seconds."},
        CauseCase{"NotTrusted", ChainTrusted(Code(CURLE_PEER_FAILED_VERIFICATION), false),
                  "The certificate of gw.example is not trusted."},
        CauseCase{"ForAnotherName", ChainTrusted(Code(CURLE_PEER_FAILED_VERIFICATION), true),
                  "The certificate of gw.example is for another name."},
        CauseCase{"BackendTellsNotWhich", Code(CURLE_PEER_FAILED_VERIFICATION),
                  "The certificate of gw.example is not trusted or is for another name."},
        CauseCase{"NoSecureConnection", Code(CURLE_SSL_CONNECT_ERROR),
                  "No secure connection to gw.example could be set up."},
        CauseCase{"TunnelNeedsSignIn", ProxyAnswered(ThroughProxy(CURLE_RECV_ERROR), 407),
                  "The proxy gw.example asks for a sign-in."},
        CauseCase{"PlainRequestNeedsSignIn", ProxyAnswered(ThroughProxy(CURLE_OK), 407),
                  "The proxy gw.example asks for a sign-in."},
        CauseCase{"TunnelRefused", ProxyAnswered(ThroughProxy(CURLE_RECV_ERROR), 403),
                  "The proxy gw.example refused the request."},
        CauseCase{"BrokenAfterTunnel", ProxyAnswered(ThroughProxy(CURLE_RECV_ERROR), 200),
                  "The connection to gw.example broke off."},
        CauseCase{"DeclaredTooLarge", Code(CURLE_FILESIZE_EXCEEDED),
                  "The reply from gw.example is over 1 MiB."},
        CauseCase{"ReceivedTooLarge", OwnCheck(FailureCause::ReplyTooLarge),
                  "The reply from gw.example is over 1 MiB."},
        CauseCase{"LengthUnclear", OwnCheck(FailureCause::ReplyLengthUnclear),
                  "The length of the reply from gw.example is unclear."},
        CauseCase{"DownToHttp", OwnCheck(FailureCause::RedirectToPlainHttp),
                  "gw.example redirected from https to plain http."},
        CauseCase{"RedirectElsewhere", Code(CURLE_UNSUPPORTED_PROTOCOL),
                  "gw.example redirected to an address that is not http or https."},
        CauseCase{"TooManyRedirects", Code(CURLE_TOO_MANY_REDIRECTS),
                  "gw.example redirected more than 5 times."},
        CauseCase{"NothingBack", Code(CURLE_GOT_NOTHING),
                  "gw.example closed the connection without a reply."},
        CauseCase{"CutShort", Code(CURLE_PARTIAL_FILE), "The connection to gw.example broke off."},
        CauseCase{"NotHttp", Code(CURLE_WEIRD_SERVER_REPLY),
                  "The reply from gw.example is not HTTP."},
        CauseCase{"AnyOtherCode", Code(CURLE_BAD_FUNCTION_ARGUMENT),
                  "The request to gw.example failed (libcurl error 43)."}),
    testsupport::CaseName{});

struct LimitCase {
    const char* name;
    std::chrono::milliseconds limit;
    const char* words;
};

class LimitWords : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitWords, ReadAsSeconds) {
    gateway::Failure failure(FailureCause::NoAnswerInTime);
    failure.host = Host;
    failure.limit = GetParam().limit;
    EXPECT_EQ(gateway::FailureText(failure), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Table, LimitWords,
                         testing::Values(LimitCase{"One", std::chrono::seconds{1},
                                                   "No answer from gw.example within 1 second."},
                                         LimitCase{"Half", std::chrono::milliseconds{500},
                                                   "No answer from gw.example within 0.5 seconds."},
                                         LimitCase{"Whole", std::chrono::seconds{30},
                                                   "No answer from gw.example within 30 seconds."}),
                         testsupport::CaseName{});

TEST(FailureWords, ContentWithoutHexFormSaysWhy) {
    EXPECT_EQ(gateway::FailureText(gateway::Failure(FailureCause::NoContent)),
              "There is no content to send.");
    EXPECT_EQ(gateway::FailureText(gateway::Failure(FailureCause::ContentTooLong)),
              "The content is too long: at most 32767 characters travel as Unicode hex.");
}

} // namespace
