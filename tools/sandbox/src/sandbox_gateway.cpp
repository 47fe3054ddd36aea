#include "sandbox/sandbox_gateway.h"

#include "sandbox/sms_text.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <initializer_list>
#include <iomanip>
#include <sstream>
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

template <typename Answer> Reply Answered(Answer answer) {
    try {
        return answer();
    } catch (const Refusal& refusal) {
        return {refusal.status, "error: " + refusal.text};
    }
}

// Every function's keys, in the order the client sends them.
void RequireKeys(const Params& params, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (params.find(std::string(key)) == params.end()) {
            throw Refusal{BadRequest, "missing key " + std::string(key)};
        }
    }
}

// Only after RequireKeys has vouched for the key.
const std::string& Value(const Params& params, const std::string& key) {
    return params.find(key)->second;
}

void CheckAccount(const Params& params) {
    if (Value(params, "username") != SandboxGateway::DemoUsername ||
        Value(params, "password") != SandboxGateway::DemoPassword) {
        throw Refusal{Unauthorized, "wrong user name or password"};
    }
}

std::u16string MessageText(const std::string& content, const std::string& langeng) {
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
        throw Refusal{BadRequest, "recipient " + std::to_string(bad - recipients.begin() + 1) +
                                      " is not a phone number"};
    }
    return recipients.size();
}

// The fields of the whole text read by the format, or nothing.
std::optional<std::tm> ParseFields(std::string_view text, const char* format) {
    std::tm fields{};
    std::istringstream stream{std::string(text)};
    stream >> std::get_time(&fields, format);
    const bool whole =
        !stream.fail() && (stream.eof() || stream.peek() == std::char_traits<char>::eof());
    return whole ? std::optional{fields} : std::nullopt;
}

// A local date and time "YYYY-MM-DD HH:MM", seconds optional; nothing for any other text or for
// a date that does not exist.
std::optional<std::chrono::system_clock::time_point> ParseLocalTime(std::string_view text) {
    std::optional<std::tm> fields = ParseFields(text, "%Y-%m-%d %H:%M:%S");
    if (!fields) {
        fields = ParseFields(text, "%Y-%m-%d %H:%M");
    }
    if (!fields) {
        return std::nullopt;
    }
    std::tm normalised = *fields;
    normalised.tm_isdst = -1;
    const std::time_t moment = std::mktime(&normalised);
    // mktime moves a day that does not exist (30 February) into the next month.
    if (moment == -1 || normalised.tm_mday != fields->tm_mday ||
        normalised.tm_mon != fields->tm_mon) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(moment);
}

std::optional<std::chrono::system_clock::time_point> DueTime(std::string_view dos) {
    if (dos == "now") {
        return std::nullopt;
    }
    const auto due = ParseLocalTime(dos);
    if (!due) {
        throw Refusal{BadRequest, "dos must be now or YYYY-MM-DD HH:MM"};
    }
    return due;
}

std::optional<unsigned long> ParseSmsdid(std::string_view text) {
    unsigned long smsdid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), smsdid);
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
        const std::string dos(TrimBlanks(Value(params, "dos")));
        const Message message{DueTime(dos), dos};
        const std::size_t segments = CountSegments(text);
        const std::size_t cost = recipients * segments;

        const std::lock_guard lock(mutex_);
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
        const std::string prefix = "smsdid " + std::to_string(*smsdid) + ": ";

        const std::lock_guard lock(mutex_);
        const auto found = messages_.find(*smsdid);
        if (found == messages_.end()) {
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
        const auto now = Clock::now();
        const std::lock_guard lock(mutex_);
        const auto queued =
            std::count_if(messages_.begin(), messages_.end(),
                          [&](const auto& entry) { return IsQueued(entry.second, now); });
        return Reply{Ok, "queue: " + Counted(static_cast<std::size_t>(queued), "message")};
    });
}

} // namespace sandbox
