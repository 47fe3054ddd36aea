#include "panels.h"

#include <QString>

#include <array>

namespace ui {
namespace {

// Labels start at a frame's left margin, boxes at one column; buttons sit under the labels.
constexpr int LabelLeft = 240;
constexpr int BoxLeft = 1200;
constexpr int LabelHeight = 255;
constexpr int BoxHeight = 285;
constexpr int AccountBoxWidth = 2295;
// Every box in the four function panels, the result boxes too.
constexpr int PanelBoxWidth = 2055;
constexpr int ActionHeight = 375;
constexpr int ButtonWidth = 735;

constexpr QRect AccountBox(int top) {
    return {BoxLeft, top, AccountBoxWidth, BoxHeight};
}

constexpr QRect PanelBox(int top) {
    return {BoxLeft, top, PanelBoxWidth, BoxHeight};
}

const Field AccountFieldTable[] = {
    {"Label1", "username:", "txtUsername", "", AccountBox(360), "Username", ""},
    {"Label2", "password:", "txtPassword", "", AccountBox(720), "Password", ""},
};

const Field SendFields[] = {
    {"Label5", "recipient:", "txtRecipient", "85299887766,85299887765\r\n", PanelBox(360),
     "Recipients", "Phone numbers, separated by commas"},
    {"Label4", "content:", "txtContent", "Quillmere SMS Testing 123, 藍柚測試", PanelBox(720),
     "Message content", "The text of the SMS"},
    {"Label6", "langeng:", "txtLangeng", "0", PanelBox(1080), "Language flag (langeng)",
     "1 sends the content as typed; anything else sends it as Unicode hex"},
    {"Label7", "dos:", "txtDOS", "now", PanelBox(1440), "Send time (dos)",
     "When the gateway sends the message; now sends it at once"},
    {"Label8", "senderid:", "txtSenderID", "quillmere", PanelBox(1800), "Sender ID",
     "The sender name the recipients see"},
};

const Field StatusFields[] = {
    {"Label9", "smsdid:", "txtSMSDID", "120000", PanelBox(360), "SMS ID (smsdid)",
     "The smsdid that a send's reply gave"},
};

constexpr const char* SendInputs[] = {"txtUsername",  "txtPassword", "txtContent", "txtLangeng",
                                      "txtRecipient", "txtDOS",      "txtSenderID"};
constexpr const char* StatusInputs[] = {"txtUsername", "txtPassword", "txtSMSDID"};
constexpr const char* AccountInputs[] = {"txtUsername", "txtPassword"};

const Panel PanelTable[] = {
    {"f_sendsms",
     "Frame2",
     {240, 1680, 3495, 3495},
     "Send an SMS",
     SendFields,
     "Send",
     "Send SMS",
     2160,
     SendInputs,
     [](const gateway::GatewayClient& client, QueryValues v) {
         return client.f_sendsms(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
     }},
    {"f_getsmsdstatus",
     "Frame3",
     {3960, 1680, 3495, 1335},
     "The status of a sent SMS",
     StatusFields,
     "Get",
     "Get SMS status",
     720,
     StatusInputs,
     [](const gateway::GatewayClient& client, QueryValues v) {
         return client.f_getsmsdstatus(v[0], v[1], v[2]);
     }},
    {"f_getusercredit",
     "Frame4",
     {3960, 3120, 3495, 975},
     "The account's credit",
     {},
     "Get",
     "Get user credit",
     360,
     AccountInputs,
     [](const gateway::GatewayClient& client, QueryValues v) {
         return client.f_getusercredit(v[0], v[1]);
     }},
    {"f_getserverqueue",
     "Frame5",
     {3960, 4200, 3495, 975},
     "The gateway server's queue",
     {},
     "Get",
     "Get server queue",
     360,
     AccountInputs,
     [](const gateway::GatewayClient& client, QueryValues v) {
         return client.f_getserverqueue(v[0], v[1]);
     }},
};

} // namespace

QRect LabelTwips(const Field& field) {
    return {LabelLeft, field.box.top(), field.box.left() - LabelLeft, LabelHeight};
}

QRect ButtonTwips(const Panel& panel) {
    return {LabelLeft, panel.actionTop, ButtonWidth, ActionHeight};
}

QRect ResultBoxTwips(const Panel& panel) {
    return {BoxLeft, panel.actionTop, PanelBoxWidth, ActionHeight};
}

std::span<const Field> AccountFields() {
    return AccountFieldTable;
}

std::span<const Panel> Panels() {
    return PanelTable;
}

QString ButtonName(const Panel& panel) {
    return QStringLiteral("cmd") + QLatin1String(panel.function);
}

QString ResultBoxName(const Panel& panel) {
    return QStringLiteral("txt") + QLatin1String(panel.function);
}

QString WarningText(const Panel& panel) {
    return QLatin1String(panel.function) + QStringLiteral(" error");
}

QString ResultBoxAccessibleName(const Panel& panel) {
    return QStringLiteral("Reply to ") + QString::fromUtf8(panel.buttonAccessibleName);
}

QString AddressAccessibleName(const QString& host) {
    return QStringLiteral("Gateway address: ") + host;
}

} // namespace ui
