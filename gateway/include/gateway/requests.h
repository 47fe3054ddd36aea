#pragma once

#include <string>

namespace gateway {

// The fields of each gateway function's request, named as the query keys they travel under.

struct SendSmsRequest {
    std::u16string username;
    std::u16string password;
    // Sent as typed when langeng is exactly "1", else as Unicode hex.
    std::u16string content;
    std::u16string langeng;
    std::u16string recipient;
    std::u16string dos;
    std::u16string senderid;
};

struct SmsdStatusRequest {
    std::u16string username;
    std::u16string password;
    std::u16string smsdid;
};

struct UserCreditRequest {
    std::u16string username;
    std::u16string password;
};

struct ServerQueueRequest {
    std::u16string username;
    std::u16string password;
};

} // namespace gateway
