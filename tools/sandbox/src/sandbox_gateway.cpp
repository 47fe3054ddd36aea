/*
 * Plays an SMS gateway in memory: it takes messages against a credit, numbers them, and reports
 * their state, the credit left and the length of the queue. Each public function checks its keys,
 * then the account, then its own values, and a failed check throws a Refusal that Answered() turns
 * into the reply. The mutex guards the credit, the next number and the messages, and is taken only
 * after the request's values have been checked. Nothing is ever moved from queued to sent; that is
 * worked out from the clock whenever it is asked for.
 */
#include "sandbox/sandbox_gateway.h"

#include "sandbox/sms_text.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <initializer_list>
#include <vector>

namespace sandbox {
namespace {

constexpr int Ok = 200;
constexpr int BadRequest = 400;
constexpr int Unauthorized = 401;
constexpr int PaymentRequired = 402;
constexpr int NotFound = 404;

// A request the sandbox turns down; caught at the top of each function and sent as its reply.
struct Refusal {
    int status;
    std::string text;
};

// Runs the function's body and turns a thrown Refusal into its reply. Other exceptions pass
// through to the caller. A lock held in the body is released as the exception leaves it.
template <typename Answer> Reply Answered(Answer answer) {
    try {
        return answer();
    } catch (const Refusal& refusal) {
        return {refusal.status, "error: " + refusal.text};
    }
}

// Refuses the request unless every key is present. Only presence is checked: the keys may come
// in any order, and a repeated key counts as present.
void RequireKeys(const Params& params, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (params.find(std::string(key)) == params.end()) {
            throw Refusal{BadRequest, "missing key " + std::string(key)};
        }
    }
}

// Only after RequireKeys has vouched for the key.
const std::string& Value(const Params& params, const std::string& key) {
    // For an absent key find() gives end(), which must not be dereferenced. The reference points
    // into the params and lives no longer than they do.
    return params.find(key)->second;
}

// Needs both keys to be present. The reply is the same whichever of the two is wrong.
void CheckAccount(const Params& params) {
    if (Value(params, "username") != SandboxGateway::DemoUsername ||
        Value(params, "password") != SandboxGateway::DemoPassword) {
        throw Refusal{Unauthorized, "wrong user name or password"};
    }
}

std::u16string MessageText(const std::string& content, const std::string& langeng) {
    // Exactly "1" means UTF-8; any other value of langeng, even an empty one, means hex.
    const auto text = langeng == "1" ? DecodeUtf8(content) : DecodeUnicodeHex(content);
    if (!text) {
        throw Refusal{BadRequest,
                      langeng == "1" ? "content is not UTF-8" : "content is not Unicode hex"};
    }
    if (text->empty()) {
        throw Refusal{BadRequest, "content is empty"};
    }
    return *text;
}

std::size_t CountRecipients(const std::string& recipient) {
    const std::vector<std::string_view> recipients = SplitRecipients(recipient);
    if (recipients.empty()) {
        throw Refusal{BadRequest, "no recipient"};
    }
    const auto bad = std::find_if_not(recipients.begin(), recipients.end(), IsPhoneNumber);
    if (bad != recipients.end()) {
        // Counted from 1 for the reader: a bad third entry is at offset 2 and reported as
        // recipient 3.
        throw Refusal{BadRequest, "recipient " + std::to_string(bad - recipients.begin() + 1) +
                                      " is not a phone number"};
    }
    return recipients.size();
}

using Clock = std::chrono::system_clock;

// A dos other than now: digits where the form has capitals, its other characters as they are.
constexpr std::string_view DosForm = "YYYY-MM-DD HH:MM";
constexpr int LastHour = 23;
constexpr int LastMinute = 59;

bool HasDosForm(std::string_view text) {
    return text.size() == DosForm.size() &&
           std::equal(text.begin(), text.end(), DosForm.begin(), [](char got, char form) {
               // The form's capitals stand for digits, so "2030-01-05 09:30" passes, while
               // "2030-1-05 09:30" is one character short and already fails on its size.
               return form >= 'A' && form <= 'Z' ? IsAsciiDigit(got) : got == form;
           });
}

// Only where HasDosForm has vouched for the digits.
int DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    std::from_chars(text.data() + at, text.data() + at + count, value);
    return value;
}

// The years in which every moment fits the clock (64-bit nanoseconds hold 1677-09 to 2262-04),
// so that no local time zone pushes a due time past either end.
constexpr std::chrono::year YearOf(Clock::time_point moment) {
    // floor() rounds down for moments before 1970 too, where a plain cast would round towards zero
    // and give the following day.
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(moment)}.year();
}
// The clock's first and last years are only partly covered, so each end moves in by one: 1677
// gives 1678, and 2262 gives 2261.
constexpr std::chrono::year FirstDosYear = YearOf(Clock::time_point::min()) + std::chrono::years{1};
constexpr std::chrono::year LastDosYear = YearOf(Clock::time_point::max()) - std::chrono::years{1};

std::string YearText(std::chrono::year year) {
    return std::to_string(static_cast<int>(year));
}

// A local date and time in exactly the form "YYYY-MM-DD HH:MM", every field in range.
Clock::time_point ParseLocalTime(std::string_view text) {
    const Refusal notDosForm{BadRequest, "dos must be now or YYYY-MM-DD HH:MM"};
    if (!HasDosForm(text)) {
        throw notDosForm;
    }
    // The offsets step over the separators: year at 0, month at 5, day at 8, hour at 11, minute at
    // 14.
    const std::chrono::year_month_day date{
        std::chrono::year{DigitsAt(text, 0, 4)},
        std::chrono::month{static_cast<unsigned>(DigitsAt(text, 5, 2))},
        std::chrono::day{static_cast<unsigned>(DigitsAt(text, 8, 2))}};
    const int hour = DigitsAt(text, 11, 2);
    const int minute = DigitsAt(text, 14, 2);
    // ok() knows the length of each month, so 2030-02-30 is refused here rather than rolled over
    // into March by mktime().
    if (!date.ok() || hour > LastHour || minute > LastMinute) {
        throw notDosForm;
    }
    // Has to come before the conversion below, which would overflow the clock for a year such as
    // 2300.
    if (date.year() < FirstDosYear || date.year() > LastDosYear) {
        throw Refusal{BadRequest, "dos year must be from " + YearText(FirstDosYear) + " to " +
                                      YearText(LastDosYear)};
    }
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0: January 2030 is 130 and 0.
    fields.tm_year = static_cast<int>(date.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // Leaves it to mktime() to find out whether summer time applies on that date in the process's
    // time zone.
    fields.tm_isdst = -1;
    return Clock::from_time_t(std::mktime(&fields));
}

// Nothing for a message sent at once.
std::optional<Clock::time_point> DueTime(std::string_view dos) {
    // A time already past is not refused; its message simply counts as sent.
    if (dos == "now") {
        return std::nullopt;
    }
    return ParseLocalTime(dos);
}

std::optional<unsigned long> ParseSmsdid(std::string_view text) {
    unsigned long smsdid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), smsdid);
    // The number must fill the whole text: "12x" stops early, and an empty, signed or too large
    // one sets the error.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return smsdid;
}

std::string Counted(std::size_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

bool SandboxGateway::IsQueued(const Message& message, Clock::time_point now) {
    // Strictly later, so a message is sent from its due moment on. One without a due time is never
    // queued.
    return message.due && *message.due > now;
}

std::string SandboxGateway::StateText(const Message& message, Clock::time_point now) {
    return IsQueued(message, now) ? "queued for " + message.dosText : "sent";
}

Reply SandboxGateway::sendSms(const Params& params) {
    return Answered([&] {
        RequireKeys(params,
                    {"username", "password", "content", "langeng", "recipient", "dos", "senderid"});
        CheckAccount(params);
        const std::u16string text = MessageText(Value(params, "content"), Value(params, "langeng"));
        const std::size_t recipients = CountRecipients(Value(params, "recipient"));
        const std::string& dos = Value(params, "dos");
        // DueTime() may refuse the request, so it runs before any credit is taken.
        const Message message{DueTime(dos), dos};
        const std::size_t segments = CountSegments(text);
        // Each recipient pays for each segment: 3 recipients with 2 segments cost 6 credits.
        const std::size_t cost = recipients * segments;

        // One lock covers the test, the charge and the entry, so two requests at once cannot spend
        // the same credit or get the same number.
        const std::lock_guard lock(mutex_);
        // A cost equal to the credit is allowed and leaves 0. A refusal here changes nothing and
        // uses up no number.
        if (cost > credit_) {
            throw Refusal{PaymentRequired, "not enough credit, " + std::to_string(cost) +
                                               " needed, " + std::to_string(credit_) + " left"};
        }
        credit_ -= cost;
        const unsigned long smsdid = nextSmsdid_++;
        messages_.emplace(smsdid, message);
        return Reply{Ok, "smsdid " + std::to_string(smsdid) + ": " +
                             StateText(message, Clock::now()) + ", " +
                             Counted(recipients, "recipient") + " x " +
                             Counted(segments, "segment") + " = " + Counted(cost, "credit")};
    });
}

Reply SandboxGateway::smsdStatus(const Params& params) {
    return Answered([&] {
        RequireKeys(params, {"username", "password", "smsdid"});
        CheckAccount(params);
        const auto smsdid = ParseSmsdid(TrimBlanks(Value(params, "smsdid")));
        if (!smsdid) {
            throw Refusal{BadRequest, "smsdid must be a number"};
        }
        // Built from the parsed number, so a request for 007 is answered as smsdid 7.
        const std::string prefix = "smsdid " + std::to_string(*smsdid) + ": ";

        const std::lock_guard lock(mutex_);
        const auto found = messages_.find(*smsdid);
        if (found == messages_.end()) {
            // Returned rather than thrown, so the text keeps its prefix and does not start with
            // "error: ".
            return Reply{NotFound, prefix + "unknown"};
        }
        return Reply{Ok, prefix + StateText(found->second, Clock::now())};
    });
}

Reply SandboxGateway::userCredit(const Params& params) {
    return Answered([&] {
        RequireKeys(params, {"username", "password"});
        CheckAccount(params);
        const std::lock_guard lock(mutex_);
        return Reply{Ok, "credit: " + std::to_string(credit_)};
    });
}

Reply SandboxGateway::serverQueue(const Params& params) {
    return Answered([&] {
        RequireKeys(params, {"username", "password"});
        CheckAccount(params);
        // Read once, so that all messages are judged at the same moment.
        const auto now = Clock::now();
        const std::lock_guard lock(mutex_);
        // Counts messages, not recipients: one sent to 3 numbers adds 1.
        const auto queued =
            std::count_if(messages_.begin(), messages_.end(),
                          [&](const auto& entry) { return IsQueued(entry.second, now); });
        return Reply{Ok, "queue: " + Counted(static_cast<std::size_t>(queued), "message")};
    });
}

} // namespace sandbox
