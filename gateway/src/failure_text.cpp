/*
 * Puts a Failure into one English sentence for the user. FailureText picks the wording by cause
 * and joins it around the host through Sentence; the causes of time also turn their limit into
 * words through Seconds. The host goes in exactly as it stands in the Failure, so whoever builds
 * one has to set the host, limit or code that its cause's sentence uses before asking for the
 * text.
 */
#include "gateway/failure.h"

#include "gateway/http_get.h"
#include "gateway/unicode_hex.h"

#include <string_view>

namespace gateway {
namespace {

// "15 seconds", "1 second", "0.5 seconds": the limit as a user reads it.
std::string Seconds(std::chrono::milliseconds limit) {
    // Integer division splits the limit: 2750 ms gives 2 whole seconds and 7 tenths, shown as "2.7
    // seconds", so further digits are cut, not rounded.
    const auto whole = limit.count() / 1000;
    const auto tenths = (limit.count() % 1000) / 100;
    std::string text = std::to_string(whole);
    if (tenths != 0) {
        text += '.' + std::to_string(tenths);
    }
    // The singular depends on the limit itself, not on the whole seconds, so 1500 ms reads "1.5
    // seconds".
    return text + (limit == std::chrono::seconds{1} ? " second" : " seconds");
}

// The views may point into temporary strings, such as the " within ..." parts built in the calls
// below; that works because they are copied before the caller's full expression ends.
std::string Sentence(std::string_view before, const std::string& host, std::string_view after) {
    return std::string(before) + host + std::string(after);
}

} // namespace

std::string FailureText(const Failure& failure) {
    const std::string& host = failure.host;
    // There is no default label, so a compiler that warns of unhandled enumerators can point out a
    // cause without a sentence; at run time such a cause would get the closing libcurl one.
    switch (failure.cause) {
    case FailureCause::NoContent:
        return "There is no content to send.";
    case FailureCause::ContentTooLong:
        return "The content is too long: at most " + std::to_string(MaxUnicodeHexUnits) +
               " characters travel as Unicode hex.";
    case FailureCause::HostNotFound:
        return Sentence("The gateway's host ", host, " was not found.");
    case FailureCause::ProxyNotFound:
        return Sentence("The proxy ", host, " was not found.");
    case FailureCause::ConnectionRefused:
        // The host opens the sentence, hence the empty first part.
        return Sentence("", host, " refused the connection.");
    case FailureCause::HostUnreachable:
        return Sentence("", host, " could not be reached.");
    case FailureCause::ProxyRefusedConnection:
        return Sentence("The proxy ", host, " refused the connection.");
    case FailureCause::ProxyUnreachable:
        return Sentence("The proxy ", host, " could not be reached.");
    case FailureCause::NoAnswerInTime:
        return Sentence("No answer from ", host, " within " + Seconds(failure.limit) + ".");
    case FailureCause::ProxyNoAnswerInTime:
        return Sentence("No answer from the proxy ", host,
                        " within " + Seconds(failure.limit) + ".");
    case FailureCause::ReplyStalled:
        return Sentence("The reply from ", host, " stopped for " + Seconds(failure.limit) + ".");
    case FailureCause::ExchangeTooLong:
        return Sentence("The reply from ", host,
                        " took longer than " + Seconds(failure.limit) + ".");
    case FailureCause::CertificateNotTrusted:
        return Sentence("The certificate of ", host, " is not trusted.");
    case FailureCause::CertificateForAnotherName:
        return Sentence("The certificate of ", host, " is for another name.");
    case FailureCause::CertificateNotAccepted:
        return Sentence("The certificate of ", host, " is not trusted or is for another name.");
    case FailureCause::SecureConnectionFailed:
        return Sentence("No secure connection to ", host, " could be set up.");
    case FailureCause::TrustedCertificatesUnreadable:
        return "The trusted certificates could not be read.";
    case FailureCause::ProxyRefusedRequest:
        return Sentence("The proxy ", host, " refused the request.");
    case FailureCause::ProxyAsksForSignIn:
        return Sentence("The proxy ", host, " asks for a sign-in.");
    case FailureCause::ReplyTooLarge:
        // The figure is written out rather than derived from MaxReplyBytes (1024 * 1024), so a
        // change to that constant has to be repeated here.
        return Sentence("The reply from ", host, " is over 1 MiB.");
    case FailureCause::ReplyLengthUnclear:
        return Sentence("The length of the reply from ", host, " is unclear.");
    case FailureCause::RedirectToPlainHttp:
        return Sentence("", host, " redirected from https to plain http.");
    case FailureCause::RedirectNotFollowed:
        return Sentence("", host, " redirected to an address that is not http or https.");
    case FailureCause::TooManyRedirects:
        return Sentence("", host,
                        " redirected more than " + std::to_string(MaxRedirects) + " times.");
    case FailureCause::ClosedWithoutReply:
        return Sentence("", host, " closed the connection without a reply.");
    case FailureCause::ConnectionBroken:
        return Sentence("The connection to ", host, " broke off.");
    case FailureCause::ReplyNotHttp:
        return Sentence("The reply from ", host, " is not HTTP.");
    case FailureCause::OutOfMemory:
        return "The program ran out of memory.";
    case FailureCause::Other:
        break;
    }
    // Other has no words of its own, so the number is what tells one such error from another; a
    // Failure built with its defaults reads as error 0.
    return Sentence("The request to ", host,
                    " failed (libcurl error " + std::to_string(failure.code) + ").");
}

} // namespace gateway
