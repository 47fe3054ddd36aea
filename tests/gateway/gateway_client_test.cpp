#include "gateway/gateway_client.h"
#include "loopback_server.h"

#include "case_name.h"
#include "short_send.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::CannedReply;
using testsupport::LoopbackServer;
using testsupport::MisbehavingServer;
using testsupport::RawReplyServer;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Short limits so a silent server fails the call within the test's patience.
gateway::HttpOptions QuickOptions() {
    gateway::HttpOptions options;
    options.connectTimeout = std::chrono::seconds{2};
    options.stallTimeout = std::chrono::seconds{1};
    options.totalTimeout = std::chrono::seconds{2};
    return options;
}

const gateway::UserCreditRequest Credentials{.username = u"u", .password = u"p"};

using gatewaytest::ShortSend;

class GatewayClientOnLoopback : public testing::Test {
protected:
    LoopbackServer server;
    gateway::GatewayClient client{server.baseUrl(), QuickOptions()};

    testsupport::RecordedRequest onlyRequest() const {
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? testsupport::RecordedRequest{} : requests.front();
    }
};

TEST_F(GatewayClientOnLoopback, SendSmsMakesOneGetWithTheExactTarget) {
    server.setReply({200, "OK 120001"});
    const auto reply = client.f_sendsms({.username = u"alice",
                                         .password = u"pw",
                                         .content = u"Hi",
                                         .langeng = u"0",
                                         .recipient = u"85299887766,85299887765\r\n",
                                         .dos = u"now",
                                         .senderid = u"quillmere"});
    EXPECT_EQ(reply, u"OK 120001");
    const auto request = onlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/zibweb/f_sendsms.aspx?username=alice&password=pw&content=00480069"
                              "&langeng=0&recipient=85299887766,85299887765%0D%0A&dos=now"
                              "&senderid=quillmere");
}

TEST_F(GatewayClientOnLoopback, StatusCreditAndQueueSendTheirExactTargets) {
    server.setReply({200, "1"});
    EXPECT_EQ(
        client.f_getsmsdstatus({.username = u"alice", .password = u"pw", .smsdid = u"120000"}),
        u"1");
    EXPECT_EQ(client.f_getusercredit({.username = u"alice", .password = u"pw"}), u"1");
    EXPECT_EQ(client.f_getserverqueue({}), u"1");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target,
              "/zibweb/f_getsmsdstatus.aspx?username=alice&password=pw&smsdid=120000");
    EXPECT_EQ(requests[1].target, "/zibweb/f_getusercredit.aspx?username=alice&password=pw");
    EXPECT_EQ(requests[2].target, "/zibweb/f_getserverqueue.aspx?username=&password=");
}

struct HostileCase {
    const char* name;
    std::u16string text;
    std::string decoded; // the UTF-8 the server's query decoder must yield
};

class HostileValues : public GatewayClientOnLoopback,
                      public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileValues, ServerDecodesExactlyTheTypedTextInEveryField) {
    const std::u16string& text = GetParam().text;
    const std::string& decoded = GetParam().decoded;
    ASSERT_TRUE(client
                    .f_sendsms({.username = text,
                                .password = text,
                                .content = text,
                                .langeng = u"1",
                                .recipient = text,
                                .dos = text,
                                .senderid = text})
                    .has_value());
    ASSERT_TRUE(
        client.f_getsmsdstatus({.username = text, .password = text, .smsdid = text}).has_value());
    ASSERT_TRUE(client.f_getusercredit({.username = text, .password = text}).has_value());
    ASSERT_TRUE(client.f_getserverqueue({.username = text, .password = text}).has_value());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].query, (Pairs{{"username", decoded},
                                        {"password", decoded},
                                        {"content", decoded},
                                        {"langeng", "1"},
                                        {"recipient", decoded},
                                        {"dos", decoded},
                                        {"senderid", decoded}}));
    EXPECT_EQ(requests[1].query,
              (Pairs{{"username", decoded}, {"password", decoded}, {"smsdid", decoded}}));
    EXPECT_EQ(requests[2].query, (Pairs{{"username", decoded}, {"password", decoded}}));
    EXPECT_EQ(requests[3].query, (Pairs{{"username", decoded}, {"password", decoded}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileValues,
    testing::Values(HostileCase{"Ampersand", u"Tom & Jerry", "Tom & Jerry"},
                    HostileCase{"ExtraKey", u"x&password=evil", "x&password=evil"},
                    HostileCase{"Plus", u"1+1=2", "1+1=2"},
                    HostileCase{"HashAndPercent", u"#%41%", "#%41%"},
                    HostileCase{"SemicolonAndQuestion", u"a;b?c/d", "a;b?c/d"},
                    HostileCase{"LineBreaks", u"line1\r\nline2\n", "line1\r\nline2\n"},
                    HostileCase{"Han", u"\u85CD\u67DA\u6E2C\u8A66",
                                "\xE8\x97\x8D\xE6\x9F\x9A\xE6\xB8\xAC\xE8\xA9\xA6"},
                    HostileCase{"Emoji", u"\U0001F600", "\xF0\x9F\x98\x80"},
                    HostileCase{"LoneSurrogate", u"\xD800!", "\xEF\xBF\xBD!"},
                    HostileCase{"Spaces", u"  padded  ", "  padded  "}),
    testsupport::CaseName{});

TEST_F(GatewayClientOnLoopback, EncodedContentWithoutHexFormFailsWithoutARequest) {
    const gateway::GatewayResult empty = client.f_sendsms(ShortSend(u"", u"0"));
    const gateway::GatewayResult tooLong =
        client.f_sendsms(ShortSend(std::u16string(32768, u'a'), u""));
    ASSERT_EQ(empty, std::nullopt);
    ASSERT_EQ(tooLong, std::nullopt);
    EXPECT_EQ(empty.failure().cause, gateway::FailureCause::NoContent);
    EXPECT_EQ(tooLong.failure().cause, gateway::FailureCause::ContentTooLong);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GatewayClientOnLoopback, EmptyContentAsTypedIsSent) {
    EXPECT_TRUE(client.f_sendsms(ShortSend(u"", u"1")).has_value());
    EXPECT_EQ(onlyRequest().target, "/zibweb/f_sendsms.aspx?username=u&password=p&content="
                                    "&langeng=1&recipient=852&dos=now&senderid=s");
}

TEST_F(GatewayClientOnLoopback, ErrorStatusWithBodyReturnsTheBody) {
    server.setReply({500, "-1 server busy"});
    EXPECT_EQ(client.f_getusercredit(Credentials), u"-1 server busy");
}

TEST_F(GatewayClientOnLoopback, EmptyReplyIsAnEmptyText) {
    server.setReply({200, ""});
    EXPECT_EQ(client.f_getusercredit(Credentials), u"");
}

struct BodyCase {
    const char* name;
    CannedReply reply;
    std::u16string text;
};

class ReplyBodies : public GatewayClientOnLoopback, public testing::WithParamInterface<BodyCase> {};

TEST_P(ReplyBodies, DecodeToText) {
    server.setReply(GetParam().reply);
    EXPECT_EQ(client.f_getserverqueue({.username = u"u", .password = u"p"}), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, ReplyBodies,
    testing::Values(BodyCase{"Utf16WithBom",
                             {200, std::string("\xFF\xFE\x2C\x6E\x66\x8A", 6), "text/plain"},
                             u"\u6E2C\u8A66"},
                    BodyCase{"Latin1",
                             {200,
                              "cr\xE9"
                              "dit: 12",
                              "text/plain; charset=ISO-8859-1"},
                             u"cr\u00E9dit: 12"},
                    BodyCase{"MalformedUtf8",
                             {200, "ok\xFF\xE8\x97", "text/plain; charset=utf-8"},
                             u"ok\uFFFD\uFFFD"},
                    BodyCase{
                        "MultiLine", {200, "line1\r\nline2", "text/plain"}, u"line1\r\nline2"}),
    testsupport::CaseName{});

TEST_F(GatewayClientOnLoopback, RedirectIsFollowed) {
    server.setHandler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/zibweb/f_getusercredit.aspx") {
            response.set_redirect("/moved/credit?x=1", 302);
        } else {
            response.set_content("credit 42", "text/plain");
        }
    });
    EXPECT_EQ(client.f_getusercredit(Credentials), u"credit 42");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/moved/credit?x=1");
}

TEST_F(GatewayClientOnLoopback, EndlessRedirectsFailAfterFiveHops) {
    server.setHandler([](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/again", 302);
    });
    EXPECT_EQ(client.f_getusercredit(Credentials), std::nullopt);
    EXPECT_EQ(server.requests().size(), 6u);
}

TEST_F(GatewayClientOnLoopback, RedirectToAnotherProtocolFails) {
    server.setHandler([](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("ftp://127.0.0.1/credit", 302);
    });
    EXPECT_EQ(client.f_getusercredit(Credentials), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(GatewayClientOnLoopback, SendsNoHeadersOfItsOwn) {
    ASSERT_TRUE(client.f_getusercredit(Credentials).has_value());
    std::vector<std::string> names;
    for (const auto& [name, value] : onlyRequest().headers) {
        // The server adds the peer's and its own address to what arrived.
        if (!name.starts_with("REMOTE_") && !name.starts_with("LOCAL_")) {
            names.push_back(name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Accept", "Host"}));
}

struct ReplySizeCase {
    const char* name;
    std::size_t bytes;
    bool answered;
};

class ReplySizes : public GatewayClientOnLoopback,
                   public testing::WithParamInterface<ReplySizeCase> {};

TEST_P(ReplySizes, ReplyBeyondTheLimitFails) {
    server.setReply({200, std::string(GetParam().bytes, 'x')});
    const auto reply = client.f_getusercredit(Credentials);
    ASSERT_EQ(reply.has_value(), GetParam().answered);
    if (reply) {
        EXPECT_EQ(reply->size(), GetParam().bytes);
    } else {
        EXPECT_EQ(reply.failure().cause, gateway::FailureCause::ReplyTooLarge);
    }
}

INSTANTIATE_TEST_SUITE_P(Limit, ReplySizes,
                         testing::Values(ReplySizeCase{"AtTheLimit", gateway::MaxReplyBytes, true},
                                         ReplySizeCase{"OneByteOver", gateway::MaxReplyBytes + 1,
                                                       false}),
                         testsupport::CaseName{});

constexpr std::size_t OneMiB = 1024 * 1024;
const std::string Ok = "HTTP/1.1 200 OK\r\n";
const std::string MovedToNext = "HTTP/1.1 302 Found\r\nLocation: /next\r\n";
// 29 characters in two chunks.
const std::string ChunkedBody = "e\r\nsmsdid 120000:\r\nf\r\n sent, 1 credit\r\n0\r\n\r\n";

enum class Framing { ContentLength, Chunked, UntilClose };

std::string HexOf(std::size_t number) {
    std::ostringstream hex;
    hex << std::hex << number;
    return hex.str();
}

std::string ReplyFramedBy(Framing framing, const std::string& body) {
    switch (framing) {
    case Framing::ContentLength:
        return Ok + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    case Framing::Chunked:
        return Ok + "Transfer-Encoding: chunked\r\n\r\n" + HexOf(body.size()) + "\r\n" + body +
               "\r\n0\r\n\r\n";
    case Framing::UntilClose:
        break;
    }
    return Ok + "Connection: close\r\n\r\n" + body;
}

struct FramedSizeCase {
    const char* name;
    Framing framing;
    std::size_t bytes;
    bool answered;
};

class FramedReplySizes : public testing::TestWithParam<FramedSizeCase> {};

TEST_P(FramedReplySizes, OneMiBIsTheMostAReplyMayHoldHoweverItIsFramed) {
    const RawReplyServer server(
        {ReplyFramedBy(GetParam().framing, std::string(GetParam().bytes, 'x'))});
    const gateway::GatewayClient client(server.baseUrl(), QuickOptions());
    const auto reply = client.f_getusercredit(Credentials);
    ASSERT_EQ(reply.has_value(), GetParam().answered);
    if (reply) {
        EXPECT_EQ(reply->size(), GetParam().bytes);
    } else {
        EXPECT_EQ(reply.failure().cause, gateway::FailureCause::ReplyTooLarge);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limit, FramedReplySizes,
    testing::Values(
        FramedSizeCase{"ContentLengthOneMiB", Framing::ContentLength, OneMiB, true},
        FramedSizeCase{"ContentLengthOneByteOver", Framing::ContentLength, OneMiB + 1, false},
        FramedSizeCase{"ChunkedOneMiB", Framing::Chunked, OneMiB, true},
        FramedSizeCase{"ChunkedOneByteOver", Framing::Chunked, OneMiB + 1, false},
        FramedSizeCase{"UntilCloseOneMiB", Framing::UntilClose, OneMiB, true},
        FramedSizeCase{"UntilCloseOneByteOver", Framing::UntilClose, OneMiB + 1, false}),
    testsupport::CaseName{});

struct RawExchangeCase {
    const char* name;
    std::vector<std::string> replies;   // one per connection, exactly as sent
    std::optional<std::u16string> text; // none: the reply's length is unclear
};

class RawExchanges : public testing::TestWithParam<RawExchangeCase> {};

TEST_P(RawExchanges, GiveExactlyTheTextOrNoReply) {
    const RawReplyServer server(GetParam().replies);
    const gateway::GatewayClient client(server.baseUrl(), QuickOptions());
    const gateway::GatewayResult reply = client.f_getusercredit(Credentials);
    if (GetParam().text) {
        EXPECT_EQ(reply, *GetParam().text);
    } else {
        ASSERT_EQ(reply, std::nullopt);
        EXPECT_EQ(reply.failure().cause, gateway::FailureCause::ReplyLengthUnclear);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, RawExchanges,
    testing::Values(
        RawExchangeCase{"DisagreeingLengths",
                        {Ok + "Content-Length: 11\r\nContent-Length: 5\r\n\r\ncredit: 100"},
                        std::nullopt},
        RawExchangeCase{"DisagreeingLengthsInOneField",
                        {Ok + "Content-Length: 11, 5\r\n\r\ncredit: 100"},
                        std::nullopt},
        RawExchangeCase{"RepeatedLength",
                        {Ok + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nOK 42"},
                        u"OK 42"},
        RawExchangeCase{
            "RepeatedLengthInOneField", {Ok + "Content-Length: 5, 5\r\n\r\nOK 42"}, u"OK 42"},
        RawExchangeCase{
            "LengthListWithANonNumber", {Ok + "Content-Length: 5, x\r\n\r\nOK 42"}, std::nullopt},
        RawExchangeCase{"DisagreeingLengthsOnARedirect",
                        {MovedToNext + "Content-Length: 3\r\nContent-Length: 0\r\n\r\n",
                         Ok + "Content-Length: 5\r\n\r\nOK 42"},
                        std::nullopt},
        RawExchangeCase{"ChunkedAlone",
                        {Ok + "Transfer-Encoding: chunked\r\n\r\n" + ChunkedBody},
                        u"smsdid 120000: sent, 1 credit"},
        RawExchangeCase{
            "ChunkedWithALength",
            {Ok + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n" + ChunkedBody},
            std::nullopt},
        RawExchangeCase{
            "LengthBeforeChunkedInLowerCase",
            {Ok + "content-length: 5\r\ntransfer-encoding: chunked\r\n\r\n" + ChunkedBody},
            std::nullopt},
        RawExchangeCase{
            "ChunkedWithALengthOnARedirect",
            {MovedToNext + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n" + ChunkedBody,
             Ok + "Content-Length: 5\r\n\r\nOK 42"},
            std::nullopt},
        RawExchangeCase{"ChunkedRedirect",
                        {MovedToNext + "Transfer-Encoding: chunked\r\n\r\n" + ChunkedBody,
                         Ok + "Content-Length: 5\r\n\r\nOK 42"},
                        u"OK 42"},
        RawExchangeCase{
            "EachHopHasItsOwnLength",
            {MovedToNext + "Content-Length: 0\r\n\r\n", Ok + "Content-Length: 5\r\n\r\nOK 42"},
            u"OK 42"},
        RawExchangeCase{"Utf32LittleEndianMark",
                        {Ok + "Content-Type: text/plain\r\nContent-Length: 12\r\n\r\n" +
                         std::string("\xFF\xFE\0\0O\0\0\0K\0\0\0", 12)},
                        u"OK"},
        RawExchangeCase{"Utf32BigEndianMark",
                        {Ok +
                         "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 8\r\n\r\n" +
                         std::string("\0\0\xFE\xFF\0\x01\xF6\x00", 8)},
                        u"\U0001F600"},
        RawExchangeCase{"Utf16LabelWithoutMarkIsLittleEndian",
                        {Ok +
                         "Content-Type: text/plain; charset=utf-16\r\nContent-Length: 4\r\n\r\n" +
                         std::string("h\0i\0", 4)},
                        u"hi"}),
    testsupport::CaseName{});

struct MisbehaviourCase {
    const char* name;
    MisbehavingServer::Mode mode;
    const char* cause;
    std::chrono::seconds stallTimeout = QuickOptions().stallTimeout;
};

class MisbehavingServers : public testing::TestWithParam<MisbehaviourCase> {};

TEST_P(MisbehavingServers, FailTheCallInsteadOfHangingIt) {
    MisbehavingServer server(GetParam().mode);
    gateway::HttpOptions options = QuickOptions();
    options.stallTimeout = GetParam().stallTimeout;
    const gateway::GatewayClient client(server.baseUrl(), options);
    const gateway::GatewayResult reply =
        client.f_getsmsdstatus({.username = u"u", .password = u"p", .smsdid = u"1"});
    ASSERT_EQ(reply, std::nullopt);
    EXPECT_EQ(gateway::FailureText(reply.failure()), GetParam().cause);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MisbehavingServers,
    testing::Values(MisbehaviourCase{"ClosesWithoutReply",
                                     MisbehavingServer::Mode::CloseWithoutReply,
                                     "127.0.0.1 closed the connection without a reply."},
                    MisbehaviourCase{"StallsSilently", MisbehavingServer::Mode::StallSilently,
                                     "The reply from 127.0.0.1 stopped for 1 second."},
                    MisbehaviourCase{"TricklesForever", MisbehavingServer::Mode::TrickleForever,
                                     "The reply from 127.0.0.1 took longer than 2 seconds.",
                                     // Well beyond the whole limit, however slowly a busy machine
                                     // delivers the trickle.
                                     std::chrono::seconds{10}}),
    testsupport::CaseName{});

TEST(GatewayClientFailures, RefusedPortFailsSayingSo) {
    const testsupport::RefusingPort port;
    const gateway::GatewayClient client(port.baseUrl(), QuickOptions());
    const gateway::GatewayResult reply =
        client.f_getserverqueue({.username = u"u", .password = u"p"});
    ASSERT_EQ(reply, std::nullopt);
    EXPECT_EQ(gateway::FailureText(reply.failure()), "127.0.0.1 refused the connection.");
}

// An environment variable set for one test, and put back as it was after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* previous = std::getenv(name)) {
            previous_ = previous;
        }
        Set(name, value.c_str());
    }
    ~ScopedVariable() { Set(name_, previous_ ? previous_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // A null value removes the variable.
    static void Set(const char* name, const char* value) {
#ifdef _WIN32
        _putenv_s(name, value != nullptr ? value : "");
#else
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
#endif
    }

    const char* name_;
    std::optional<std::string> previous_;
};

constexpr const char* CreditQuery = "/zibweb/f_getusercredit.aspx?username=u&password=p";

TEST(HttpGet, PlainHttpGoesThroughTheProxyOfTheEnvironment) {
    LoopbackServer proxy;
    proxy.setReply({200, "credit 7"});
    const ScopedVariable httpProxy("http_proxy", proxy.baseUrl());
    const ScopedVariable noProxy("no_proxy", "");
    const std::string url = std::string("http://gateway.invalid") + CreditQuery;

    const auto reply = gateway::HttpGet(url, QuickOptions());

    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body, "credit 7");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(testsupport::RequestLine(requests.front()), "GET " + url + " HTTP/1.1");
}

TEST(HttpGet, AHostInNoProxyIsReachedDirectly) {
    const testsupport::RefusingPort proxy;
    const ScopedVariable httpProxy("http_proxy", proxy.baseUrl());
    const ScopedVariable noProxy("no_proxy", "127.0.0.1");
    LoopbackServer server;
    server.setReply({200, "credit 7"});

    const auto reply = gateway::HttpGet(server.baseUrl() + CreditQuery, QuickOptions());

    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body, "credit 7");
}

// "http://user:password@127.0.0.1:port" for a server's "http://127.0.0.1:port".
std::string WithUserInfo(const std::string& baseUrl, const std::string& userInfo) {
    const std::string scheme = "http://";
    return scheme + userInfo + "@" + baseUrl.substr(scheme.size());
}

TEST(GatewayClientProxy, AProxyThatAsksForASignInIsNamedWithoutItsCredentials) {
    LoopbackServer proxy;
    proxy.setReply({407, "sign in first"});
    const ScopedVariable httpProxy("http_proxy", WithUserInfo(proxy.baseUrl(), "bob:s3cret"));
    const ScopedVariable noProxy("no_proxy", "");
    const gateway::GatewayClient client("http://gateway.invalid", QuickOptions());

    const gateway::GatewayResult reply = client.f_getusercredit(Credentials);

    ASSERT_EQ(reply, std::nullopt);
    EXPECT_EQ(gateway::FailureText(reply.failure()), "The proxy 127.0.0.1 asks for a sign-in.");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(testsupport::RequestLine(requests.front()),
              "GET http://gateway.invalid" + std::string(CreditQuery) + " HTTP/1.1");
    // Basic, because the proxy's address carries a user name: "bob:s3cret" in base64.
    const auto authorization = requests.front().headers.find("Proxy-Authorization");
    ASSERT_NE(authorization, requests.front().headers.end());
    EXPECT_EQ(authorization->second, "Basic Ym9iOnMzY3JldA==");
}

struct TunnelCase {
    const char* name;
    const char* answer; // the proxy's to the request for a tunnel
    const char* cause;
};

class ProxyTunnels : public testing::TestWithParam<TunnelCase> {};

// https goes through a proxy in a tunnel that the proxy may refuse to open.
TEST_P(ProxyTunnels, ARefusedTunnelNamesTheProxy) {
    const RawReplyServer proxy({std::string(GetParam().answer) + "Content-Length: 0\r\n\r\n"});
    const ScopedVariable httpsProxy("https_proxy", proxy.baseUrl());
    const ScopedVariable noProxy("no_proxy", "");
    const gateway::GatewayClient client("https://gateway.invalid", QuickOptions());

    const gateway::GatewayResult reply = client.f_getusercredit(Credentials);

    ASSERT_EQ(reply, std::nullopt);
    EXPECT_EQ(gateway::FailureText(reply.failure()), GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyTunnels,
    testing::Values(TunnelCase{"SignInAsked", "HTTP/1.1 407 Proxy Authentication Required\r\n",
                               "The proxy 127.0.0.1 asks for a sign-in."},
                    TunnelCase{"Forbidden", "HTTP/1.1 403 Forbidden\r\n",
                               "The proxy 127.0.0.1 refused the request."}),
    testsupport::CaseName{});

TEST(GatewayClientProxy, ARefusingProxyIsNamedWithoutItsCredentials) {
    const testsupport::RefusingPort proxy;
    const ScopedVariable httpsProxy("https_proxy", WithUserInfo(proxy.baseUrl(), "bob:s3cret"));
    const ScopedVariable noProxy("no_proxy", "");
    const gateway::GatewayClient client("https://gateway.invalid", QuickOptions());

    const gateway::GatewayResult reply = client.f_getusercredit(Credentials);

    ASSERT_EQ(reply, std::nullopt);
    EXPECT_EQ(gateway::FailureText(reply.failure()), "The proxy 127.0.0.1 refused the connection.");
}

TEST(GatewayClientFailures, AnUnknownHostIsNamed) {
    const ScopedVariable noProxy("no_proxy", "*");
    const gateway::GatewayClient client("http://gateway.invalid", QuickOptions());

    const gateway::GatewayResult reply = client.f_getusercredit(Credentials);

    ASSERT_EQ(reply, std::nullopt);
    EXPECT_EQ(gateway::FailureText(reply.failure()),
              "The gateway's host gateway.invalid was not found.");
}

TEST(HttpGet, HandsBackTheBodyBytesAndContentTypeUndecoded) {
    LoopbackServer server;
    server.setReply({200,
                     "cr\xE9"
                     "dit",
                     "text/plain; charset=ISO-8859-1"});

    const auto reply = gateway::HttpGet(server.baseUrl() + CreditQuery, QuickOptions());

    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body, "cr\xE9"
                           "dit");
    EXPECT_EQ(reply->contentType, "text/plain; charset=ISO-8859-1");
}

} // namespace
