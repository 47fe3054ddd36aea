// The whole reply in a window of its own, opened from a result box by its trailing sign or by
// Enter, and the sign itself, shown only while the reply does not fit the box.
#include "window_support.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

#include <string>

namespace {

using testsupport::LoopbackServer;
using namespace windowtest;

const QString Function = QStringLiteral("f_getusercredit");
// The sign is looked up by this text, which is also checked as its tool tip and accessible name,
// so a new wording of the action has to be made here too.
const QString ShowWhole = QStringLiteral("Show the whole reply");

enum class Opener { Sign, Enter };

// A 1 MiB reply of numbered lines, each ended by CR LF, as a gateway's queue listing comes.
QString ReplyOfOneMebibyte() {
    QString reply;
    // The loop stops once the text reaches 1 MiB and the truncation trims the excess. At 39
    // characters a line, 26,886 lines fit whole and the last is cut to its first 22, so this reply
    // ends without a break. All of it is ASCII, so characters and UTF-8 bytes are equal in number.
    for (int line = 0; reply.size() < 1024 * 1024; ++line) {
        reply += QStringLiteral("smsdid %1: queued for 85299887766\r\n").arg(120000 + line);
    }
    reply.truncate(1024 * 1024);
    return reply;
}

// A reply of 1 MiB in UTF-8, the gateway's limit, of one piece over and over: of every shape a
// gateway or a hostile server may send.
QString OfOneMebibyte(const QString& unit) {
    // The division rounds down, so the result holds whole units and may fall just short of 1 MiB:
    // "藍柚😀" is 10 bytes in UTF-8 and repeats 104,857 times, for 1,048,570 bytes. The unit must not
    // be empty, since its size is the divisor.
    return unit.repeated(1024 * 1024 / unit.toUtf8().size());
}

// The result box's trailing button, the one its "Show the whole reply" action makes.
QToolButton* Sign(const QLineEdit* box) {
    // A line edit makes a tool button for an action added to it, so the button is found among the
    // box's children through its default action. A box without one ends the run in qFatal, so
    // callers need no null check.
    for (QToolButton* button : box->findChildren<QToolButton*>()) {
        if (button->defaultAction() != nullptr && button->defaultAction()->text() == ShowWhole) {
            return button;
        }
    }
    qFatal("%s has no sign", qPrintable(box->objectName()));
}

bool SignShown(const QLineEdit* box) {
    // The action may be visible while its button is not, for a widget counts as visible only when
    // its ancestors are shown too. Both are asked, so the box's window must be on the screen for
    // this to be true.
    return Sign(box)->defaultAction()->isVisible() && Sign(box)->isVisible();
}

// The reply windows open now.
QList<QPlainTextEdit*> ReplyWindows() {
    QList<QPlainTextEdit*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Reply windows are told by their type, a top-level plain text editor. A closed one that
        // still exists is hidden and so is left out, which lets the tests count open windows right
        // after closing one.
        if (auto* window = qobject_cast<QPlainTextEdit*>(widget); window && window->isVisible()) {
            windows << window;
        }
    }
    return windows;
}

// The lines the window shows, as its plain text has them.
QStringList ShownLines(const QPlainTextEdit& window) {
    // toPlainText gives paragraph ends and line separators alike as "\n", so this works whether
    // the window keeps the reply's lines as blocks or as lines within one block.
    return window.toPlainText().split(u'\n');
}

// Whether the lines shown are the reply's lines, a long one perhaps cut in several.
bool ShowsLinesOf(const QStringList& shown, const QStringList& lines) {
    qsizetype at = 0;
    for (const QString& line : lines) {
        // value() gives an empty string past the end, so too few shown lines fail the comparison
        // instead of reading out of range. If the missing line is itself empty it compares equal,
        // but `at` then passes the size and the last check returns false.
        QString joined = shown.value(at++);
        while (joined.size() < line.size() && at < shown.size()) {
            joined += shown[at++];
        }
        if (joined != line) {
            return false;
        }
    }
    return at == shown.size();
}

// A NUL shows as a space.
QStringList LinesOf(QString text) {
    // CR LF has to go first: were each CR replaced before it, "a\r\nb" would become "a\n\nb", with
    // an empty line too many. A final break leaves an empty last entry, as the window's own text
    // does.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(u'\0'), u' ');
    return text.split(u'\n');
}

// A main window wired to a loopback server of its own, shown and active from construction. A test
// first has reply() bring a text into the result box through the real button, then open() show it
// in a reply window.
class GatewayWindow {
public:
    GatewayWindow() { ShowAndActivate(window_); }

    QLineEdit* box() const { return Box(window_, QStringLiteral("txtf_getusercredit")); }
    ui::frmMain& window() { return window_; }
    LoopbackServer& server() { return server_; }

    // Goes the whole way from server to box and checks that no warning came up and that the box
    // holds the text unchanged, breaks included. A failed check here returns from this method
    // alone: the failure is recorded, but the calling test runs on.
    void reply(const QString& text) {
        server_.setReply({200, Utf8(text)});
        QVERIFY(!ClickAndCloseWarning(Button(window_, QStringLiteral("cmdf_getusercredit"))).shown);
        QCOMPARE(box()->text(), text);
    }

    void open(Opener opener) {
        if (opener == Opener::Sign) {
            QTest::mouseClick(Sign(box()), Qt::LeftButton);
        } else {
            // The focus goes to the box before the key, so that it is the widget the focus should
            // return to when the reply window closes.
            box()->setFocus();
            QTest::keyClick(box(), Qt::Key_Return);
        }
    }

private:
    // Declared before the window, which is built from it: members are made in this order and
    // destroyed in reverse, so the server outlives the window that talks to it.
    LoopbackServer server_;
    ui::frmMain window_ = WindowOn(server_);
};

} // namespace

// Lets Opener be a column of test data, for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace, before the first use of the column.
Q_DECLARE_METATYPE(Opener)

class ReplyWindowTest : public WindowTests {
    Q_OBJECT

private slots:
    void cleanup();
    void opensWithTheWholeReply_data();
    void opensWithTheWholeReply();
    void copiesPartsOfALongReplyAsTheyCame_data();
    void copiesPartsOfALongReplyAsTheyCame();
    void copiesTheReplyWhateverChangesItsDocument();
    void escapeClosesItAndGivesTheFocusBack();
    void readsAsMultiLineTextWrappedAtItsWidth();
    void opensBesideItsPanelOnTheScreen_data();
    void opensBesideItsPanelOnTheScreen();
    void leavesTheMainWindowAsItWas();
    void opensOnceForEachReply();
    void followsEachNewReplyOfItsPanel();
    void isReadByTheReplysOwnLinesAtEveryOffset();
    void enterBeforeAnyReplyOpensNothing();
    void signShowsOnlyWhenTheReplyDoesNotFit_data();
    void signShowsOnlyWhenTheReplyDoesNotFit();
    void signFollowsTheBoxsWidthAndFont();
    void signIsNamedForAccessibilityClients();
};

void ReplyWindowTest::cleanup() {
    // Runs after each data row as well as each plain test, so a window left open by one, even by a
    // failed one, is not counted by the next. The list is a copy, so closing windows does not
    // disturb the loop.
    for (QPlainTextEdit* window : ReplyWindows()) {
        window->close();
    }
}

void ReplyWindowTest::opensWithTheWholeReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Opener>("opener");
    const QString withBreaks = QStringLiteral("queue: 2 messages\r\n120001\r\n120002\r\n");
    const QString withNul = QStringLiteral("credit: 100") + QChar(u'\0') +
                            QStringLiteral(" and a reply longer than its box can show");
    const QString longLine = QStringLiteral("error: dos must be now or YYYY-MM-DD HH:MM");
    // Each long reply is opened in both ways, giving a row for each pair. The short reply below
    // has a row by Enter alone, because it fits its box and so has no sign to click.
    for (const auto& [name, opener] : {std::pair{"sign", Opener::Sign}, {"Enter", Opener::Enter}}) {
        QTest::addRow("CR LF, by %s", name) << withBreaks << opener;
        QTest::addRow("NUL, by %s", name) << withNul << opener;
        QTest::addRow("one long line, by %s", name) << longLine << opener;
        QTest::addRow("1 MiB, by %s", name) << ReplyOfOneMebibyte() << opener;
    }
    QTest::newRow("a short reply, by Enter") << QStringLiteral("credit: 100") << Opener::Enter;
}

void ReplyWindowTest::opensWithTheWholeReply() {
    QFETCH(QString, reply);
    QFETCH(Opener, opener);
    GatewayWindow gateway;
    gateway.reply(reply);
    gateway.open(opener);

    QCOMPARE(ReplyWindows().size(), 1);
    QPlainTextEdit* window = ReplyWindows().front();
    QCOMPARE(window->windowTitle(), QStringLiteral("f_getusercredit reply"));
    QVERIFY(window->isReadOnly());
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(ShowsLinesOf(ShownLines(*window), LinesOf(reply)));

    // What the keyboard selects and copies is the reply exactly, its CR LF and NUL included.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), reply);
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    // Shift+End selects the first line and Shift+Right the one position that its break takes in
    // the window. That position must copy as both CR and LF: for "queue: 2 messages" the CR is at
    // 17, so 19 characters are expected. Without a break, the selection is already the whole
    // reply.
    QTest::keyClick(window, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    const qsizetype firstBreak = reply.indexOf(u'\r');
    QCOMPARE(QGuiApplication::clipboard()->text(),
             firstBreak < 0 ? reply : reply.left(firstBreak + 2));
    // Typed keys must leave the text alone, since the window is read-only. The lines are compared
    // again to show that neither the keys nor the copying changed them.
    QTest::keyClicks(window, QStringLiteral("typed"));
    QVERIFY(ShowsLinesOf(ShownLines(*window), LinesOf(reply)));
}

void ReplyWindowTest::copiesPartsOfALongReplyAsTheyCame_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("one line, no space") << OfOneMebibyte(QStringLiteral("x"));
    QTest::newRow("one line of words") << OfOneMebibyte(QStringLiteral("120001 queued "));
    QTest::newRow("one line of Han and emoji") << OfOneMebibyte(QStringLiteral("藍柚😀"));
    QTest::newRow("only LF") << OfOneMebibyte(QStringLiteral("\n"));
    QTest::newRow("only CR LF") << OfOneMebibyte(QStringLiteral("\r\n"));
    QTest::newRow("only CR") << OfOneMebibyte(QStringLiteral("\r"));
    QTest::newRow("many lines") << ReplyOfOneMebibyte();
    QTest::newRow("short lines, CR LF") << OfOneMebibyte(QStringLiteral("7\r\n"));
}

// What shows is the reply line by line; the start and the end of it, selected by pages, copy as
// the reply's own start and end.
void ReplyWindowTest::copiesPartsOfALongReplyAsTheyCame() {
    QFETCH(QString, reply);
    GatewayWindow gateway;
    gateway.reply(reply);
    gateway.open(Opener::Enter);
    QPlainTextEdit* window = ReplyWindows().front();
    QVERIFY(ShowsLinesOf(ShownLines(*window), LinesOf(reply)));

    constexpr int Pages = 8;
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    for (int page = 0; page < Pages; ++page) {
        QTest::keyClick(window, Qt::Key_PageDown, Qt::ShiftModifier);
    }
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    const QString start = QGuiApplication::clipboard()->text();
    // How far eight pages reach depends on the window's size and font, so the copy is compared
    // with as much of the reply as it is long. An empty copy would match any reply, hence this
    // check first.
    QVERIFY(!start.isEmpty());
    QCOMPARE(start, reply.left(start.size()));

    // Ctrl+End without Shift drops the earlier selection and puts the anchor at the very end, so
    // the pages selected upwards from here are a tail of the reply.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    for (int page = 0; page < Pages; ++page) {
        QTest::keyClick(window, Qt::Key_PageUp, Qt::ShiftModifier);
    }
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    const QString end = QGuiApplication::clipboard()->text();
    QVERIFY(!end.isEmpty());
    QCOMPARE(end, reply.right(end.size()));
}

// A read-only editor's document still takes a cursor's edits, as Qt's own accessibility interface
// for it once made them. Whatever the document then holds, a copy reads no further than the
// reply: the sanitizer run checks that.
void ReplyWindowTest::copiesTheReplyWhateverChangesItsDocument() {
    GatewayWindow gateway;
    const QString reply = QStringLiteral("queue: 1 message\r\n120001");
    gateway.reply(reply);
    gateway.open(Opener::Enter);
    QPlainTextEdit* window = ReplyWindows().front();
    // A cursor made on the document bypasses the editor's read-only state. The insertion adds 12
    // breaks and 8 letters, 20 positions with no counterpart in the reply, so selecting all then
    // spans more than the reply has, and the copy must still be the reply itself.
    QTextCursor cursor(window->document());
    cursor.setPosition(5);
    cursor.insertText(QString(12, u'\n') + QStringLiteral("INJECTED"));

    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), reply);
}

void ReplyWindowTest::escapeClosesItAndGivesTheFocusBack() {
    GatewayWindow gateway;
    gateway.reply(QStringLiteral("queue: 1 message\r\n120001"));
    gateway.open(Opener::Enter);
    QCOMPARE(ReplyWindows().size(), 1);
    QPlainTextEdit* window = ReplyWindows().front();
    // Activation comes from the window system some time after the window is shown, so it is
    // awaited before Escape, and again for the main window before the focus is read.
    QVERIFY(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_Escape);

    QVERIFY(ReplyWindows().isEmpty());
    QVERIFY(QTest::qWaitForWindowActive(&gateway.window()));
    QCOMPARE(QApplication::focusWidget(), gateway.box());
}

void ReplyWindowTest::readsAsMultiLineTextWrappedAtItsWidth() {
    GatewayWindow gateway;
    const QString longLine = QStringLiteral("120001 queued ").repeated(60);
    gateway.reply(QStringLiteral("queue: 2 messages\r\n") + longLine + QStringLiteral("\r\nend"));
    gateway.open(Opener::Enter);
    QPlainTextEdit* window = ReplyWindows().front();
    window->resize(400, 300);
    // Repainting at once makes the layout follow the new size before the wrapped lines are
    // counted. The long line has 840 characters, far too many for 400 pixels, so without wrapping
    // the horizontal scroll bar would have a range.
    window->repaint();

    QCOMPARE(window->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(window->horizontalScrollBar()->maximum(), 0);
    // Three lines of the reply, the long one wrapped.
    QVERIFY(window->document()->firstBlock().layout()->lineCount() > 3);

    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(window);
    QCOMPARE(text->role(), QAccessible::EditableText);
    QVERIFY(text->state().multiLine);
    QVERIFY(text->state().readOnly);
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("f_getusercredit reply"));
    int start = 0;
    int end = 0;
    // The line comes with the break that ends it, which trimmed() takes off. The two offsets are
    // required by the call and are not checked here.
    QCOMPARE(
        text->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end).trimmed(),
        QStringLiteral("queue: 2 messages"));
}

void ReplyWindowTest::opensBesideItsPanelOnTheScreen_data() {
    QTest::addColumn<QString>("function");
    for (const Action& action : Actions) {
        QTest::newRow(action.function) << QString::fromLatin1(action.function);
    }
}

// Whatever the panel, the main window's title bar and the panel stay in view, and the whole
// reply window is on the screen.
void ReplyWindowTest::opensBesideItsPanelOnTheScreen() {
    QFETCH(QString, function);
    const Action& action = ActionOf(function);
    LoopbackServer server;
    server.setReply({200, "queue: 1 message\r\n120001"});
    ui::frmMain main = WindowOn(server);
    ShowAndActivate(main);
    Retype(Box(main, QStringLiteral("txtContent")), QStringLiteral("hello"));
    QVERIFY(!ClickAndCloseWarning(Button(main, QLatin1String(action.button))).shown);
    QLineEdit* box = Box(main, QLatin1String(action.resultBox));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(ReplyWindows().size(), 1);
    const QPlainTextEdit* reply = ReplyWindows().front();

    const QRect replyFrame = reply->frameGeometry();
    const QRect mainFrame = main.frameGeometry();
    // A rectangle made from two corners includes both, so the bottom is one pixel above the client
    // area. With the frame's top at 0 and the client area's at 30, the bar covers rows 0 to 29.
    const QRect titleBar(mainFrame.topLeft(), QPoint(mainFrame.right(), main.geometry().top() - 1));
    const QWidget* panel = FindWidget(main, QLatin1String(action.frame));
    // The panel's position is relative to its parent, while the frames are in screen coordinates,
    // so it is mapped to the screen before the rectangles are compared.
    const QRect panelShown(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    QVERIFY2(main.screen()->availableGeometry().contains(replyFrame),
             qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                            .arg(replyFrame.width())
                            .arg(replyFrame.height())
                            .arg(replyFrame.x())
                            .arg(replyFrame.y())));
    QVERIFY(!replyFrame.intersects(panelShown));
    QVERIFY(!replyFrame.intersects(titleBar));
}

// Not modal: with a reply window open, the main window's buttons and boxes work as before.
void ReplyWindowTest::leavesTheMainWindowAsItWas() {
    GatewayWindow gateway;
    gateway.reply(QStringLiteral("queue: 1 message\r\n120001"));
    gateway.open(Opener::Sign);
    QCOMPARE(ReplyWindows().size(), 1);

    gateway.reply(QStringLiteral("credit: 99"));
    // Two requests, one for each reply, show that the button still reached the server while the
    // reply window was open.
    QCOMPARE(gateway.server().requests().size(), 2U);
    Retype(Box(gateway.window(), QStringLiteral("txtUsername")), QStringLiteral("demo"));
    QCOMPARE(Box(gateway.window(), QStringLiteral("txtUsername"))->text(), QStringLiteral("demo"));
    QCOMPARE(ReplyWindows().size(), 1);
}

// Enter again brings the open window forward; a newer reply shows in that same window.
void ReplyWindowTest::opensOnceForEachReply() {
    GatewayWindow gateway;
    gateway.reply(QStringLiteral("queue: 1 message\r\n120001"));
    gateway.open(Opener::Enter);
    // The second Enter comes with the window already open, so a rule that made a window for each
    // key press would give two here.
    gateway.open(Opener::Enter);
    QCOMPARE(ReplyWindows().size(), 1);

    gateway.reply(QStringLiteral("queue: 0 messages"));
    gateway.open(Opener::Enter);
    QCOMPARE(ReplyWindows().size(), 1);
    QCOMPARE(ShownLines(*ReplyWindows().front()), QStringList{QStringLiteral("queue: 0 messages")});
}

// An open window shows its panel's newest reply, under its title, as the box does; another
// panel's reply leaves it as it was.
void ReplyWindowTest::followsEachNewReplyOfItsPanel() {
    GatewayWindow gateway;
    gateway.reply(QStringLiteral("queue: 1 message\r\n120001"));
    gateway.open(Opener::Enter);
    QPlainTextEdit* window = ReplyWindows().front();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::focusWidget(), window);
    // The caret is moved off the start so that finding it at 0 after the next reply means
    // something: a new text must be read from its beginning.
    window->moveCursor(QTextCursor::End);

    gateway.reply(QStringLiteral("credit: 99\r\nas of now"));
    // Compares the pointer as well as the number: the new reply has to appear in the very window
    // already open, not in a fresh one that took its place.
    QCOMPARE(ReplyWindows(), QList<QPlainTextEdit*>{window});
    QCOMPARE(ShownLines(*window), (QStringList{"credit: 99", "as of now"}));
    QCOMPARE(window->textCursor().position(), 0);
    QCOMPARE(window->windowTitle(), QStringLiteral("f_getusercredit reply"));
    window->selectAll();
    window->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("credit: 99\r\nas of now"));

    // The server is set directly here, because GatewayWindow::reply() presses the credit panel's
    // button and checks that panel's box, and this reply must go to another panel.
    gateway.server().setReply({200, "queue: 3 messages"});
    QVERIFY(!ClickAndCloseWarning(Button(gateway.window(), QStringLiteral("cmdf_getserverqueue")))
                 .shown);
    QCOMPARE(ShownLines(*window), (QStringList{"credit: 99", "as of now"}));
}

// However the window wraps a line, a client reads it whole, and the lines around it; no offset
// a screen reader's say-all asks at, up to past the end, sets the caret out of range.
void ReplyWindowTest::isReadByTheReplysOwnLinesAtEveryOffset() {
    GatewayWindow gateway;
    const QString longLine = QStringLiteral("120001 queued ").repeated(12);
    gateway.reply(QStringLiteral("queue: 2\r\n") + longLine + QStringLiteral("\r\nend"));
    gateway.open(Opener::Enter);
    QPlainTextEdit* window = ReplyWindows().front();
    window->resize(200, 300);
    window->repaint();
    // Three lines of the reply, the long one wrapped.
    QVERIFY(window->document()->firstBlock().layout()->lineCount() > 3);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(window)->textInterface();
    // Accessible offsets count a line break as one position though the reply has CR LF. The first
    // line takes 9 positions and the middle one 169, so "end" starts at 178 and the count is 181.
    const QString queue = QStringLiteral("queue: 2\n");
    const QString middle = longLine + u'\n';
    const QString end = QStringLiteral("end");
    const int middleStart = int(queue.size());
    const int endStart = middleStart + int(middle.size());
    QCOMPARE(text->characterCount(), endStart + int(end.size()));

    // The pattern matches any warning with text in it, so from here on a Qt warning fails the
    // test. That is how a caret set out of range is noticed, since QTextCursor reports it by a
    // warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    int start = 0;
    int stop = 0;
    for (int offset = 0; offset <= text->characterCount() + 2; ++offset) {
        const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &stop);
        // The offset just past the last character still belongs to the last line, as a caret at
        // the end of the text does. Beyond it there is no line and the answer is empty: 181 gives
        // "end", 182 and 183 give nothing.
        const QString expected = offset < middleStart               ? queue
                                 : offset < endStart                ? middle
                                 : offset <= text->characterCount() ? end
                                                                    : QString();
        QCOMPARE(line, expected);
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                    QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
            // The results of these calls are dropped: they are made at every offset, past the end
            // too, for the warnings they might raise. The moves of caret and selection below serve
            // the same purpose.
            text->textBeforeOffset(offset, boundary, &start, &stop);
            text->textAfterOffset(offset, boundary, &start, &stop);
            text->textAtOffset(offset, boundary, &start, &stop);
        }
        text->setCursorPosition(offset);
        text->setSelection(0, offset, offset + 1);
        text->characterRect(offset);
    }
    QCOMPARE(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &stop), middle);
    QCOMPARE(text->textBeforeOffset(endStart, QAccessible::LineBoundary, &start, &stop), middle);
}

void ReplyWindowTest::enterBeforeAnyReplyOpensNothing() {
    GatewayWindow gateway;
    gateway.open(Opener::Enter);
    QVERIFY(ReplyWindows().isEmpty());
    // With no reply yet the box is empty, so the sign has to be hidden from the start, not just
    // after a first short reply.
    QVERIFY(!SignShown(gateway.box()));
}

void ReplyWindowTest::signShowsOnlyWhenTheReplyDoesNotFit_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("shown");
    QTest::newRow("short") << QStringLiteral("credit: 100") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("longer than the box")
        << QStringLiteral("error: dos must be now or YYYY-MM-DD HH:MM") << true;
    // Either line would fit the box by its width, but a reply with a line break does not count as
    // fitting, so the sign must show.
    QTest::newRow("two short lines") << QStringLiteral("OK\r\n120001") << true;
    QTest::newRow("1 MiB") << ReplyOfOneMebibyte() << true;
}

void ReplyWindowTest::signShowsOnlyWhenTheReplyDoesNotFit() {
    QFETCH(QString, reply);
    QFETCH(bool, shown);
    GatewayWindow gateway;
    // A long reply comes first to turn the sign on. Without it, the rows that expect no sign would
    // pass even if a shorter reply failed to hide it again.
    gateway.reply(QStringLiteral("error: dos must be now or YYYY-MM-DD HH:MM"));
    gateway.reply(reply);
    QCOMPARE(SignShown(gateway.box()), shown);
}

void ReplyWindowTest::signFollowsTheBoxsWidthAndFont() {
    GatewayWindow gateway;
    QLineEdit* box = gateway.box();
    const QString reply = QStringLiteral("OK 120000");
    gateway.reply(reply);
    QVERIFY(!SignShown(box));

    const int fitting = box->width();
    // Half the text's own width is too narrow whatever the font or the style. No new reply arrives
    // between the checks, so the sign has to follow the resizing itself.
    box->resize(box->fontMetrics().horizontalAdvance(reply) / 2, box->height());
    QVERIFY(SignShown(box));
    box->resize(fitting, box->height());
    QVERIFY(!SignShown(box));

    QFont large = box->font();
    // At the restored width the text fitted before, so a font three times as large is the one
    // cause left for the sign to show.
    large.setPointSizeF(large.pointSizeF() * 3);
    box->setFont(large);
    QVERIFY(SignShown(box));
}

void ReplyWindowTest::signIsNamedForAccessibilityClients() {
    GatewayWindow gateway;
    gateway.reply(QStringLiteral("error: dos must be now or YYYY-MM-DD HH:MM"));
    QToolButton* sign = Sign(gateway.box());
    QCOMPARE(sign->toolTip(), ShowWhole);
    QCOMPARE(QAccessible::queryAccessibleInterface(sign)->text(QAccessible::Name), ShowWhole);
    // The sign takes no focus, so a click on it leaves the keyboard with the box and Tab does not
    // stop at it. Enter in the box is the way to the reply by keyboard.
    QCOMPARE(sign->focusPolicy(), Qt::NoFocus);
}

QTEST_MAIN(ReplyWindowTest)
#include "reply_window_test.moc"
