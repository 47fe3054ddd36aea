// The certificate checks of the Windows build's TLS (Schannel), against the https servers of
// tls_peers.py on this machine and the authority it made, named in ZIBSMS_TLS_PEERS.
#include "gateway/gateway_client.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<std::string, std::string> Peers() {
    std::map<std::string, std::string> peers;
    const char* list = std::getenv("ZIBSMS_TLS_PEERS");
    std::string text = list != nullptr ? list : "";
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string entry = text.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos) {
            peers[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        start = end + 1;
    }
    return peers;
}

struct PeerCase {
    const char* name;
    const char* peer;
    const char* host;
    // The reply text, or the failure's words.
    const char* outcome;
};

class SchannelCertificateCheck : public testing::TestWithParam<PeerCase> {};

TEST_P(SchannelCertificateCheck, ReplyArrivesOnlyOverAVerifiedConnection) {
    const PeerCase& row = GetParam();
    const std::map<std::string, std::string> peers = Peers();
    ASSERT_TRUE(peers.contains(row.peer) && peers.contains("authority"))
        << "run through tls_peers.py";
    gateway::HttpOptions options;
    options.connectTimeout = std::chrono::seconds{10};
    options.stallTimeout = std::chrono::seconds{10};
    options.caCertificateFile = peers.at("authority");
    const gateway::GatewayClient client(
        std::string("https://") + row.host + ":" + peers.at(row.peer), options);

    const gateway::GatewayResult reply =
        client.f_getusercredit({.username = u"alice", .password = u"pw"});

    const std::string outcome =
        reply ? std::string(reply->begin(), reply->end()) : gateway::FailureText(reply.failure());
    EXPECT_EQ(outcome, row.outcome);
}

// Schannel does not tell an untrusted certificate from one for another name. libcurl 7.88's
// Schannel backend matches a certificate's DNS names alone, so one for the address 127.0.0.1 is
// for another name there. Without a file of trusted authorities the system's store decides,
// which Wine's Schannel does not check (see the README), so no row here goes without one.
INSTANTIATE_TEST_SUITE_P(
    Table, SchannelCertificateCheck,
    testing::Values(
        PeerCase{"AuthoritySignedForTheName", "trusted", "localhost", "credit 42"},
        PeerCase{"AuthoritySignedForTheAddress", "trusted", "127.0.0.1",
                 "The certificate of 127.0.0.1 is not trusted or is for another name."},
        PeerCase{"RevocationCannotBeChecked", "revocation-offline", "localhost", "credit 42"},
        PeerCase{"SelfSigned", "self-signed", "localhost",
                 "The certificate of localhost is not trusted or is for another name."},
        PeerCase{"SignedForAnotherHost", "wrong-host", "localhost",
                 "The certificate of localhost is not trusted or is for another name."}),
    testsupport::CaseName{});

} // namespace
