// The result box's tool tip as a rule of its own: reply in, tool tip text out, no window.
#include "reply_tooltip.h"

#include <QtTest>

namespace {

// The tool tip's form: the shown lines kept preformatted, so that they break where they do.
QString Preformatted(const QString& lines) {
    return QStringLiteral("<p style=\"white-space:pre\">") + lines + QStringLiteral("</p>");
}

// Both bounds are included and the separator stands only between lines, so the text never ends in
// a break of its own.
QString Numbered(int from, int to, const QString& separator) {
    QStringList lines;
    for (int number = from; number <= to; ++number) {
        lines << QStringLiteral("line %1").arg(number);
    }
    return lines.join(separator);
}

// A text without spaces in tool tip lines of 80 characters.
QString Folded(const QString& text) {
    QStringList lines;
    // The last piece may be shorter, since mid() stops at the text's end: 1,999 characters give 24
    // lines of 80 and one of 79.
    for (qsizetype at = 0; at < text.size(); at += 80) {
        lines << text.mid(at, 80);
    }
    return lines.join(u'\n');
}

QString Repeated(char character, qsizetype count) {
    return QString(count, QLatin1Char(character));
}

} // namespace

class ReplyToolTipTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs the two slots by name, the first being the second's with _data added, so they
    // must be renamed together.
    void toolTipShowsTheReplyLineByLineAndCutsItReadably_data();
    void toolTipShowsTheReplyLineByLineAndCutsItReadably();
};

void ReplyToolTipTest::toolTipShowsTheReplyLineByLineAndCutsItReadably_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("lines"); // as the tool tip's markup holds them

    QTest::newRow("one line") << "credit: 100"
                              << "credit: 100";
    QTest::newRow("markup escaped") << "<b>bold</b> <img src=\"x.png\"> &amp;"
                                    << "&lt;b&gt;bold&lt;/b&gt; &lt;img src=&quot;x.png&quot;&gt; "
                                       "&amp;amp;";
    QTest::newRow("line breaks of every kind") << "line 1\r\nline 2\nline 3\rline 4"
                                               << "line 1\nline 2\nline 3\nline 4";
    QTest::newRow("a final line break shows no line of its own") << "OK 120000\r\n"
                                                                 << "OK 120000";
    QTest::newRow("spaces kept") << "a  b   c"
                                 << "a  b   c";
    QTest::newRow("Han") << "藍柚測試 sent"
                         << "藍柚測試 sent";
    QTest::newRow("long line folded after a space near its end")
        << Repeated('a', 70) + " " + Repeated('b', 30)
        << Repeated('a', 70) + " \n" + Repeated('b', 30);
    // The space is character 51, 29 before the fold, so the line is filled to 80 instead: 50 + 1 +
    // 29, which leaves 31 of the 60.
    QTest::newRow("a space more than 20 back is not used")
        << Repeated('a', 50) + " " + Repeated('b', 60)
        << Repeated('a', 50) + " " + Repeated('b', 29) + "\n" + Repeated('b', 31);
    QTest::newRow("long word folded at 80")
        << Repeated('c', 100) << Repeated('c', 80) + "\n" + Repeated('c', 20);
    // The emoji takes two UTF-16 units, the 80th and the 81st, so the line ends one unit early, at
    // 79.
    QTest::newRow("fold before a surrogate pair, not inside it")
        << Repeated('d', 79) + "😀e" << Repeated('d', 79) + "\n😀e";
    QTest::newRow("cut at 2,000 characters")
        << Repeated('x', 2500)
        << Folded(Repeated('x', 2000)) + "…\n(500 more characters in the box)";
    QTest::newRow("one character more")
        << Repeated('x', 2001) << Folded(Repeated('x', 2000)) + "…\n(1 more character in the box)";
    // The text has 1999 + 2 + 1 = 2,002 units. A cut at 2,000 would split the pair, so 1,999 are
    // shown and the notice counts both halves and the z.
    QTest::newRow("cut before a surrogate pair")
        << Repeated('y', 1999) + "😀z"
        << Folded(Repeated('y', 1999)) + "…\n(3 more characters in the box)";
    QTest::newRow("cut at 30 lines")
        << Numbered(1, 40, "\r\n")
        << Numbered(1, 30, "\n") + QStringLiteral("…\n(%1 more characters in the box)")
                                       .arg(Numbered(31, 40, "\r\n").size());
    // The final break starts no 31st line, so the reply is within the limit and gets no notice.
    QTest::newRow("30 lines and a final break whole") << Numbered(1, 30, "\n") + "\n"
                                                      << Numbered(1, 30, "\n");
}

void ReplyToolTipTest::toolTipShowsTheReplyLineByLineAndCutsItReadably() {
    QFETCH(QString, reply);
    QFETCH(QString, lines);
    QCOMPARE(ui::ReplyToolTip(reply), Preformatted(lines));
}

// No application object is created, so the function under test has to work without one.
QTEST_APPLESS_MAIN(ReplyToolTipTest)
#include "reply_tooltip_test.moc"
