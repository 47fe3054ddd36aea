#pragma once

#include "gateway/requests.h"

#include <string>
#include <utility>

namespace gatewaytest {

// A send with short fixed values but for the two fields that decide how the content travels.
inline gateway::SendSmsRequest ShortSend(std::u16string content, std::u16string langeng) {
    return {.username = u"u",
            .password = u"p",
            .content = std::move(content),
            .langeng = std::move(langeng),
            .recipient = u"852",
            .dos = u"now",
            .senderid = u"s"};
}

} // namespace gatewaytest
