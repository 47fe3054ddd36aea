/*
 * Describes the window's fields and gateway panels as constant tables, and derives places, object
 * names and spoken texts from their rows. A field row ties a caption and a box to a FieldTexts
 * member; a panel row ties a frame, a button and any fields of its own to the call that runs its
 * function. Callers reach the rows through AccountFields() and Panels(), then pass a row back to
 * the small functions at the end for what it implies. The tables don't change at run time, so
 * those functions can be called in any order.
 */
#include "panels.h"

#include <QString>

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
// Taller than a field's box: the row at 2160 reaches down to 2535.
constexpr int ActionHeight = 375;
constexpr int ButtonWidth = 735;

// Tops are given 360 apart, which leaves 75 twips between boxes 285 high.
constexpr QRect AccountBox(int top) {
    return {BoxLeft, top, AccountBoxWidth, BoxHeight};
}

// A box ends at 1200 + 2055 = 3255, leaving 240 free on the right of a frame 3495 wide, the same
// as the labels' left margin.
constexpr QRect PanelBox(int top) {
    return {BoxLeft, top, PanelBoxWidth, BoxHeight};
}

// Neither row sets defaultText, so both boxes take the member's default, an empty text.
const Field AccountFieldTable[] = {
    {.labelName = "Label1",
     .caption = "username:",
     .boxName = "txtUsername",
     .text = &FieldTexts::username,
     .box = AccountBox(360),
     .accessibleName = "username, user name"},
    {.labelName = "Label2",
     .caption = "password:",
     .boxName = "txtPassword",
     .text = &FieldTexts::password,
     .box = AccountBox(720),
     .accessibleName = "password",
     .hidesText = true},
};

const Field SendFields[] = {
    {.labelName = "Label5",
     .caption = "recipient:",
     .boxName = "txtRecipient",
     .text = &FieldTexts::recipient,
     .defaultText = "85299887766,85299887765\r\n",
     .box = PanelBox(360),
     .accessibleName = "recipient, phone numbers",
     .accessibleDescription = "Phone numbers, separated by commas"},
    {.labelName = "Label4",
     .caption = "content:",
     .boxName = "txtContent",
     .text = &FieldTexts::content,
     .defaultText = "Quillmere SMS Testing 123, 藍柚測試",
     .box = PanelBox(720),
     .accessibleName = "content, message body",
     .accessibleDescription = "The text of the SMS"},
    {.labelName = "Label6",
     .caption = "langeng:",
     .boxName = "txtLangeng",
     .text = &FieldTexts::langeng,
     .defaultText = "0",
     .box = PanelBox(1080),
     .accessibleName = "langeng, language flag",
     .accessibleDescription =
         "1 sends the content as typed; anything else sends it as Unicode hex"},
    {.labelName = "Label7",
     .caption = "dos:",
     .boxName = "txtDOS",
     .text = &FieldTexts::dos,
     .defaultText = "now",
     .box = PanelBox(1440),
     .accessibleName = "dos, send time",
     .accessibleDescription = "When the gateway sends the message; now sends it at once"},
    {.labelName = "Label8",
     .caption = "senderid:",
     .boxName = "txtSenderID",
     .text = &FieldTexts::senderid,
     .defaultText = "quillmere",
     .box = PanelBox(1800),
     .accessibleName = "senderid, sender name",
     .accessibleDescription = "The sender name the recipients see"},
};

const Field StatusFields[] = {
    {.labelName = "Label9",
     .caption = "smsdid:",
     .boxName = "txtSMSDID",
     .text = &FieldTexts::smsdid,
     .defaultText = "120000",
     .box = PanelBox(360),
     .accessibleName = "smsdid, message ID",
     .accessibleDescription = "The smsdid that a send's reply gave"},
};

// The frames form two columns that both end at 5175: 1680 + 3495 on the left, 4200 + 975 on the
// right. Each actionTop is written by hand, one 360 step below the panel's last field (1800 + 360
// = 2160) or at 360 when it has none, so adding a field means moving actionTop and checking the
// frame's height. The calls capture nothing, which lets them convert to the plain function pointer
// Call.
const Panel PanelTable[] = {
    {.function = "f_sendsms",
     .frameName = "Frame2",
     .frame = {240, 1680, 3495, 3495},
     .plainName = "send an SMS",
     .fields = SendFields,
     .buttonCaption = "Send",
     .buttonAccessibleName = "Send SMS",
     .actionTop = 2160,
     .call =
         [](const gateway::GatewayClient& client, const FieldTexts& texts) {
             // The request takes content before recipient, the reverse of FieldTexts, so texts are
             // paired by member name and not by position.
             return client.f_sendsms({.username = texts.username,
                                      .password = texts.password,
                                      .content = texts.content,
                                      .langeng = texts.langeng,
                                      .recipient = texts.recipient,
                                      .dos = texts.dos,
                                      .senderid = texts.senderid});
         }},
    {.function = "f_getsmsdstatus",
     .frameName = "Frame3",
     .frame = {3960, 1680, 3495, 1335},
     .plainName = "status of a sent SMS",
     .fields = StatusFields,
     .buttonCaption = "Get",
     .buttonAccessibleName = "Get SMS status",
     .actionTop = 720,
     .call =
         [](const gateway::GatewayClient& client, const FieldTexts& texts) {
             return client.f_getsmsdstatus(
                 {.username = texts.username, .password = texts.password, .smsdid = texts.smsdid});
         }},
    {.function = "f_getusercredit",
     .frameName = "Frame4",
     .frame = {3960, 3120, 3495, 975},
     .plainName = "account credit",
     .buttonCaption = "Get",
     .buttonAccessibleName = "Get user credit",
     .actionTop = 360,
     .call =
         [](const gateway::GatewayClient& client, const FieldTexts& texts) {
             // This panel leaves fields at its empty default; the username and password come from
             // the account frame's boxes.
             return client.f_getusercredit(
                 {.username = texts.username, .password = texts.password});
         }},
    {.function = "f_getserverqueue",
     .frameName = "Frame5",
     .frame = {3960, 4200, 3495, 975},
     .plainName = "server queue",
     .buttonCaption = "Get",
     .buttonAccessibleName = "Get server queue",
     .actionTop = 360,
     .call =
         [](const gateway::GatewayClient& client, const FieldTexts& texts) {
             return client.f_getserverqueue(
                 {.username = texts.username, .password = texts.password});
         }},
};

} // namespace

// The width follows from the box: one starting at 1200 gives a label 1200 - 240 = 960 wide.
QRect LabelTwips(const Field& field) {
    return {LabelLeft, field.box.top(), field.box.left() - LabelLeft, LabelHeight};
}

// The button ends at 240 + 735 = 975, 225 short of the result box on the same row.
QRect ButtonTwips(const Panel& panel) {
    return {LabelLeft, panel.actionTop, ButtonWidth, ActionHeight};
}

QRect ResultBoxTwips(const Panel& panel) {
    return {BoxLeft, panel.actionTop, PanelBoxWidth, ActionHeight};
}

std::span<const Field> AccountFields() {
    return AccountFieldTable;
}

// The span points into a table with static lifetime, so it and references to its rows stay valid
// while the program runs.
std::span<const Panel> Panels() {
    return PanelTable;
}

// For example "cmdf_sendsms". Names stay distinct only while no two rows share a function.
QString ButtonName(const Panel& panel) {
    return QStringLiteral("cmd") + QLatin1String(panel.function);
}

QString ResultBoxName(const Panel& panel) {
    return QStringLiteral("txt") + QLatin1String(panel.function);
}

QString WarningText(const Panel& panel) {
    return QLatin1String(panel.function) + QStringLiteral(" error");
}

QString FrameAccessibleName(const Panel& panel) {
    return QLatin1String(panel.function) + QStringLiteral(", ") +
           QString::fromUtf8(panel.plainName);
}

// Ends with the very text WarningText gives, so a change there carries over to what is spoken.
QString WarningAccessibleText(const Panel& panel) {
    return QString::fromUtf8(panel.plainName) + QStringLiteral(": ") + WarningText(panel);
}

// Built from the button's spoken name, as in "Reply to Get SMS status", which tells apart the
// panels whose caption is just "Get".
QString ResultBoxAccessibleName(const Panel& panel) {
    return QStringLiteral("Reply to ") + QString::fromUtf8(panel.buttonAccessibleName);
}

QString AddressAccessibleName(const QString& host) {
    return QStringLiteral("Gateway address: ") + host;
}

} // namespace ui
