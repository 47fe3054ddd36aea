#include "window_support.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <string>

namespace {

using testsupport::LoopbackServer;
using namespace windowtest;

// What a tool tip shows of its text, as Qt's tool tip reads it: rich text when it looks like
// markup, else the text as it is.
QString ShownText(const QString& toolTip) {
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip;
    }
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// What Qt shows for the widget when the pointer rests on it.
struct ToolTipShown {
    QString text;
    QSize size;
};

ToolTipShown ToolTipShownFor(QWidget* widget) {
    const QPoint centre = widget->rect().center();
    QHelpEvent hover(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &hover);
    ToolTipShown shown;
    if (const QLabel* tip = ShownToolTip()) {
        shown = {tip->text(), tip->size()};
    }
    QToolTip::hideText();
    return shown;
}

// The window with the reply shown in txtf_getusercredit, as a click on its Get button gives it.
QLineEdit* ReplyShown(const ui::frmMain& window, LoopbackServer& server, const QString& reply) {
    server.setReply({200, Utf8(reply)});
    QLineEdit* box = Box(window, QStringLiteral("txtf_getusercredit"));
    if (ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown) {
        qWarning("the reply came as a warning");
    }
    return box;
}

// Posts a click and a press of Space on the button to the window's event queue, as the window
// system queues a user's input while the window's thread is busy. Safe from any thread.
void PostClickAndSpace(QPushButton* button, QPointF centre) {
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                        button->mapToGlobal(centre), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                        button->mapToGlobal(centre), Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                      Qt::NoModifier, QStringLiteral(" ")));
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                      Qt::NoModifier, QStringLiteral(" ")));
}

// The first character the box shows at its left edge, as it paints now.
int FirstShownCharacter(QLineEdit* box) {
    box->repaint();
    return box->cursorPositionAt(QPoint(box->contentsRect().left() + 1, box->height() / 2));
}

} // namespace

class ReplyTest : public WindowTests {
    Q_OBJECT

private slots:
    void toolTipShowsTheReplyAsPlainText();
    void toolTipStaysInsideTheScreen_data();
    void toolTipStaysInsideTheScreen();
    void resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard_data();
    void resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard();
    void eachReplyShowsFromItsFirstCharacter();
    void inputQueuedDuringACallIsDropped_data();
    void inputQueuedDuringACallIsDropped();
};

// The tool tip's own rules are tests/ui/replies/reply_tooltip_test's; here the reply that lands in
// the box is the one Qt shows, as plain text, line by line.
void ReplyTest::toolTipShowsTheReplyAsPlainText() {
    const QString reply = QStringLiteral("<b>credit</b>: 100\r\n<a href=\"y\">queue</a>: 0");
    const QString shown = QStringLiteral("<b>credit</b>: 100\n<a href=\"y\">queue</a>: 0");
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QLineEdit* box = ReplyShown(window, server, reply);

    QCOMPARE(box->text(), reply);
    QCOMPARE(ShownText(box->toolTip()), shown);
    QCOMPARE(ToolTipShownFor(box).text, box->toolTip());
}

void ReplyTest::toolTipStaysInsideTheScreen_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("2,000 tabs") << QString(2000, u'\t');
    QTest::newRow("x and a line separator, 1,000 times")
        << QStringLiteral("x\u2028").repeated(1000);
    QTest::newRow("2,000 of the widest ligature") << QString(2000, u'\uFDFD');
    QTest::newRow("2,000 lines of a tab") << QStringLiteral("\t\n").repeated(1000);
}

void ReplyTest::toolTipStaysInsideTheScreen() {
    QFETCH(QString, reply);
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QLineEdit* box = ReplyShown(window, server, reply);

    const ToolTipShown shown = ToolTipShownFor(box);
    const QSize area = window.screen()->availableSize();
    QVERIFY2(shown.size.width() <= area.width() && shown.size.height() <= area.height(),
             qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                            .arg(shown.size.width())
                            .arg(shown.size.height())
                            .arg(area.width())
                            .arg(area.height())));
}

void ReplyTest::resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("fits");
    for (const Action& action : Actions) {
        QTest::addRow("%s, a reply that fits", action.resultBox)
            << QString::fromLatin1(action.function) << QStringLiteral("OK 120001") << true;
        QTest::addRow("%s, a longer reply", action.resultBox)
            << QString::fromLatin1(action.function)
            << QStringLiteral("OK 120001, a reply longer than its box can show") << false;
    }
}

void ReplyTest::resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard() {
    QFETCH(QString, function);
    QFETCH(QString, reply);
    QFETCH(bool, fits);
    const Action& action = ActionOf(function);
    LoopbackServer server;
    server.setReply({200, Utf8(reply)});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QPushButton* button = Button(window, action.button);
    QLineEdit* result = Box(window, action.resultBox);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(result->text(), reply);

    // Tab selects a reply that fits whole, ready to copy; a longer one, which a screen reader
    // would read out whole as a selection, waits with the caret at its start for Ctrl+A. Both
    // show from their start.
    QTest::keyClick(button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), result);
    QCOMPARE(result->selectedText(), fits ? reply : QString());
    QCOMPARE(result->cursorPosition(), 0);
    QCOMPARE(FirstShownCharacter(result), 0);
    if (!fits) {
        QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
    }
    QTest::keyClick(result, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), reply);
    QTest::keyClick(result, Qt::Key_Home);
    QTest::keyClick(result, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(result, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(result->selectedText(), QStringLiteral("OK"));
    QTest::keyClicks(result, QStringLiteral("typed"));
    QTest::keyClick(result, Qt::Key_Backspace);
    QCOMPARE(result->text(), reply);
    QVERIFY(result->isReadOnly());
}

// A line edit keeps its scroll across texts: after a long reply read to its end, a shorter one
// (still longer than the box) used to show its end as well.
void ReplyTest::eachReplyShowsFromItsFirstCharacter() {
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QPushButton* get = Button(window, QStringLiteral("cmdf_getserverqueue"));
    QLineEdit* box = Box(window, QStringLiteral("txtf_getserverqueue"));

    server.setReply({200, std::string(400, 'a')});
    QVERIFY(!ClickAndCloseWarning(get).shown);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_End);
    QVERIFY(FirstShownCharacter(box) > 300);

    server.setReply({200, std::string(150, 'b')});
    QVERIFY(!ClickAndCloseWarning(get).shown);
    QCOMPARE(box->text(), QString(150, QLatin1Char('b')));
    QCOMPARE(box->cursorPosition(), 0);
    QCOMPARE(FirstShownCharacter(box), 0);
}

void ReplyTest::inputQueuedDuringACallIsDropped_data() {
    QTest::addColumn<QString>("function");
    for (const Action& action : Actions) {
        QTest::newRow(action.function) << QString::fromLatin1(action.function);
    }
}

// While a call runs, the window's thread answers nothing; a second click or key press on the
// button waits in the queue. It must not send the request again once the call returns.
void ReplyTest::inputQueuedDuringACallIsDropped() {
    QFETCH(QString, function);
    const Action& action = ActionOf(function);
    LoopbackServer server;
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QPushButton* button = Button(window, action.button);
    const QPointF centre = QRectF(button->rect()).center();
    OnTheFirstRequest(server, QStringLiteral("smsdid 120000: sent"),
                      [button, centre] { PostClickAndSpace(button, centre); });

    QVERIFY(!ClickAndCloseWarning(button).shown);
    QCoreApplication::processEvents();
    QCOMPARE(server.requests().size(), 1U);
    QCOMPARE(Box(window, action.resultBox)->text(), QStringLiteral("smsdid 120000: sent"));

    QVERIFY(!ClickAndCloseWarning(button).shown);
    QCOMPARE(server.requests().size(), 2U);
}

QTEST_MAIN(ReplyTest)
#include "reply_test.moc"
