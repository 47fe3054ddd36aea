/*
 * Runs the gateway client against https servers on this machine and checks that a request goes out
 * only over a connection whose certificate verifies, and that a redirect from https to plain http
 * is refused. The certificate table picks an identity, a host and a trusted file for each row,
 * then compares the reply or the failure's words and counts the requests answered. The redirect
 * tests chain servers, each handler naming the next address, so a target starts before the server
 * that points at it.
 */
#include "gateway/gateway_client.h"
#include "loopback_server.h"
#include "test_certificates.h"
#include "tls_server.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>

namespace {

using tlstest::KeyPair;
using tlstest::TestCertificates;
using tlstest::TlsServer;

constexpr const char* CreditPath = "/zibweb/f_getusercredit.aspx";

// Made on the first call and kept until the process exits, so the tests share one authority and
// the openssl command does not run again for each of them.
const TestCertificates& Certificates() {
    static const TestCertificates certificates;
    return certificates;
}

gateway::HttpOptions Trusting(std::string certificateFile) {
    gateway::HttpOptions options;
    options.connectTimeout = std::chrono::seconds{5};
    options.stallTimeout = std::chrono::seconds{5};
    options.caCertificateFile = std::move(certificateFile);
    return options;
}

gateway::HttpOptions TrustingTheTestAuthority() {
    return Trusting(Certificates().authority().string());
}

// Which certificates the client trusts.
enum class Trust { TestAuthority, SystemStore, ServerCertificateItself };

struct TrustCase {
    const char* name;
    // A pointer to the accessor, not a KeyPair: building the table then makes no certificates, and
    // the test body calls it on the shared set.
    const KeyPair& (TestCertificates::*identity)() const;
    const char* host;
    Trust trust;
    bool succeeds;
    const char* cause = "";
};

std::string TrustedFile(Trust trust, const KeyPair& identity) {
    switch (trust) {
    case Trust::TestAuthority:
        return Certificates().authority().string();
    case Trust::ServerCertificateItself:
        // A self-signed certificate is its own issuer, so naming it as the authority completes the
        // chain.
        return identity.certificate.string();
    case Trust::SystemStore:
        break;
    }
    // SystemStore ends here: an empty path names no file of authorities, which leaves the decision
    // to the system's store.
    return {};
}

class CertificateCheck : public testing::TestWithParam<TrustCase> {};

TEST_P(CertificateCheck, ReplyArrivesOnlyOverAVerifiedConnection) {
    const TrustCase& row = GetParam();
    // Atomic, since the handler counts on the server's thread while the test reads the count on
    // its own.
    std::atomic<int> requestsAnswered = 0;
    const KeyPair& identity = (Certificates().*row.identity)();
    const TlsServer server(identity, [&](const httplib::Request&, httplib::Response& response) {
        ++requestsAnswered;
        response.set_content("credit 42", "text/plain; charset=utf-8");
    });
    const gateway::GatewayClient client(server.baseUrl(row.host),
                                        Trusting(TrustedFile(row.trust, identity)));

    const gateway::GatewayResult reply =
        client.f_getusercredit({.username = u"alice", .password = u"pw"});

    if (row.succeeds) {
        EXPECT_EQ(reply, u"credit 42");
    } else {
        ASSERT_EQ(reply, std::nullopt);
        EXPECT_EQ(gateway::FailureText(reply.failure()), row.cause);
    }
    // A row that fails must fail before the request is answered: the count of 0 shows that the
    // username and password were not handed to a server whose certificate did not verify.
    EXPECT_EQ(requestsAnswered, row.succeeds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CertificateCheck,
    testing::Values(
        TrustCase{"AuthoritySignedForTheAddress", &TestCertificates::trusted, "127.0.0.1",
                  Trust::TestAuthority, true},
        TrustCase{"AuthoritySignedForLocalhost", &TestCertificates::trusted, "localhost",
                  Trust::TestAuthority, true},
        TrustCase{"SelfSigned", &TestCertificates::selfSigned, "127.0.0.1", Trust::TestAuthority,
                  false, "The certificate of 127.0.0.1 is not trusted."},
        TrustCase{"SelfSignedAndTrustedAsItsOwnAuthority", &TestCertificates::selfSigned,
                  "127.0.0.1", Trust::ServerCertificateItself, true},
        TrustCase{"SignedForAnotherHost", &TestCertificates::wrongHost, "127.0.0.1",
                  Trust::TestAuthority, false, "The certificate of 127.0.0.1 is for another name."},
        TrustCase{"AuthorityNotInTheSystemStore", &TestCertificates::trusted, "127.0.0.1",
                  Trust::SystemStore, false, "The certificate of 127.0.0.1 is not trusted."}),
    testsupport::CaseName{});

TEST(TlsRedirect, HttpsToPlainHttpIsRefusedWithoutContactingTheTarget) {
    testsupport::LoopbackServer plain;
    // A followed redirect would bring back this good reply, so it could not pass for the refusal
    // expected below.
    plain.setReply({200, "credit 42"});
    const std::string target = plain.baseUrl() + CreditPath;
    std::atomic<int> redirectsSent = 0;
    const TlsServer server(Certificates().trusted(),
                           [&](const httplib::Request&, httplib::Response& response) {
                               ++redirectsSent;
                               response.set_redirect(target);
                           });
    const gateway::GatewayClient client(server.baseUrl(), TrustingTheTestAuthority());

    EXPECT_EQ(client.f_getusercredit({.username = u"alice", .password = u"pw"}), std::nullopt);
    EXPECT_EQ(redirectsSent.load(), 1); // the https exchange itself worked
    EXPECT_TRUE(plain.requests().empty());
}

// libcurl fixes the protocols a redirect may use for the whole transfer, from the first address.
TEST(TlsRedirect, HttpToHttpsToHttpIsRefused) {
    // Built from the last stop to the first, since each handler needs the address of a server that
    // is already listening.
    testsupport::LoopbackServer last;
    last.setReply({200, "credit 42"});
    const std::string lastUrl = last.baseUrl() + CreditPath;
    const TlsServer secure(Certificates().trusted(),
                           [&](const httplib::Request&, httplib::Response& response) {
                               response.set_redirect(lastUrl);
                           });
    const std::string secureUrl = secure.baseUrl() + CreditPath;
    testsupport::LoopbackServer first;
    first.setHandler([&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(secureUrl);
    });
    const gateway::GatewayClient client(first.baseUrl(), TrustingTheTestAuthority());

    EXPECT_EQ(client.f_getusercredit({.username = u"alice", .password = u"pw"}), std::nullopt);
    EXPECT_EQ(first.requests().size(), 1U);
    // The transfer began on plain http, so this last hop goes back to the protocol it started
    // with, and must still be refused.
    EXPECT_TRUE(last.requests().empty());
}

TEST(TlsRedirect, HttpsToHttpsIsFollowed) {
    const TlsServer server(
        Certificates().trusted(), [](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/moved") {
                response.set_content("credit 42", "text/plain");
            } else {
                response.set_redirect("https://" + request.get_header_value("Host") + "/moved");
            }
        });
    const gateway::GatewayClient client(server.baseUrl(), TrustingTheTestAuthority());

    EXPECT_EQ(client.f_getusercredit({.username = u"alice", .password = u"pw"}), u"credit 42");
}

} // namespace
