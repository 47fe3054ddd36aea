#include "running_sandbox.h"
#include "sandbox_program.h"

#include "gateway/gateway_client.h"
#include "gateway/http_get.h"
#include "gateway/reply_text.h"

#include "case_name.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using sandboxtest::RunningSandbox;

// One call of the client library against the sandbox.
using Call = std::function<gateway::GatewayResult(const RunningSandbox&)>;

const std::u16string Demo = u"demo";
// One SMS segment in UCS-2, to two recipients in a list that ends in a line break, as a pasted
// list does: two credits.
constexpr std::u16string_view TwoScriptContent = u"Hello 123, 藍柚測試";
constexpr std::u16string_view PastedRecipients = u"85299887766,85299887765\r\n";
constexpr std::u16string_view Later = u"2099-12-31 23:59";

gateway::GatewayClient ClientFor(const RunningSandbox& sandbox) {
    return gateway::GatewayClient(sandbox.baseUrl());
}

Call Send(std::u16string content, std::u16string langeng, std::u16string recipient,
          std::u16string dos = u"now", std::u16string password = Demo) {
    return [=](const RunningSandbox& sandbox) {
        return ClientFor(sandbox).f_sendsms({.username = Demo,
                                             .password = password,
                                             .content = content,
                                             .langeng = langeng,
                                             .recipient = recipient,
                                             .dos = dos,
                                             .senderid = u"quillmere"});
    };
}

Call SendToTwo(std::u16string dos = u"now") {
    return Send(std::u16string(TwoScriptContent), u"0", std::u16string(PastedRecipients), dos);
}

Call Status(std::u16string smsdid) {
    return [=](const RunningSandbox& sandbox) {
        return ClientFor(sandbox).f_getsmsdstatus(
            {.username = Demo, .password = Demo, .smsdid = smsdid});
    };
}

Call Credit(std::u16string password = Demo) {
    return [=](const RunningSandbox& sandbox) {
        return ClientFor(sandbox).f_getusercredit({.username = Demo, .password = password});
    };
}

Call Queue() {
    return [](const RunningSandbox& sandbox) {
        return ClientFor(sandbox).f_getserverqueue({.username = Demo, .password = Demo});
    };
}

// A request the client would never build, made with the client library's own GET.
Call Raw(std::string target) {
    return [=](const RunningSandbox& sandbox) -> gateway::GatewayResult {
        const gateway::Outcome<gateway::HttpReply> reply =
            gateway::HttpGet(sandbox.baseUrl() + target);
        if (!reply) {
            return reply.failure();
        }
        return gateway::GatewayResult(gateway::DecodeReplyText(reply->body, reply->contentType));
    };
}

// A comma-separated list of distinct phone numbers.
std::u16string Recipients(std::size_t count) {
    constexpr unsigned long long FirstNumber = 85299880000;
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "" : ",") + std::to_string(FirstNumber + i);
    }
    return std::u16string(list.begin(), list.end());
}

struct ScenarioRow {
    std::string name;
    std::vector<Call> before; // each must get a reply
    Call call;
    std::u16string reply;
};

class SandboxThroughClient : public testing::TestWithParam<ScenarioRow> {};

TEST_P(SandboxThroughClient, RepliesAsTheGatewayWould) {
    const RunningSandbox sandbox;
    for (const Call& step : GetParam().before) {
        ASSERT_TRUE(step(sandbox).has_value());
    }
    EXPECT_EQ(GetParam().call(sandbox), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxThroughClient,
    testing::Values(
        ScenarioRow{"GoodSendToTwo",
                    {},
                    SendToTwo(),
                    u"smsdid 120000: sent, 2 recipients x 1 segment = 2 credits"},
        ScenarioRow{"SendAsTyped",
                    {},
                    Send(u"Hello", u"1", u"85299887766"),
                    u"smsdid 120000: sent, 1 recipient x 1 segment = 1 credit"},
        ScenarioRow{"SendAsTypedBeyondAscii",
                    {},
                    Send(u"藍柚", u"1", u"85299887766"),
                    u"smsdid 120000: sent, 1 recipient x 1 segment = 1 credit"},
        ScenarioRow{"LongGsmSendTakesSegments",
                    {},
                    Send(std::u16string(161, u'a'), u"0", u"85299887766,85299887765"),
                    u"smsdid 120000: sent, 2 recipients x 2 segments = 4 credits"},
        ScenarioRow{"LongUcs2SendTakesSegments",
                    {},
                    Send(std::u16string(71, u'藍'), u"0", u"85299887766"),
                    u"smsdid 120000: sent, 1 recipient x 2 segments = 2 credits"},
        ScenarioRow{"RecipientsTrimmed",
                    {},
                    Send(u"Hi", u"0", u" 85299887766 ,\r\n+85299887765 \r\n,"),
                    u"smsdid 120000: sent, 2 recipients x 1 segment = 2 credits"},
        ScenarioRow{"EachSendGetsANewSmsdid",
                    {SendToTwo()},
                    SendToTwo(),
                    u"smsdid 120001: sent, 2 recipients x 1 segment = 2 credits"},
        ScenarioRow{"LaterDosIsQueued",
                    {},
                    SendToTwo(std::u16string(Later)),
                    u"smsdid 120000: queued for 2099-12-31 23:59, 2 recipients x 1 segment = 2 "
                    u"credits"},
        ScenarioRow{"PastDosIsSentAtOnce",
                    {},
                    SendToTwo(u"2000-01-01 00:00"),
                    u"smsdid 120000: sent, 2 recipients x 1 segment = 2 credits"},
        ScenarioRow{
            "BadDos", {}, SendToTwo(u"tomorrow"), u"error: dos must be now or YYYY-MM-DD HH:MM"},
        ScenarioRow{"DayThatDoesNotExist",
                    {},
                    SendToTwo(u"2099-02-30 10:00"),
                    u"error: dos must be now or YYYY-MM-DD HH:MM"},
        ScenarioRow{"BadHexLowerCase",
                    {},
                    Raw("/zibweb/f_sendsms.aspx?username=demo&password=demo&content=00e9"
                        "&langeng=0&recipient=85299887766&dos=now&senderid=quillmere"),
                    u"error: content is not Unicode hex"},
        ScenarioRow{"BadHexNotWholeGroups",
                    {},
                    Raw("/zibweb/f_sendsms.aspx?username=demo&password=demo&content=004"
                        "&langeng=2&recipient=85299887766&dos=now&senderid=quillmere"),
                    u"error: content is not Unicode hex"},
        ScenarioRow{
            "EmptyContentAsTyped", {}, Send(u"", u"1", u"85299887766"), u"error: content is empty"},
        ScenarioRow{"TypedContentNotUtf8",
                    {},
                    Raw("/zibweb/f_sendsms.aspx?username=demo&password=demo&content=%FF"
                        "&langeng=1&recipient=85299887766&dos=now&senderid=quillmere"),
                    u"error: content is not UTF-8"},
        ScenarioRow{"WrongPasswordOnSend",
                    {},
                    Send(u"Hi", u"0", u"85299887766", u"now", u"demo "),
                    u"error: wrong user name or password"},
        ScenarioRow{
            "WrongPasswordOnCredit", {}, Credit(u"secret"), u"error: wrong user name or password"},
        ScenarioRow{"RecipientNotAPhoneNumber",
                    {},
                    Send(u"Hi", u"0", u"85299887766,alice"),
                    u"error: recipient 2 is not a phone number"},
        ScenarioRow{"NoRecipient", {}, Send(u"Hi", u"0", u" ,\r\n"), u"error: no recipient"},
        ScenarioRow{"NotEnoughCredit",
                    {},
                    Send(u"Hi", u"0", Recipients(101)),
                    u"error: not enough credit, 101 needed, 100 left"},
        ScenarioRow{"MissingKey",
                    {},
                    Raw("/zibweb/f_getsmsdstatus.aspx?username=demo&password=demo"),
                    u"error: missing key smsdid"},
        ScenarioRow{
            "StatusOfASentMessage", {SendToTwo()}, Status(u"120000"), u"smsdid 120000: sent"},
        ScenarioRow{"StatusOfAQueuedMessage",
                    {SendToTwo(), SendToTwo(std::u16string(Later))},
                    Status(u"120001"),
                    u"smsdid 120001: queued for 2099-12-31 23:59"},
        ScenarioRow{"StatusOfAnUnknownSmsdid", {}, Status(u"120000"), u"smsdid 120000: unknown"},
        ScenarioRow{"StatusOfNoNumber", {}, Status(u"abc"), u"error: smsdid must be a number"},
        ScenarioRow{"CreditAtStart", {}, Credit(), u"credit: 100"},
        ScenarioRow{"CreditAfterASend",
                    {SendToTwo(), Send(std::u16string(161, u'a'), u"1", u"85299887766")},
                    Credit(),
                    u"credit: 96"},
        ScenarioRow{"CreditKeptWhenASendIsRefused",
                    {Send(u"Hi", u"0", u"alice")},
                    Credit(),
                    u"credit: 100"},
        ScenarioRow{"QueueEmptyAtStart", {}, Queue(), u"queue: 0 messages"},
        ScenarioRow{"QueueHoldsOnlyLaterDos",
                    {SendToTwo(), SendToTwo(std::u16string(Later))},
                    Queue(),
                    u"queue: 1 message"}),
    testsupport::CaseName{});

struct DosRow {
    std::string name;
    std::u16string dos;
    std::u16string reply;
};

class SandboxDos : public testing::TestWithParam<DosRow> {};

TEST_P(SandboxDos, TakesNowOrOneExactLocalTime) {
    const RunningSandbox sandbox;
    EXPECT_EQ(SendToTwo(GetParam().dos)(sandbox), GetParam().reply);
}

constexpr std::u16string_view NotADos = u"error: dos must be now or YYYY-MM-DD HH:MM";
// What the clock holds: 64-bit nanoseconds from 1970 reach 1677-09-21 and 2262-04-11.
constexpr std::u16string_view YearOutOfRange = u"error: dos year must be from 1678 to 2261";

DosRow Sent(std::string name, std::u16string dos) {
    return {std::move(name), std::move(dos),
            u"smsdid 120000: sent, 2 recipients x 1 segment = 2 credits"};
}

DosRow Queued(std::string name, std::u16string dos) {
    return {std::move(name), dos,
            u"smsdid 120000: queued for " + dos + u", 2 recipients x 1 segment = 2 credits"};
}

DosRow Refused(std::string name, std::u16string dos, std::u16string_view reply) {
    return {std::move(name), std::move(dos), std::u16string(reply)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxDos,
    testing::Values(Sent("Now", u"now"), Sent("FirstYearTheClockHolds", u"1678-01-01 00:00"),
                    Queued("LastYearTheClockHolds", u"2261-12-31 23:59"),
                    Queued("LeapDay", u"2096-02-29 12:30"),
                    Refused("YearBeforeTheClock", u"1677-12-31 23:59", YearOutOfRange),
                    Refused("LongAgo", u"1600-01-01 00:00", YearOutOfRange),
                    Refused("YearZero", u"0000-01-01 00:00", YearOutOfRange),
                    Refused("YearPastTheClock", u"2262-01-01 00:00", YearOutOfRange),
                    Refused("YearWellPastTheClock", u"2263-01-01 00:00", YearOutOfRange),
                    Refused("LastFourDigitYear", u"9999-12-31 23:59", YearOutOfRange),
                    Refused("OneDigitFields", u"2099-1-1 0:0", NotADos),
                    Refused("TabForSpace", u"2099-01-01\t00:00", NotADos),
                    Refused("TwoSpaces", u"2099-01-01  00:00", NotADos),
                    Refused("Seconds", u"2099-01-01 00:00:00", NotADos),
                    Refused("Minute60", u"2099-01-01 00:60", NotADos),
                    Refused("Hour24", u"2099-01-01 24:00", NotADos),
                    Refused("Month13", u"2099-13-01 00:00", NotADos),
                    Refused("Month0", u"2099-00-10 00:00", NotADos),
                    Refused("Day0", u"2099-01-00 00:00", NotADos),
                    Refused("LeapDayOfACommonYear", u"2099-02-29 00:00", NotADos),
                    Refused("SignedYear", u"+099-01-01 00:00", NotADos),
                    Refused("FiveDigitYear", u"20990-01-01 00:00", NotADos),
                    Refused("SlashesForDashes", u"2099/01/01 00:00", NotADos),
                    Refused("FullWidthDigits", u"２０９９-01-01 00:00", NotADos),
                    Refused("TrailingText", u"2099-01-01 00:00Z", NotADos),
                    Refused("LeadingSpace", u" 2099-01-01 00:00", NotADos),
                    Refused("NowWithASpace", u"now ", NotADos),
                    Refused("NowInCapitals", u"NOW", NotADos), Refused("Empty", u"", NotADos)),
    testsupport::CaseName{});

Call SendAsHex(std::size_t characters, std::u16string recipients) {
    return Send(std::u16string(characters, u'a'), u"0", std::move(recipients));
}

constexpr std::u16string_view TooLong =
    u"error: request too long: the sandbox reads request lines of up to 8192 characters";
constexpr std::u16string_view RoomStart = u", room for ";
constexpr std::u16string_view RoomEnd =
    u" characters of content in hex form beside this request's other values";

// The number of content characters a too-long refusal names, when it is worded as such.
std::optional<std::size_t> NamedRoom(const gateway::GatewayResult& reply) {
    const std::size_t before = TooLong.size() + RoomStart.size();
    if (!reply || !reply->starts_with(std::u16string(TooLong) + std::u16string(RoomStart)) ||
        !reply->ends_with(RoomEnd) || reply->size() <= before + RoomEnd.size()) {
        return std::nullopt;
    }
    const std::u16string digits = reply->substr(before, reply->size() - before - RoomEnd.size());
    const std::string number(digits.begin(), digits.end());
    std::size_t room = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), room);
    return error == std::errc{} && end == number.data() + number.size() ? std::optional{room}
                                                                        : std::nullopt;
}

struct LongMessageRow {
    std::string name;
    std::u16string recipients;
    std::size_t characters; // of the message that does not fit, each four hex digits
};

class SandboxLongMessage : public testing::TestWithParam<LongMessageRow> {};

TEST_P(SandboxLongMessage, NamesHowMuchHexContentFitsBesideTheOtherValues) {
    const RunningSandbox sandbox;
    const gateway::GatewayResult refusal =
        SendAsHex(GetParam().characters, GetParam().recipients)(sandbox);
    const std::optional<std::size_t> room = NamedRoom(refusal);
    ASSERT_TRUE(room) << testing::PrintToString(refusal);
    EXPECT_EQ(SendAsHex(*room + 1, GetParam().recipients)(sandbox), refusal);
    const gateway::GatewayResult fits = SendAsHex(*room, GetParam().recipients)(sandbox);
    ASSERT_TRUE(fits);
    EXPECT_TRUE(fits->starts_with(u"smsdid 120000: sent, ")) << testing::PrintToString(fits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxLongMessage,
    testing::Values(LongMessageRow{"TwoRecipients", std::u16string(PastedRecipients), 5000},
                    LongMessageRow{"FourRecipients", Recipients(4), 5000},
                    // A request head of more than 64 KiB.
                    LongMessageRow{"TwoRecipientsHeadOver64KiB", std::u16string(PastedRecipients),
                                   20000},
                    // The longest content the client encodes.
                    LongMessageRow{"LongestContentTheClientSends", Recipients(4), 32767}),
    testsupport::CaseName{});

TEST(SandboxOverlongRequest, WithoutContentNamesTheLimitAlone) {
    const RunningSandbox sandbox;
    EXPECT_EQ(Status(std::u16string(9000, u'1'))(sandbox), TooLong);
}

struct StatusRow {
    std::string name;
    std::string target;
    int status;
};

class SandboxHttpStatus : public testing::TestWithParam<StatusRow> {};

TEST_P(SandboxHttpStatus, MarksRefusalsAndAnswersPlainText) {
    const RunningSandbox sandbox;
    httplib::Client client(sandbox::LoopbackHost, sandbox.port());
    const httplib::Result result = client.Get(GetParam().target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, GetParam().status);
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_FALSE(result->body.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxHttpStatus,
    testing::Values(
        StatusRow{"GoodSend",
                  "/zibweb/f_sendsms.aspx?username=demo&password=demo&content=0041&langeng=0"
                  "&recipient=85299887766&dos=now&senderid=quillmere",
                  200},
        StatusRow{"BadHex",
                  "/zibweb/f_sendsms.aspx?username=demo&password=demo&content=0x41&langeng=0"
                  "&recipient=85299887766&dos=now&senderid=quillmere",
                  400},
        StatusRow{"MissingSenderid",
                  "/zibweb/f_sendsms.aspx?username=demo&password=demo&content=0041&langeng=0"
                  "&recipient=85299887766&dos=now",
                  400},
        StatusRow{"WrongUsername", "/zibweb/f_getusercredit.aspx?username=Demo&password=demo", 401},
        StatusRow{"NoQueryAtAll", "/zibweb/f_getserverqueue.aspx", 400},
        StatusRow{"UnknownSmsdid",
                  "/zibweb/f_getsmsdstatus.aspx?username=demo&password=demo&smsdid=7", 404},
        StatusRow{"Credit", "/zibweb/f_getusercredit.aspx?username=demo&password=demo", 200},
        StatusRow{"Queue", "/zibweb/f_getserverqueue.aspx?username=demo&password=demo", 200},
        StatusRow{"UnknownFunction", "/zibweb/f_deletesms.aspx?username=demo&password=demo", 404},
        StatusRow{
            "OverlongRequest",
            "/zibweb/f_sendsms.aspx?username=demo&password=demo&content=" + std::string(9000, '0') +
                "&langeng=0&recipient=85299887766&dos=now&senderid=quillmere",
            414}),
    testsupport::CaseName{});

// A request written out by hand as a client might send it, and the reply it gets: its status
// line and its body.
struct RequestFormRow {
    std::string name;
    std::string request;
    std::string statusLine;
    std::string body;
};

class SandboxRequestForms : public testing::TestWithParam<RequestFormRow> {};

TEST_P(SandboxRequestForms, AnswersAsHttpAsks) {
    const RunningSandbox sandbox;
    sandboxtest::Connection connection(sandbox.port());
    connection.send(GetParam().request);
    const std::optional<std::string> reply =
        connection.receiveAll(sandboxtest::Connection::Clock::now() + sandboxtest::Patience);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->starts_with(GetParam().statusLine + "\r\n")) << *reply;
    const std::size_t bodyStart = reply->find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos) << *reply;
    EXPECT_EQ(reply->substr(bodyStart + 4), GetParam().body);
}

const std::string CreditQuery = "/zibweb/f_getusercredit.aspx?username=demo&password=demo";
const std::string Ok = "HTTP/1.1 200 OK";
const std::string CreditAtStart = "credit: 100";

// A credit request line of exactly the given length, line end not counted: padded with a
// parameter the sandbox does not read.
std::string CreditLineOf(std::size_t length) {
    const std::string start = "GET " + CreditQuery + "&pad=";
    const std::string end = " HTTP/1.1";
    return start + std::string(length - start.size() - end.size(), 'a') + end;
}

RequestFormRow Answered(std::string name, std::string request, std::string body = CreditAtStart) {
    return {std::move(name), std::move(request), Ok, std::move(body)};
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxRequestForms,
    testing::Values(
        Answered("CrLfLineEnds", "GET " + CreditQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
        Answered("BareLfLineEnds", "GET " + CreditQuery + " HTTP/1.1\nHost: 127.0.0.1\n\n"),
        Answered("BareLfWithoutHeaderFields", "GET " + CreditQuery + " HTTP/1.1\n\n"),
        Answered("MixedLineEnds",
                 "GET " + CreditQuery + " HTTP/1.1\nHost: 127.0.0.1\r\nAccept: */*\n\r\n"),
        Answered("AbsoluteFormTarget",
                 "GET http://127.0.0.1" + CreditQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
        Answered("AbsoluteFormWithAnotherHostAndPort",
                 "GET http://gateway.example:8808" + CreditQuery +
                     " HTTP/1.1\r\nHost: gateway.example:8808\r\n\r\n"),
        Answered("AbsoluteFormSchemeInCapitals",
                 "GET HTTP://127.0.0.1/zibweb/f_getserverqueue.aspx?username=demo&password=demo "
                 "HTTP/1.1\r\n\r\n",
                 "queue: 0 messages"),
        Answered("AbsoluteFormHttps", "GET https://127.0.0.1" + CreditQuery + " HTTP/1.1\r\n\r\n"),
        Answered("AbsoluteFormWithBareLf", "GET http://127.0.0.1" + CreditQuery + " HTTP/1.1\n\n"),
        RequestFormRow{"AbsoluteFormOfAnUnknownPath",
                       "GET http://127.0.0.1/zibweb/f_deletesms.aspx HTTP/1.1\r\n\r\n",
                       "HTTP/1.1 404 Not Found", "error: HTTP 404"},
        RequestFormRow{"AbsoluteFormWithoutAPath", "GET http://127.0.0.1 HTTP/1.1\r\n\r\n",
                       "HTTP/1.1 404 Not Found", "error: HTTP 404"},
        Answered("RequestLineOf8191", CreditLineOf(8191) + "\r\n\r\n"),
        Answered("RequestLineOf8192", CreditLineOf(8192) + "\r\nHost: 127.0.0.1\r\n\r\n"),
        Answered("RequestLineOf8192WithBareLf", CreditLineOf(8192) + "\n\n"),
        RequestFormRow{"RequestLineOf8193", CreditLineOf(8193) + "\r\n\r\n",
                       "HTTP/1.1 414 URI Too Long",
                       "error: request too long: the sandbox reads request lines of up to 8192 "
                       "characters"},
        RequestFormRow{"RequestLineWithoutATarget", "GET\r\n\r\n", "HTTP/1.1 400 Bad Request",
                       "error: HTTP 400"}),
    testsupport::CaseName{});

} // namespace
