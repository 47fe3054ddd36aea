/*
 * Reads an HTTP request head byte by byte as it arrives and turns it into a RequestHead, which is
 * either parsed or carries the refusal to send back. HeadReader::take() keeps text and counts;
 * head() parses what was kept, once take() returns true or the client has finished sending. The
 * counters run on after over-long text has been dropped, so the refusal can still say how much
 * content would have fitted. For that reason head() tests the limits before it parses.
 */
#include "sandbox/request_head.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sandbox {
namespace {

constexpr int BadRequest = 400;
constexpr int UriTooLong = 414;
constexpr int HeadTooLarge = 431;
constexpr std::size_t HexDigitsPerCharacter = 4;
constexpr std::string_view ContentKey = "content=";
constexpr std::array<std::string_view, 2> Schemes{"http://", "https://"};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char want, char got) {
               // Only the text's side is lowered, so the prefix has to be given in lower case.
               return want == std::tolower(static_cast<unsigned char>(got));
           });
}

// The target in origin form (RFC 9112, 3.2): an absolute-form one without its scheme and host, an
// origin-form or asterisk-form one as it is; none for any other, which no handler could look up.
std::optional<std::string> OriginForm(std::string_view target) {
    for (const std::string_view scheme : Schemes) {
        if (StartsWithIgnoringCase(target, scheme)) {
            const std::string_view afterScheme = target.substr(scheme.size());
            const std::size_t hostEnd = afterScheme.find_first_of("/?");
            const std::string_view rest =
                hostEnd == std::string_view::npos ? "" : afterScheme.substr(hostEnd);
            // A host followed by a query or by nothing still needs a path: a rest of ?x=1 becomes
            // /?x=1, and an empty one becomes /.
            return rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
        }
    }
    if (target.starts_with('/') || target == "*") {
        return std::string(target);
    }
    return std::nullopt;
}

// The next line of the text from `at`, without its LF or CRLF, and `at` moved past it.
std::string_view NextLine(std::string_view text, std::size_t& at) {
    // Without an LF the line runs to the end of the text and `at` lands one past it, where
    // substr() would throw, so `at` must be tested against the size before the next call.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

RequestHead Refused(int status, std::string text) {
    RequestHead head;
    head.refusal = Reply{status, std::move(text)};
    return head;
}

} // namespace

std::string HttpErrorText(int status) {
    return "error: HTTP " + std::to_string(status);
}

// True once no more bytes are wanted: the empty line has come, or ReadHeadLimit bytes were counted
// without one. Bytes beyond that point are ignored. All state is in members, so a head may come in
// pieces cut anywhere, even between CR and LF.
bool HeadReader::take(std::string_view bytes) {
    for (const char byte : bytes) {
        if (ended_ || taken_ >= ReadHeadLimit) {
            break;
        }
        ++taken_;
        if (!lineEnded_) {
            takeLineByte(byte);
        } else if (byte == '\n') {
            // Empty but for its line end: a CR before its LF is part of it, any other is not.
            const std::size_t lineLength = taken_ - 1 - lineStart_;
            ended_ = lineLength == 0 || (lineLength == 1 && previous_ == '\r');
            lineStart_ = taken_;
        }
        // Set only after the byte is handled, since the checks above need the one before it.
        previous_ = byte;
        // A line one past the limit may end in the CR of its line end.
        if (!overflowed_ && (kept_.size() >= KeptHeadLimit || lineLength_ > RequestLineLimit + 1)) {
            // The test comes before the append, so exactly KeptHeadLimit bytes still fit. The swap
            // gives the memory back, which clear() need not do.
            overflowed_ = true;
            std::string().swap(kept_);
        }
        if (!overflowed_) {
            kept_ += byte;
        }
    }
    return ended_ || taken_ >= ReadHeadLimit;
}

void HeadReader::takeLineByte(char byte) {
    if (byte == '\n') {
        lineEnded_ = true;
        lineStart_ = taken_;
        if (previous_ == '\r') {
            // The CR was counted as an ordinary character when it came.
            --lineLength_;
        }
        return;
    }
    ++lineLength_;
    if (contentStart_) {
        if (!contentLength_ && (byte == '&' || byte == ' ')) {
            // The closing byte is already counted, hence the 1. In "GET /?content=0041&" the value
            // starts after 14 characters and the & is the 19th: 19 - 1 - 14 = 4.
            contentLength_ = lineLength_ - 1 - *contentStart_;
        }
    } else if (byte == '?' || byte == '&') {
        // Each ? or & starts the match of the key anew; a mismatch ends it until the next one, so
        // "xcontent=" does not count.
        contentKeyMatched_ = 0;
    } else if (contentKeyMatched_ && byte == ContentKey[*contentKeyMatched_]) {
        if (++*contentKeyMatched_ == ContentKey.size()) {
            contentStart_ = lineLength_;
        }
    } else {
        contentKeyMatched_.reset();
    }
}

std::string HeadReader::tooLongText() const {
    std::string text = "error: request too long: the sandbox reads request lines of up to " +
                       std::to_string(RequestLineLimit) + " characters";
    if (lineEnded_ && contentLength_) {
        const std::size_t others = lineLength_ - *contentLength_;
        // Keeps the unsigned subtraction below from wrapping when the other values alone exceed
        // the limit. With 103 characters to spare, the division rounds down to 25.
        if (others <= RequestLineLimit) {
            text += ", room for " +
                    std::to_string((RequestLineLimit - others) / HexDigitsPerCharacter) +
                    " characters of content in hex form beside this request's other values";
        }
    }
    return text;
}

RequestHead HeadReader::head() const {
    if (lineLength_ > RequestLineLimit) {
        // Tested before the overflow, because a line that is far too long sets that flag as well
        // and would be answered with 431.
        return Refused(UriTooLong, tooLongText());
    }
    if (overflowed_) {
        return Refused(HeadTooLarge, "error: request head too long: the sandbox reads heads of "
                                     "up to " +
                                         std::to_string(KeptHeadLimit) + " bytes");
    }
    std::size_t at = 0;
    const std::string_view line = NextLine(kept_, at);
    const std::size_t methodEnd = line.find(' ');
    // Both spaces are required: "GET /a HTTP/1.1" gives 3 and 6, and so the target /a.
    const std::size_t targetEnd =
        methodEnd == std::string_view::npos ? methodEnd : line.find(' ', methodEnd + 1);
    const std::optional<std::string> target =
        targetEnd == std::string_view::npos
            ? std::nullopt
            : OriginForm(line.substr(methodEnd + 1, targetEnd - methodEnd - 1));
    if (!target) {
        return Refused(BadRequest, HttpErrorText(BadRequest));
    }
    RequestHead head;
    head.method = line.substr(0, methodEnd);
    head.target = *target;
    head.version = line.substr(targetEnd + 1);
    // Without a ? this is the target's size, which makes the path the whole target. The second
    // min() then keeps substr() from starting past the end, which would throw.
    const std::size_t queryStart = std::min(head.target.find('?'), head.target.size());
    head.path = head.target.substr(0, queryStart);
    head.query = head.target.substr(std::min(queryStart + 1, head.target.size()));
    while (at < kept_.size()) {
        const std::string_view field = NextLine(kept_, at);
        if (field.empty()) {
            break;
        }
        // Every field line gets a CRLF here, even if it came with a bare LF.
        head.fields.append(field).append("\r\n");
    }
    return head;
}

} // namespace sandbox
