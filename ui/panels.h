#pragma once

#include "gateway/gateway_client.h"

#include <QRect>

#include <span>
#include <string>

namespace ui {

// Every place and size below is in twips (1/1440 inch), relative to the containing frame or to
// the window's client area.
inline constexpr QSize ClientTwips{7680, 5625};

// The texts of the window's input boxes at the moment of a click, one member per box.
struct FieldTexts {
    std::u16string username;
    std::u16string password;
    std::u16string recipient;
    std::u16string content;
    std::u16string langeng;
    std::u16string dos;
    std::u16string senderid;
    std::u16string smsdid;
};

// A caption and the text box it names, on one row of a frame.
struct Field {
    const char* labelName;
    const char* caption;
    const char* boxName;
    std::u16string FieldTexts::*text; // where a click finds the box's text
    const char* defaultText = "";     // UTF-8
    QRect box;
    // What a screen reader says for the box and its caption: the caption's word, then plain words
    // for it (a voice command names the box by the word it sees); and what it adds when asked for
    // more.
    const char* accessibleName;
    const char* accessibleDescription = "";
    bool hidesText = false; // a password box
};

// A label's place: from the frame's left margin to where its box starts.
QRect LabelTwips(const Field& field);

// Fills a gateway function's request from the fields' texts and runs it.
using Call = gateway::GatewayResult (*)(const gateway::GatewayClient&, const FieldTexts&);

// One framed panel per gateway function: its fields, its button and the box its reply lands in.
// The button is "cmd" and the box "txt" followed by the function's name.
struct Panel {
    const char* function;
    const char* frameName;
    QRect frame;
    // What the function does, in plain words, for a screen reader to say after its name.
    const char* plainName;
    std::span<const Field> fields = {}; // none for a panel of the account fields alone
    const char* buttonCaption;
    // Starts with the caption and says what the button gets.
    const char* buttonAccessibleName;
    int actionTop; // the button and the result box share this row
    Call call;
};

inline constexpr QRect AccountFrameTwips{240, 240, 7215, 1215};
inline constexpr QRect PictureTwips{6120, 240, 855, 855};
inline constexpr QRect AddressTwips{360, 5280, 2295, 255};

std::span<const Field> AccountFields();
std::span<const Panel> Panels();

QRect ButtonTwips(const Panel& panel);
QRect ResultBoxTwips(const Panel& panel);

QString ButtonName(const Panel& panel);
QString ResultBoxName(const Panel& panel);
QString WarningText(const Panel& panel);

// What a screen reader says for the parts of the window that no row above names.
inline constexpr const char* AccountFrameDescription =
    "The account's username and password, sent with every request";
inline constexpr const char* PictureAccessibleName = "Picture";
inline constexpr const char* PictureDescription = "A mobile phone sending a text message";
inline constexpr const char* AddressDescription = "The SMS gateway that every request goes to";
// "f_sendsms, send an SMS"
QString FrameAccessibleName(const Panel& panel);
// The warning's text after the panel's plain name: "account credit: f_getusercredit error".
QString WarningAccessibleText(const Panel& panel);
QString ResultBoxAccessibleName(const Panel& panel);
QString AddressAccessibleName(const QString& host);

} // namespace ui
