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

QString Numbered(const char* word, int from, int to, const QString& separator) {
    QStringList lines;
    for (int number = from; number <= to; ++number) {
        lines << QStringLiteral("%1 %2").arg(QLatin1String(word)).arg(number);
    }
    return lines.join(separator);
}

// A text without spaces in tool tip lines of 80 characters.
QString Folded(const QString& text) {
    QStringList lines;
    for (qsizetype at = 0; at < text.size(); at += 80) {
        lines << text.mid(at, 80);
    }
    return lines.join(u'\n');
}

// The tool tip's mark that the reply goes on, and where.
QString MoreMark(qsizetype more) {
    return more == 1 ? QStringLiteral("…\n(1 more character: press Enter in the box)")
                     : QStringLiteral("…\n(%1 more characters: press Enter in the box)").arg(more);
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
    for (QWidget* topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->objectName() == QLatin1String("qtooltip_label") && topLevel->isVisible()) {
            shown = {qobject_cast<QLabel*>(topLevel)->text(), topLevel->size()};
        }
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

class ReplyTest : public QObject {
    Q_OBJECT

private slots:
    void toolTipShowsTheReplyAsPlainText_data();
    void toolTipShowsTheReplyAsPlainText();
    void toolTipStaysInsideTheScreen_data();
    void toolTipStaysInsideTheScreen();
    void resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard_data();
    void resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard();
    void eachReplyShowsFromItsFirstCharacter();
    void inputQueuedDuringACallIsDropped_data();
    void inputQueuedDuringACallIsDropped();
};

void ReplyTest::toolTipShowsTheReplyAsPlainText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");

    QTest::newRow("one line") << "credit: 100"
                              << "credit: 100";
    QTest::newRow("markup shows as typed")
        << "<b>bold</b> <img src=\"x.png\"> &amp; <a href=\"y\">z</a>"
        << "<b>bold</b> <img src=\"x.png\"> &amp; <a href=\"y\">z</a>";
    QTest::newRow("markup at the start") << "<html><body>500</body></html>"
                                         << "<html><body>500</body></html>";
    QTest::newRow("line breaks of every kind") << "line 1\r\nline 2\nline 3\rline 4"
                                               << "line 1\nline 2\nline 3\nline 4";
    QTest::newRow("spaces kept") << "a  b   c"
                                 << "a  b   c";
    const QString a70(70, QLatin1Char('a'));
    const QString b30(30, QLatin1Char('b'));
    QTest::newRow("long line folded at a space") << a70 + " " + b30 << a70 + " \n" + b30;
    const QString c100(100, QLatin1Char('c'));
    QTest::newRow("long word folded at 80") << c100 << c100.left(80) + "\n" + c100.left(20);
    const QString longLine(2500, QLatin1Char('x'));
    const QString twentyFiveLines = Folded(longLine.left(2000));
    QTest::newRow("long reply cut at 2,000 characters")
        << longLine << twentyFiveLines + MoreMark(500);
    QTest::newRow("one character more") << longLine.left(2001) << twentyFiveLines + MoreMark(1);
    QTest::newRow("many lines cut at 30")
        << Numbered("line", 1, 40, "\r\n")
        << Numbered("line", 1, 30, "\n") + MoreMark(Numbered("line", 31, 40, "\r\n").size());
    // A final line break shows no line of its own.
    QTest::newRow("30 lines and a final break whole") << Numbered("line", 1, 30, "\n") + "\n"
                                                      << Numbered("line", 1, 30, "\n");
    const QString beforePair(1999, QLatin1Char('y'));
    QTest::newRow("cut before a surrogate pair")
        << beforePair + "😀z" << Folded(beforePair) + MoreMark(3);
    QTest::newRow("Han") << "藍柚測試 sent"
                         << "藍柚測試 sent";
    QTest::newRow("empty lines kept") << "a\n\nb"
                                      << "a\n\nb";
    QTest::newRow("a first line break") << "\r\nOK 120000"
                                        << "\nOK 120000";
    QTest::newRow("two final breaks, no mark") << "OK\r\n\r\n"
                                               << "OK\n";
    QTest::newRow("CR LF after Malayalam, one break") << "OK\u0D0A\u3000\r\n\r\nend"
                                                      << "OK\u0D0A\u3000\n\nend";
    QTest::newRow("Unicode's line breaks") << "a\u2028b\u2029c\vd\fe\u0085f"
                                           << "a\nb\nc\nd\ne\nf";
    const QString a79(79, QLatin1Char('a'));
    QTest::newRow("fold keeps an accent on its letter") << a79 + "e\u0301b" << a79 + "\ne\u0301b";
    const QString y1995(1995, QLatin1Char('y'));
    const QString family = QStringLiteral("👨\u200D👩\u200D👧");
    QTest::newRow("cut keeps a family whole")
        << y1995 + family + "z" << Folded(y1995) + MoreMark(family.size() + 1);
    QTest::newRow("empty reply, no tool tip") << ""
                                              << "";
}

void ReplyTest::toolTipShowsTheReplyAsPlainText() {
    QFETCH(QString, reply);
    QFETCH(QString, shown);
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
    for (const Action& action : Actions) {
        QTest::newRow(action.resultBox) << QString::fromLatin1(action.function);
    }
}

void ReplyTest::resultBoxIsReadOnlyAndReachedReadAndCopiedByKeyboard() {
    QFETCH(QString, function);
    const Action& action = ActionOf(function);
    const QString reply = QStringLiteral("OK 120001, a reply longer than its box can show");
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

    // Tab selects the whole reply, ready to copy, and still shows it from its start.
    QTest::keyClick(button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), result);
    QCOMPARE(result->selectedText(), reply);
    QCOMPARE(FirstShownCharacter(result), 0);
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
    std::atomic<bool> posted{false};
    server.setHandler([&](const httplib::Request&, httplib::Response& response) {
        if (!posted.exchange(true)) {
            PostClickAndSpace(button, centre);
        }
        response.set_content("smsdid 120000: sent", "text/plain");
    });

    QVERIFY(!ClickAndCloseWarning(button).shown);
    QCoreApplication::processEvents();
    QCOMPARE(server.requests().size(), 1U);
    QCOMPARE(Box(window, action.resultBox)->text(), QStringLiteral("smsdid 120000: sent"));

    QVERIFY(!ClickAndCloseWarning(button).shown);
    QCOMPARE(server.requests().size(), 2U);
}

QTEST_MAIN(ReplyTest)
#include "reply_test.moc"
