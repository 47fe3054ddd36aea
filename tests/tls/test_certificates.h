#pragma once

#include <filesystem>
#include <string>

namespace tlstest {

struct KeyPair {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A throw-away certificate authority and the server certificates a test may present, made in a
// fresh temporary folder with the openssl command and removed again on destruction.
class TestCertificates {
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The authority's certificate, to be trusted by the client.
    const std::filesystem::path& authority() const { return authority_.certificate; }
    // Signed by the authority for 127.0.0.1 and localhost.
    const KeyPair& trusted() const { return trusted_; }
    // Signed by nobody but itself, for 127.0.0.1 and localhost.
    const KeyPair& selfSigned() const { return selfSigned_; }
    // Signed by the authority, but for another host name only.
    const KeyPair& wrongHost() const { return wrongHost_; }

private:
    void run(const std::string& arguments) const;
    KeyPair makeAuthority() const;
    KeyPair makeSelfSigned(const std::string& name, const std::string& altNames) const;
    KeyPair makeSignedByAuthority(const std::string& name, const std::string& altNames,
                                  int serial) const;

    std::filesystem::path folder_;
    KeyPair authority_;
    KeyPair trusted_;
    KeyPair selfSigned_;
    KeyPair wrongHost_;
};

} // namespace tlstest
