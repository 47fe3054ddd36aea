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
    auto pending = std::make_shared<std::atomic<bool>>(true);
    server.setHandler([pending, action = std::move(action)](const httplib::Request&,
                                                            httplib::Response& response) {
        if (pending->exchange(false)) {
            QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
        }
        response.set_content(Utf8(Reply), "text/plain");
    });
}

QAccessibleInterface* AccessibleOf(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Everything of a box that an edit, a selection or a focus move changes.
QString StateOf(QLineEdit* box) {
    return QStringLiteral("text \"%1\", selected \"%2\", caret %3, %4")
        .arg(box->text(), box->selectedText())
        .arg(box->cursorPosition())
        .arg(QLatin1String(box->hasFocus() ? "focused" : "not focused"));
}

enum class Change { Insert, Delete, Replace, SetValue, Select, MoveCaret, Focus };

void Make(Change change, QAccessibleInterface* box) {
    switch (change) {
    case Change::Insert:
        box->editableTextInterface()->insertText(0, QStringLiteral("my "));
        return;
    case Change::Delete:
        box->editableTextInterface()->deleteText(0, 5);
        return;
    case Change::Replace:
        box->editableTextInterface()->replaceText(0, 5, QStringLiteral("cold"));
        return;
    case Change::SetValue:
        box->setText(QAccessible::Value, QStringLiteral("other"));
        return;
    case Change::Select:
        box->textInterface()->setSelection(0, 0, 5);
        return;
    case Change::MoveCaret:
        box->textInterface()->setCursorPosition(4);
        return;
    case Change::Focus:
        box->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        return;
    }
}

// Text that reaches a box by other roads than key presses: an input method's commit (a dead key
// and a letter, as a compose table or an input method sends it), and a drag and drop.
enum class Road { InputMethod, DragAndDrop };

void Post(Road road, QLineEdit* box, const QMimeData& dropped) {
    if (road == Road::InputMethod) {
        auto* composed = new QInputMethodEvent;
        composed->setCommitString(QStringLiteral("é"));
        QCoreApplication::postEvent(box, composed);
        return;
    }
    const QPoint end(box->width() - 2, box->height() / 2);
    QCoreApplication::postEvent(
        box, new QDragEnterEvent(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        box, new QDragMoveEvent(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        box, new QDropEvent(end, Qt::CopyAction, &dropped, Qt::NoButton, Qt::NoModifier));
}

QPoint InWindow(QWidget* widget) {
    return widget->mapTo(widget->window(), widget->rect().center());
}

QString ShownToolTip() {
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->objectName() == QLatin1String("qtooltip_label") && topLevel->isVisible()) {
            return qobject_cast<QLabel*>(topLevel)->text();
        }
    }
    return {};
}

} // namespace

class InputDuringCallTest : public QObject {
    Q_OBJECT

private slots:
    void pressActionDuringACallSendsNoSecondRequest();
    void accessibilityChangeDuringACallIsRefused_data();
    void accessibilityChangeDuringACallIsRefused();
    void textByAnotherRoadDuringACallIsDropped_data();
    void textByAnotherRoadDuringACallIsDropped();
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
    QAccessibleActionInterface* actions = AccessibleOf(send)->actionInterface();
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

void InputDuringCallTest::accessibilityChangeDuringACallIsRefused_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("afterTheCall");
    QTest::newRow("insertText") << Change::Insert
                                << "text \"my quillmere\", selected \"\", caret 12, not focused";
    QTest::newRow("deleteText") << Change::Delete
                                << "text \"mere\", selected \"\", caret 4, not focused";
    QTest::newRow("replaceText") << Change::Replace
                                 << "text \"coldmere\", selected \"\", caret 8, not focused";
    QTest::newRow("set the value")
        << Change::SetValue << "text \"other\", selected \"\", caret 5, not focused";
    QTest::newRow("setSelection") << Change::Select
                                  << "text \"quillmere\", selected \"quill\", caret 5, not focused";
    QTest::newRow("setCursorPosition")
        << Change::MoveCaret << "text \"quillmere\", selected \"\", caret 4, not focused";
    QTest::newRow("the focus action")
        << Change::Focus << "text \"quillmere\", selected \"\", caret 0, focused";
}

// Each change is made once during a call, where it must not act, and once after it, where it
// does.
void InputDuringCallTest::accessibilityChangeDuringACallIsRefused() {
    QFETCH(Change, change);
    QFETCH(QString, afterTheCall);
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QLineEdit* box = Box(window, QStringLiteral("txtSenderID"));
    const QString before = StateOf(box);
    QAccessibleInterface* accessible = AccessibleOf(box);
    DoDuringTheFirstCall(server, [change, accessible] { Make(change, accessible); });

    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    QCOMPARE(Box(window, QStringLiteral("txtf_getusercredit"))->text(), Reply);
    QCOMPARE(StateOf(box), before);

    Make(change, accessible);
    QCOMPARE(StateOf(box), afterTheCall);
}

void InputDuringCallTest::textByAnotherRoadDuringACallIsDropped_data() {
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("afterTheCall");
    QTest::newRow("composed by an input method") << Road::InputMethod << "équillmere";
    QTest::newRow("dragged and dropped") << Road::DragAndDrop << "quillmeredropped";
}

void InputDuringCallTest::textByAnotherRoadDuringACallIsDropped() {
    QFETCH(Road, road);
    QFETCH(QString, afterTheCall);
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QLineEdit* box = Box(window, QStringLiteral("txtSenderID"));
    QMimeData dropped;
    dropped.setText(QStringLiteral("dropped"));
    DoDuringTheFirstCall(server, [road, box, &dropped] { Post(road, box, dropped); });

    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    QCOMPARE(Box(window, QStringLiteral("txtf_getusercredit"))->text(), Reply);
    QCoreApplication::processEvents();
    QCOMPARE(box->text(), QStringLiteral("quillmere"));

    Post(road, box, dropped);
    QCoreApplication::processEvents();
    QCOMPARE(box->text(), afterTheCall);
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
    QTRY_COMPARE(ShownToolTip(), reply->toolTip());
    QCOMPARE(server.requests().size(), 1U);
}

QTEST_MAIN(InputDuringCallTest)
#include "input_during_call_test.moc"
