#pragma once

// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "main_window.h"

#include <QAccessible>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QString>

#include <functional>

namespace windowtest {

// A suite of window tests, in an application set up as the program's. QTest makes the suite's
// object once the application exists, and the setup needs the application.
class WindowTests : public QObject {
public:
    WindowTests();
};

// Field name to the text typed over it (or, for a snapshot, the text it holds).
using Edits = QMap<QString, QString>;

// A gateway function's button and the box its reply lands in, side by side in their frame.
struct Action {
    const char* function;
    const char* button;
    const char* caption;
    const char* resultBox;
    const char* frame;
    int top;
};

extern const Action Actions[4];
const Action& ActionOf(const QString& function);

// A window whose client talks to a port on this machine (a server, or one that refuses), so
// that no click of a test can send traffic anywhere else.
template <typename Loopback> ui::frmMain WindowOn(const Loopback& loopback) {
    return ui::frmMain(gateway::GatewayClient(loopback.baseUrl()));
}

QWidget* FindWidget(const QWidget& window, const QString& name);

template <typename Widget> Widget* Find(const QWidget& window, const QString& name) {
    auto* widget = qobject_cast<Widget*>(FindWidget(window, name));
    if (widget == nullptr) {
        qFatal("%s is not a %s", qPrintable(name), Widget::staticMetaObject.className());
    }
    return widget;
}

// The widget that holds the window's panels and address, scrolled in the window.
QWidget* Table(const QWidget& window);
// The window's table at its font, all of it, whether or not the window shows it whole.
QSize TableSize(const QWidget& window);
// The window's scroll bars that show.
QList<QScrollBar*> ShownScrollBars(const QWidget& window);

QLineEdit* Box(const QWidget& window, const QString& name);
QPushButton* Button(const QWidget& window, const QString& name);

// The server answers every request with the reply text; on the first, before it answers, it runs
// the action on its own thread, while the window's thread is held by the call.
void OnTheFirstRequest(testsupport::LoopbackServer& server, const QString& reply,
                       std::function<void()> action);

// The tool tip Qt shows now, if any.
QLabel* ShownToolTip();

// Replaces a field's text the way a user does: select everything, then type over it.
void Retype(QLineEdit* box, const QString& text);

// Shows the window and waits until it is active; fails the test if it never is.
void ShowAndActivate(QWidget& window);

Edits AllFieldTexts(const QWidget& window);
Edits ResultTexts(const QWidget& window);
Edits ResultToolTips(const QWidget& window);

// What the warning box looked like when the test closed it.
struct WarningSeen {
    bool shown = false;
    bool modal = false;
    QString text;
    QString cause; // the line beneath the text
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
    int width = 0;
    int titleAdvance = 0; // the title's width in bold, as title bars draw it
    // What an accessibility client meets: the box's role and text, and the focused button.
    int accessibleRole = 0;
    QString accessibleText;
    QString focusedButton;
    bool closerGaveUp = false;
};

// Clicks a button; a modal box that opens in its handler is recorded and closed.
WarningSeen ClickAndCloseWarning(QPushButton* button);
// Fails the test unless the box had the function's warning text, the cause beneath it, the
// application's title and its look.
void VerifyWarning(const WarningSeen& seen, const QString& function, const QString& cause);

// The application font at another size for the lifetime of this object, as a user's system
// font setting gives it to windows made meanwhile.
class FontSize {
public:
    explicit FontSize(int pointSize);
    ~FontSize();
    FontSize(const FontSize&) = delete;
    FontSize& operator=(const FontSize&) = delete;

private:
    QFont saved_;
};

// A dark desktop palette, like the ones dark themes give Qt.
QPalette DarkPalette();

// The application palette for the lifetime of this object, as a desktop's theme sets it.
class DesktopPalette {
public:
    explicit DesktopPalette(const QPalette& palette);
    ~DesktopPalette();
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    QPalette saved_;
};

// A span of a text, as the tests word it: "START to END".
QString Span(int start, int end);

// One call an accessibility client makes on a text box.
enum class TextCall { Insert, Delete, Replace, SetValue, Read, Select, MoveCaret, Attributes };
// Makes the call with the offsets and text it takes: its answer, or the span or caret it leaves.
QString MakeTextCall(TextCall call, QAccessibleInterface* accessible, int first, int second,
                     const QString& text);

std::string Utf8(const QString& text);

} // namespace windowtest
