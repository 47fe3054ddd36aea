/*
 * Creates throwaway certificates for TLS tests by running the openssl command in a temporary
 * folder. The constructor makes an authority first, then two server certificates signed by it and
 * one that signs itself. Every step goes through run(), which waits for the command and throws if
 * it fails. The folder holds all keys and certificates, so the paths are valid only while the
 * object lives.
 */
#include "test_certificates.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tlstest {
namespace {

constexpr const char* OpensslCommand = ZIBSMS_OPENSSL_COMMAND;
// Elliptic-curve keys keep the set-up fast.
constexpr const char* NewKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
constexpr const char* LoopbackNames = "IP:127.0.0.1,DNS:localhost";

std::filesystem::path MakeTemporaryFolder() {
    // mkdtemp() writes the chosen name over the X's, so it needs a modifiable string, which then
    // holds the folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zibsms-tls-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

// The commands pass through a shell, where the quotes keep a path with spaces as one argument.
std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

TestCertificates::TestCertificates() : folder_(MakeTemporaryFolder()) {
    try {
        // Must come first: makeSignedByAuthority() reads authority_.
        authority_ = makeAuthority();
        trusted_ = makeSignedByAuthority("trusted", LoopbackNames, 2);
        selfSigned_ = makeSelfSigned("self-signed", LoopbackNames);
        // Signed by the same authority but naming another host, so only the host name check can
        // fail on loopback. The serial differs from the trusted one's because an issuer must not
        // reuse a serial.
        wrongHost_ = makeSignedByAuthority("wrong-host", "DNS:gateway.invalid", 3);
    } catch (...) {
        // The destructor does not run if the constructor throws, so the folder is removed here.
        std::filesystem::remove_all(folder_);
        throw;
    }
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    // The error_code overload does not report failures by throwing, which would terminate the
    // process in a destructor.
    std::filesystem::remove_all(folder_, ignored);
}

void TestCertificates::run(const std::string& arguments) const {
    const std::string log = Quoted(folder_ / "openssl.log");
    const std::string command =
        std::string(OpensslCommand) + " " + arguments + " >>" + log + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl failed: " + arguments);
    }
}

KeyPair TestCertificates::makeAuthority() const {
    const KeyPair pair{folder_ / "authority.pem", folder_ / "authority.key"};
    // The CA flag and the keyCertSign usage are what let verifiers accept this certificate as an
    // issuer of others.
    run("req -x509" + std::string(NewKey) + " -days 2 -subj '/CN=zibsms test authority'" +
        " -addext 'basicConstraints=critical,CA:TRUE'" +
        " -addext 'keyUsage=critical,keyCertSign,cRLSign'" + " -keyout " + Quoted(pair.key) +
        " -out " + Quoted(pair.certificate));
    return pair;
}

KeyPair TestCertificates::makeSelfSigned(const std::string& name,
                                         const std::string& altNames) const {
    const KeyPair pair{folder_ / (name + ".pem"), folder_ / (name + ".key")};
    run("req -x509" + std::string(NewKey) + " -days 2 -subj '/CN=" + name + "'" +
        " -addext 'subjectAltName=" + altNames + "'" + " -keyout " + Quoted(pair.key) + " -out " +
        Quoted(pair.certificate));
    return pair;
}

KeyPair TestCertificates::makeSignedByAuthority(const std::string& name,
                                                const std::string& altNames, int serial) const {
    const KeyPair pair{folder_ / (name + ".pem"), folder_ / (name + ".key")};
    const std::filesystem::path request = folder_ / (name + ".csr");
    const std::filesystem::path extensions = folder_ / (name + ".ext");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it. The extensions are given at signing, since x509 -req does not take them
    // from the request by default.
    std::ofstream(extensions) << "basicConstraints=CA:FALSE\n"
                              << "extendedKeyUsage=serverAuth\n"
                              << "subjectAltName=" << altNames << "\n";
    run("req -new" + std::string(NewKey) + " -subj '/CN=" + name + "' -keyout " + Quoted(pair.key) +
        " -out " + Quoted(request));
    run("x509 -req -days 2 -set_serial " + std::to_string(serial) + " -in " + Quoted(request) +
        " -CA " + Quoted(authority_.certificate) + " -CAkey " + Quoted(authority_.key) +
        " -extfile " + Quoted(extensions) + " -out " + Quoted(pair.certificate));
    return pair;
}

} // namespace tlstest
