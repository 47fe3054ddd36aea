// How the sandbox takes in a request head that comes in pieces, as a socket hands it over.
#include "sandbox/request_head.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a head comes to, for comparing as a whole.
struct TakenApart {
    int refusal = 0; // the refusal's status; 0 for none
    std::string method;
    std::string target;
    std::string path;
    std::string query;
    std::string version;
    std::string fields;

    bool operator==(const TakenApart&) const = default;
};

void PrintTo(const TakenApart& head, std::ostream* out) {
    *out << head.refusal << " [" << head.method << "] [" << head.target << "] [" << head.path
         << "] [" << head.query << "] [" << head.version << "] [" << head.fields << "]";
}

TakenApart Of(const sandbox::RequestHead& head) {
    return {head.refusal ? head.refusal->status : 0,
            head.method,
            head.target,
            head.path,
            head.query,
            head.version,
            head.fields};
}

struct PiecesRow {
    std::string name;
    std::vector<std::string> pieces;
    bool ended; // by the last piece, and by no piece before it
    TakenApart head;
};

class HeadInPieces : public testing::TestWithParam<PiecesRow> {};

TEST_P(HeadInPieces, EndsAtItsEmptyLineWhereverThePiecesBreak) {
    sandbox::HeadReader reader;
    const std::vector<std::string>& pieces = GetParam().pieces;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        ASSERT_FALSE(reader.take(pieces[i])) << "ended by piece " << i;
    }
    EXPECT_EQ(reader.take(pieces.back()), GetParam().ended);
    EXPECT_EQ(Of(reader.head()), GetParam().head);
}

// The text in pieces of one byte each, the smallest a socket hands over.
std::vector<std::string> ByteByByte(const std::string& text) {
    std::vector<std::string> bytes;
    for (const char byte : text) {
        bytes.emplace_back(1, byte);
    }
    return bytes;
}

const TakenApart Credit{0,
                        "GET",
                        "/zibweb/f_getusercredit.aspx?username=demo&password=demo",
                        "/zibweb/f_getusercredit.aspx",
                        "username=demo&password=demo",
                        "HTTP/1.1",
                        "Host: 127.0.0.1\r\n"};
const std::string CreditLine =
    "GET /zibweb/f_getusercredit.aspx?username=demo&password=demo HTTP/1.1";

INSTANTIATE_TEST_SUITE_P(
    Table, HeadInPieces,
    testing::Values(
        PiecesRow{"CrLfWhole", {CreditLine + "\r\nHost: 127.0.0.1\r\n\r\n"}, true, Credit},
        PiecesRow{"CrLfByteByByte", ByteByByte(CreditLine + "\r\nHost: 127.0.0.1\r\n\r\n"), true,
                  Credit},
        PiecesRow{"BareLfByteByByte", ByteByByte(CreditLine + "\nHost: 127.0.0.1\n\n"), true,
                  Credit},
        PiecesRow{"EmptyLineSplitBetweenCrAndLf",
                  {CreditLine + "\r\nHost: 127.0.0.1\r\n\r", "\n"},
                  true,
                  Credit},
        PiecesRow{"CrsAloneEndNothing",
                  {CreditLine + "\r\nHost: 127.0.0.1\r\r", "\r"},
                  false,
                  {0, "GET", Credit.target, Credit.path, Credit.query, "HTTP/1.1",
                   "Host: 127.0.0.1\r\r\r\n"}},
        PiecesRow{"LineOfABareCrIsNoEmptyLine",
                  {CreditLine + "\n\r\r\n", "Host: 127.0.0.1\n\r\n"},
                  true,
                  {0, "GET", Credit.target, Credit.path, Credit.query, "HTTP/1.1",
                   "\r\r\nHost: 127.0.0.1\r\n"}},
        PiecesRow{"AbsoluteFormTakenApart",
                  {"GET http://gateway.example:8808/zibweb/f_getusercredit.aspx?"
                   "username=demo&password=demo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
                  true,
                  Credit},
        PiecesRow{"AbsoluteFormWithAQueryAndNoPath",
                  {"GET https://gateway.example?a=b HTTP/1.0\n\n"},
                  true,
                  {0, "GET", "/?a=b", "/", "a=b", "HTTP/1.0", ""}},
        PiecesRow{"AsteriskFormKept",
                  {"OPTIONS * HTTP/1.1\r\n\r\n"},
                  true,
                  {0, "OPTIONS", "*", "*", "", "HTTP/1.1", ""}},
        PiecesRow{"TargetOfAQueryAloneRefused",
                  {"GET ?username=demo&password=demo HTTP/1.1\r\n\r\n"},
                  true,
                  {400, "", "", "", "", "", ""}},
        PiecesRow{
            "EmptyTargetRefused", {"GET  HTTP/1.1\r\n\r\n"}, true, {400, "", "", "", "", "", ""}},
        PiecesRow{"RequestLineAtItsLimitByteByByte",
                  ByteByByte("GET /" + std::string(sandbox::RequestLineLimit - 14, 'a') +
                             " HTTP/1.1\r\n\r\n"),
                  true,
                  {0, "GET", "/" + std::string(sandbox::RequestLineLimit - 14, 'a'),
                   "/" + std::string(sandbox::RequestLineLimit - 14, 'a'), "", "HTTP/1.1", ""}},
        PiecesRow{"RequestLinePastItsLimitByteByByte",
                  ByteByByte("GET /" + std::string(sandbox::RequestLineLimit - 13, 'a') +
                             " HTTP/1.1\r\n\r\n"),
                  true,
                  {414, "", "", "", "", "", ""}}),
    testsupport::CaseName{});

} // namespace
