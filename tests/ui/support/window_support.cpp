/*
 * Drives and inspects the program's window for the tests: it finds widgets by object name, types
 * and clicks as a user would, and takes snapshots of texts, tool tips and warning boxes. Lookups
 * by name end the run when nothing matches, so callers need no null checks on them. The table of
 * actions ties each gateway function to its button and result box, and the result snapshots walk
 * it. Warning boxes block the click that opens them, so they are recorded from a timer while open
 * and checked afterwards from the copy. Font and palette changes are undone when their guard
 * objects go out of scope.
 */
#include "window_support.h"

#include "application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace windowtest {

WindowTests::WindowTests() {
    ui::SetUpApplication();
}

// The header's extern declaration gives this const array external linkage and repeats its size, so
// a new row needs a change there too.
const Action Actions[4] = {
    {"f_sendsms", "cmdf_sendsms", "Send", "txtf_sendsms", "Frame2", 144},
    {"f_getsmsdstatus", "cmdf_getsmsdstatus", "Get", "txtf_getsmsdstatus", "Frame3", 48},
    {"f_getusercredit", "cmdf_getusercredit", "Get", "txtf_getusercredit", "Frame4", 24},
    {"f_getserverqueue", "cmdf_getserverqueue", "Get", "txtf_getserverqueue", "Frame5", 24},
};

const Action& ActionOf(const QString& function) {
    for (const Action& action : Actions) {
        if (function == QLatin1String(action.function)) {
            return action;
        }
    }
    // qFatal does not return, so the reference handed back above always names a row of the table.
    qFatal("no gateway function named %s", qPrintable(function));
}

QWidget* FindWidget(const QWidget& window, const QString& name) {
    // findChild searches only below the window, so the window's own name has to be compared first.
    if (window.objectName() == name) {
        return const_cast<QWidget*>(&window);
    }
    auto* widget = window.findChild<QWidget*>(name);
    if (widget == nullptr) {
        qFatal("no widget named %s", qPrintable(name));
    }
    return widget;
}

QWidget* Table(const QWidget& window) {
    // Needs a window that holds a scroll area with its widget already set; the search goes through
    // all levels below the window.
    return window.findChild<QScrollArea*>()->widget();
}

QSize TableSize(const QWidget& window) {
    // The layout's hint, unlike the widget's present size, does not depend on how large the window
    // happens to be.
    return Table(window)->layout()->sizeHint();
}

QList<QScrollBar*> ShownScrollBars(const QWidget& window) {
    QList<QScrollBar*> shown;
    const auto* area = window.findChild<QScrollArea*>();
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        // A bar also counts as not visible while its window is hidden, so the answer means
        // something only after the window is shown.
        if (bar->isVisible()) {
            shown << bar;
        }
    }
    return shown;
}

QLineEdit* Box(const QWidget& window, const QString& name) {
    return Find<QLineEdit>(window, name);
}

QPushButton* Button(const QWidget& window, const QString& name) {
    return Find<QPushButton>(window, name);
}

void OnTheFirstRequest(testsupport::LoopbackServer& server, const QString& reply,
                       std::function<void()> action) {
    // The handler is kept in a copyable std::function, and an atomic cannot be copied, so the flag
    // is shared: every copy of the handler sees the same one.
    auto pending = std::make_shared<std::atomic<bool>>(true);
    server.setHandler([pending, body = Utf8(reply), action = std::move(action)](
                          const httplib::Request&, httplib::Response& response) {
        // exchange hands back true to one request only, even if two arrive at once on different
        // server threads.
        if (pending->exchange(false)) {
            action();
        }
        response.set_content(body, "text/plain");
    });
}

QLabel* ShownToolTip() {
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        // Qt gives its tool tip label this object name; QToolTip itself offers only the text, not
        // the widget.
        if (topLevel->objectName() == QLatin1String("qtooltip_label") && topLevel->isVisible()) {
            return qobject_cast<QLabel*>(topLevel);
        }
    }
    return nullptr;
}

void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    // With no character to type over the selection, a single Backspace removes it. An empty text
    // would otherwise leave the old one in place.
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
        return;
    }
    // A character beyond Latin-1 has no key of its own: it comes as an input method's text.
    for (const QChar character : text) {
        if (character.unicode() <= 0xFF) {
            QTest::keyClick(box, character.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }
}

void ShowAndActivate(QWidget& window) {
    window.show();
    window.activateWindow();
    // A failed QVERIFY marks the test as failed but leaves only this function, so the caller runs
    // on unless it checks for the failure itself.
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

Edits AllFieldTexts(const QWidget& window) {
    Edits texts;
    // The search covers all levels below the window. The names are the map's keys, so boxes that
    // shared a name would leave a single entry.
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        texts.insert(box->objectName(), box->text());
    }
    return texts;
}

Edits ResultTexts(const QWidget& window) {
    Edits texts;
    for (const Action& action : Actions) {
        texts.insert(QString::fromLatin1(action.resultBox), Box(window, action.resultBox)->text());
    }
    return texts;
}

Edits ResultToolTips(const QWidget& window) {
    Edits tips;
    for (const Action& action : Actions) {
        tips.insert(QString::fromLatin1(action.resultBox),
                    Box(window, action.resultBox)->toolTip());
    }
    return tips;
}

namespace {

int BoldAdvance(const QWidget& widget, const QString& text) {
    QFont bold = widget.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(text);
}

// Room a title bar needs beside its title: the window menu and three buttons.
constexpr int TitleBarControls = 100;

QString AccessibleTextOf(QMessageBox& box) {
    QStringList texts;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    for (int child = 0; child < accessible->childCount(); ++child) {
        texts << accessible->child(child)->text(QAccessible::Name);
    }
    return texts.join(u'\n');
}

QString FocusedButtonText() {
    // The cast yields null both when nothing has the focus and when something other than a button
    // has it; either way the text is empty.
    const auto* button = qobject_cast<const QAbstractButton*>(QApplication::focusWidget());
    return button == nullptr ? QString() : button->text();
}

// Must run while the box is open, as the focus and the accessible children are those of a shown
// box. The values follow the order of the members of WarningSeen, so a member added there needs
// its place here; closerGaveUp is left out and stays false.
WarningSeen Record(QMessageBox& box) {
    return {true,
            box.isModal(),
            box.text(),
            box.informativeText(),
            box.windowTitle(),
            box.icon(),
            box.standardButtons(),
            box.buttons().size(),
            box.width(),
            BoldAdvance(box, box.windowTitle()),
            QAccessible::queryAccessibleInterface(&box)->role(),
            AccessibleTextOf(box),
            FocusedButtonText()};
}

// The closer looks for the box every 10 ms, for up to 5 s.
constexpr int CloserIntervalMs = 10;
// 500 tries at 10 ms apart make the 5 s that the failure message names.
constexpr int CloserTries = 500;

} // namespace

// A modal box that opens in the button's handler is closed by a timer, which only fires once the
// box's own event loop runs. The box may not be the active modal widget holding the focus yet
// when it first fires, so it keeps looking; when it gives up, it closes whatever is modal so that
// the test goes on, and fails it.
WarningSeen ClickAndCloseWarning(QPushButton* button) {
    WarningSeen seen;
    int triesLeft = CloserTries;
    QTimer closer;
    // Capturing locals by reference works because the click below does not return before the box's
    // event loop has ended. If no event loop runs, the timer never fires and is destroyed on
    // return, and the result still says that nothing was shown.
    QObject::connect(&closer, &QTimer::timeout, [&seen, &triesLeft, &closer] {
        --triesLeft;
        // The box takes the focus only once it is activated, which may come a little later.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // isAncestorOf is false for a null focus widget, so a box without the focus is left for
        // the next tick.
        if (box != nullptr && box->isAncestorOf(QApplication::focusWidget())) {
            // Stopped before the box is touched, so that no later tick can record or close a
            // second one.
            closer.stop();
            seen = Record(*box);
            box->done(QMessageBox::Ok);
        } else if (triesLeft == 0) {
            closer.stop();
            seen.closerGaveUp = true;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    closer.start(CloserIntervalMs);
    QTest::mouseClick(button, Qt::LeftButton);
    // Reported only here, once the click has returned. qFail does not leave the function, so the
    // caller still gets a result, with shown false.
    if (seen.closerGaveUp) {
        QTest::qFail("an event loop ran for 5 s after the click without a warning box as the "
                     "active modal widget with the focus in it; the test closed any modal widget",
                     __FILE__, __LINE__);
    }
    return seen;
}

void VerifyWarning(const WarningSeen& seen, const QString& function, const QString& cause) {
    // Comes first because without a box all the other values are mere defaults, and their
    // mismatches would hide the real cause.
    QVERIFY(seen.shown);
    QVERIFY(seen.modal);
    QCOMPARE(seen.text, function + QStringLiteral(" error"));
    QCOMPARE(seen.cause, cause);
    QCOMPARE(seen.title, QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Counted besides the standard buttons, which would not reveal a custom button added next to
    // OK.
    QCOMPARE(seen.buttonCount, 1);
    // A title 300 pixels wide in bold needs a box of at least 400.
    QVERIFY2(seen.width >= seen.titleAdvance + TitleBarControls,
             "the box is too narrow for its whole title");
}

// The old font is copied before the new one is set. Guards that overlap must end in reverse order,
// as locals do, or the wrong font is put back.
FontSize::FontSize(int pointSize) : saved_(QApplication::font()) {
    QFont font = saved_;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
}

FontSize::~FontSize() {
    QApplication::setFont(saved_);
}

QPalette DarkPalette() {
    QPalette palette;
    const QColor window(0x35, 0x35, 0x35);
    // Without a colour group, setColor sets the role for active, inactive and disabled widgets
    // alike, so disabled text is white too.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

DesktopPalette::DesktopPalette(const QPalette& palette) : saved_(QApplication::palette()) {
    QApplication::setPalette(palette);
}

DesktopPalette::~DesktopPalette() {
    QApplication::setPalette(saved_);
}

QString Span(int start, int end) {
    return QStringLiteral("%1 to %2").arg(start).arg(end);
}

// What first and second mean depends on the call: an offset, or a start and an end. Arguments a
// call has no use for are ignored.
QString MakeTextCall(TextCall call, QAccessibleInterface* accessible, int first, int second,
                     const QString& text) {
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QAccessibleTextInterface* readable = accessible->textInterface();
    int start = 0;
    int end = 0;
    switch (call) {
    case TextCall::Insert:
        editable->insertText(first, text);
        return {};
    case TextCall::Delete:
        editable->deleteText(first, second);
        return {};
    case TextCall::Replace:
        editable->replaceText(first, second, text);
        return {};
    case TextCall::SetValue:
        accessible->setText(QAccessible::Value, text);
        return {};
    case TextCall::Read:
        return readable->text(first, second);
    case TextCall::Select:
        readable->setSelection(0, first, second);
        // Read back rather than assumed, so the answer shows what the box made of the offsets, not
        // what was asked for.
        readable->selection(0, &start, &end);
        return Span(start, end);
    case TextCall::MoveCaret:
        readable->setCursorPosition(first);
        return QString::number(readable->cursorPosition());
    case TextCall::Attributes:
        // The attribute string is dropped; only the span it applies to is compared.
        readable->attributes(first, &start, &end);
        return Span(start, end);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new call lacks its case.
    return {};
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace windowtest
