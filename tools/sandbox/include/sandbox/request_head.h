#pragma once

#include "sandbox/sandbox_gateway.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

// The longest request line the sandbox answers, its line end not counted.
inline constexpr std::size_t RequestLineLimit = 8192;
// The most of a head it keeps: a request line at its limit and header fields several times as long.
inline constexpr std::size_t KeptHeadLimit = 64 * 1024;
// The most it reads of a head before answering, kept or not: several times a send of the longest
// content the window encodes, so that an over-long one is read to its end and told how much fits.
inline constexpr std::size_t ReadHeadLimit = 1024 * 1024;

// The text of a refusal that has nothing more to say than its HTTP status.
std::string HttpErrorText(int status);

// A request head as the sandbox answers it: the request line taken apart, the target in origin
// form, and the header fields with CRLF line ends; or the reply that refuses it without looking
// up a function.
struct RequestHead {
    std::optional<Reply> refusal;
    std::string method;
    std::string target; // origin form: an absolute-form target without its scheme and host
    std::string path;   // as sent, percent-encoded
    std::string query;  // after the '?', as sent
    std::string version;
    std::string fields;
};

// Takes in a request head as its bytes come, in pieces of any size, and tells when it has ended:
// at its empty line, with CRLF or bare LF line ends (RFC 9112, 2.2). It keeps at most
// KeptHeadLimit bytes; a longer request line is only measured as it passes, so that its refusal
// can still say how much content in hex form would fit beside the request's other values.
class HeadReader {
public:
    // True once the head has ended, or once ReadHeadLimit bytes have come without its end.
    bool take(std::string_view bytes);
    bool empty() const { return taken_ == 0; }
    std::size_t taken() const { return taken_; }

    // The head as far as it came: also when its client stopped sending before its end.
    RequestHead head() const;

private:
    void takeLineByte(char byte);
    std::string tooLongText() const;

    std::string kept_;
    std::size_t taken_ = 0;
    bool ended_ = false;
    bool overflowed_ = false; // more of the head came than is kept
    // Where the line now coming starts, as a count of the bytes before it.
    std::size_t lineStart_ = 0;
    char previous_ = '\0';

    // The request line, measured as it comes.
    std::size_t lineLength_ = 0;
    bool lineEnded_ = false;
    // How much of "content=" has come after a '?' or '&'; nothing while no key can be starting.
    std::optional<std::size_t> contentKeyMatched_;
    std::optional<std::size_t> contentStart_;
    std::optional<std::size_t> contentLength_;
};

} // namespace sandbox
