#include "window_support.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using testsupport::LoopbackServer;
using namespace windowtest;

const QString Reply = QStringLiteral("credit: 100");

// The server answers every request. On the first it queues the action on the window's thread,
// which is held by the call, so the action runs once the call returns, as what a user or an
// accessibility client does during a call waits in the window's queue.
void DoDuringTheFirstCall(LoopbackServer& server, std::function<void()> action) {
    OnTheFirstRequest(server, Reply, [action = std::move(action)] {
        QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    });
}

// Clicks the credit panel's Get with the action queued during the call; the reply that came.
QString GetCreditWhile(const QWidget& window, LoopbackServer& server,
                       std::function<void()> duringTheCall) {
    DoDuringTheFirstCall(server, std::move(duringTheCall));
    const WarningSeen warning =
        ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit")));
    return warning.shown ? warning.text : Box(window, QStringLiteral("txtf_getusercredit"))->text();
}

// Everything of a box that an edit, a selection or a focus move changes.
QString StateOf(QLineEdit* box) {
    return QStringLiteral("text \"%1\", selected \"%2\", caret %3, %4")
        .arg(box->text(), box->selectedText())
        .arg(box->cursorPosition())
        .arg(QLatin1String(box->hasFocus() ? "focused" : "not focused"));
}

// What a client or a user does to a box: an accessibility client's edits, selection, caret move
// and focus action, and text by other roads than key presses: an input method's commit (a dead
// key and a letter, as a compose table or an input method sends it), and a drag and drop. What
// is posted acts once the window's thread takes its events.
using BoxAct = std::function<void(QLineEdit*)>;

BoxAct ByClient(TextCall call, int first, int second, const char* text = "") {
    return [=](QLineEdit* box) {
        MakeTextCall(call, QAccessible::queryAccessibleInterface(box), first, second,
                     QString::fromUtf8(text));
    };
}

void FocusByClient(QLineEdit* box) {
    QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
        QAccessibleActionInterface::setFocusAction());
}

void PostDrop(QLineEdit* box) {
    static QMimeData dropped;
    dropped.setText(QStringLiteral("dropped"));
    const QPoint end(box->width() - 2, box->height() / 2);
    QCoreApplication::postEvent(
        box, new QDragEnterEvent(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        box, new QDragMoveEvent(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        box, new QDropEvent(end, Qt::CopyAction, &dropped, Qt::NoButton, Qt::NoModifier));
}

void PostComposed(QLineEdit* box) {
    auto* composed = new QInputMethodEvent;
    composed->setCommitString(QStringLiteral("é"));
    QCoreApplication::postEvent(box, composed);
}

QPoint InWindow(QWidget* widget) {
    return widget->mapTo(widget->window(), widget->rect().center());
}

QString ShownToolTipText() {
    const QLabel* tip = ShownToolTip();
    return tip == nullptr ? QString() : tip->text();
}

} // namespace

class InputDuringCallTest : public WindowTests {
    Q_OBJECT

private slots:
    void pressActionDuringACallSendsNoSecondRequest();
    void whatIsDoneDuringACallDoesNotAct_data();
    void whatIsDoneDuringACallDoesNotAct();
    void mouseReleaseDuringACallLeavesNoGrab_data();
    void mouseReleaseDuringACallLeavesNoGrab();
};

// Qt's press action clicks by a timer a tenth of a second later, after the input queued during
// the call has been dropped: the request went out a second time.
void InputDuringCallTest::pressActionDuringACallSendsNoSecondRequest() {
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QPushButton* send = Button(window, QStringLiteral("cmdf_sendsms"));
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(send)->actionInterface();
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    DoDuringTheFirstCall(
        server, [actions] { actions->doAction(QAccessibleActionInterface::pressAction()); });

    QVERIFY(!ClickAndCloseWarning(send).shown);
    QCOMPARE(Box(window, QStringLiteral("txtf_sendsms"))->text(), Reply);
    QTRY_VERIFY(!send->isDown());
    QCOMPARE(server.requests().size(), 1U);

    actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(server.requests().size(), 2U);
}

void InputDuringCallTest::whatIsDoneDuringACallDoesNotAct_data() {
    QTest::addColumn<BoxAct>("act");
    QTest::addColumn<QString>("afterTheCall");
    const auto row = [](const char* name, const BoxAct& act, const char* afterTheCall) {
        QTest::newRow(name) << act << QString::fromUtf8(afterTheCall);
    };
    using enum TextCall;
    row("insertText", ByClient(Insert, 0, 0, "my "),
        "text \"my quillmere\", selected \"\", caret 12, not focused");
    row("deleteText", ByClient(Delete, 0, 5), "text \"mere\", selected \"\", caret 4, not focused");
    row("replaceText", ByClient(Replace, 0, 5, "cold"),
        "text \"coldmere\", selected \"\", caret 8, not focused");
    row("set the value", ByClient(SetValue, 0, 0, "other"),
        "text \"other\", selected \"\", caret 5, not focused");
    row("setSelection", ByClient(Select, 0, 5),
        "text \"quillmere\", selected \"quill\", caret 5, not focused");
    row("setCursorPosition", ByClient(MoveCaret, 4, 0),
        "text \"quillmere\", selected \"\", caret 4, not focused");
    row("the focus action", FocusByClient, "text \"quillmere\", selected \"\", caret 0, focused");
    row("text composed by an input method", PostComposed,
        "text \"équillmere\", selected \"\", caret 1, not focused");
    row("text dragged and dropped", PostDrop,
        "text \"quillmeredropped\", selected \"\", caret 16, not focused");
}

// Each is done once during a call, where it must not act, and once after it, where it does.
void InputDuringCallTest::whatIsDoneDuringACallDoesNotAct() {
    QFETCH(BoxAct, act);
    QFETCH(QString, afterTheCall);
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QLineEdit* box = Box(window, QStringLiteral("txtSenderID"));
    const QString before = StateOf(box);

    QCOMPARE(GetCreditWhile(window, server, [act, box] { act(box); }), Reply);
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(box), before);

    act(box);
    QCoreApplication::processEvents();
    QCOMPARE(StateOf(box), afterTheCall);
}

void InputDuringCallTest::mouseReleaseDuringACallLeavesNoGrab_data() {
    QTest::addColumn<bool>("pressedBeforeTheCall");
    // The mouse held on Get and the call made with Space: the press is Qt's, the release is
    // queued behind the call.
    QTest::newRow("pressed before the call") << true;
    QTest::newRow("pressed during the call") << false;
}

// Pressed and released as the window system delivers it, through the window, so that Qt's own
// handling takes and ends its implicit grab of the mouse.
void InputDuringCallTest::mouseReleaseDuringACallLeavesNoGrab() {
    QFETCH(bool, pressedBeforeTheCall);
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QWindow* handle = window.windowHandle();
    QPushButton* get = Button(window, QStringLiteral("cmdf_getusercredit"));
    QLineEdit* reply = Box(window, QStringLiteral("txtf_getusercredit"));
    DoDuringTheFirstCall(server, [handle, get, pressedBeforeTheCall] {
        if (!pressedBeforeTheCall) {
            QTest::mousePress(handle, Qt::LeftButton, {}, InWindow(get));
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, InWindow(get));
    });

    if (pressedBeforeTheCall) {
        QTest::mousePress(handle, Qt::LeftButton, {}, InWindow(get));
    }
    QTest::keyClick(get, Qt::Key_Space);
    QCOMPARE(reply->text(), Reply);
    QCOMPARE(server.requests().size(), 1U);

    QTest::mouseMove(handle, InWindow(reply) + QPoint(2, 0));
    QTest::mouseMove(handle, InWindow(reply));
    QTRY_COMPARE(ShownToolTipText(), reply->toolTip());
    QCOMPARE(server.requests().size(), 1U);
}

QTEST_MAIN(InputDuringCallTest)
#include "input_during_call_test.moc"
