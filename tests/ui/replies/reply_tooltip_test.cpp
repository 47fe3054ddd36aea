// The result box's tool tip as a rule of its own: reply in, tool tip text out, no window.
#include "replies/reply_tooltip.h"

#include <QtTest>

namespace {

// The tool tip's form: the shown lines kept preformatted, each ended by a line break of markup.
QString Preformatted(QString lines) {
    return QStringLiteral("<p style=\"white-space:pre\">") +
           lines.replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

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
    // A text of 2,000 characters gives 25 lines, fewer than the 30 of the line bound, so the cases
    // cut by characters reach that bound first.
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
    void toolTipShowsTheReplyLineByLineAndCutsItReadably_data();
    void toolTipShowsTheReplyLineByLineAndCutsItReadably();
};

void ReplyToolTipTest::toolTipShowsTheReplyLineByLineAndCutsItReadably_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("lines"); // as the tool tip's markup holds them

    QTest::newRow("one line") << "credit: 100"
                              << "credit: 100";
    // An "&" that already begins an entity is escaped again: "&amp;" must come out as "&amp;amp;",
    // or the tip would show "&" alone.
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
    // The space is character 71, within reach of the 80 limit. The fold comes after it, so the
    // space stays at the end of the first line and no character is lost.
    QTest::newRow("long line folded after a space near its end")
        << Repeated('a', 70) + " " + Repeated('b', 30)
        << Repeated('a', 70) + " \n" + Repeated('b', 30);
    // A fold after the space would leave 51 characters, 29 short of the limit, so the line is
    // filled instead: 50 + 1 + 29 = 80, with 31 left over.
    QTest::newRow("a space more than 20 back is not used")
        << Repeated('a', 50) + " " + Repeated('b', 60)
        << Repeated('a', 50) + " " + Repeated('b', 29) + "\n" + Repeated('b', 31);
    QTest::newRow("long word folded at 80")
        << Repeated('c', 100) << Repeated('c', 80) + "\n" + Repeated('c', 20);
    // The emoji takes two UTF-16 units, the 80th and the 81st, so a fold at 80 would split it. The
    // first line ends at 79 instead.
    QTest::newRow("fold before a surrogate pair, not inside it")
        << Repeated('d', 79) + "😀e" << Repeated('d', 79) + "\n😀e";
    QTest::newRow("cut at 2,000 characters")
        << Repeated('x', 2500)
        << Folded(Repeated('x', 2000)) + "…\n(500 more characters: press Enter in the box)";
    QTest::newRow("one character more")
        << Repeated('x', 2001)
        << Folded(Repeated('x', 2000)) + "…\n(1 more character: press Enter in the box)";
    // The mark counts UTF-16 units, not visible characters: the cut moves back from 2,000 to
    // 1,999, leaving two units of emoji and the "z", hence 3.
    QTest::newRow("cut before a surrogate pair")
        << Repeated('y', 1999) + "😀z"
        << Folded(Repeated('y', 1999)) + "…\n(3 more characters: press Enter in the box)";
    QTest::newRow("cut at 30 lines")
        << Numbered(1, 40, "\r\n")
        << Numbered(1, 30, "\n") + QStringLiteral("…\n(%1 more characters: press Enter in the box)")
                                       .arg(Numbered(31, 40, "\r\n").size());
    QTest::newRow("30 lines and a final break whole") << Numbered(1, 30, "\n") + "\n"
                                                      << Numbered(1, 30, "\n");
    QTest::newRow("empty lines kept") << "a\n\nb"
                                      << "a\n\nb";
    QTest::newRow("a first line break") << "\r\nOK 120000"
                                        << "\nOK 120000";
    // The first break ends "OK" and the second ends an empty line, which is kept. The second opens
    // no third line.
    QTest::newRow("two final breaks, no mark") << "OK\r\n\r\n"
                                               << "OK\n";
    QTest::newRow("CR LF after Malayalam, one break") << "OK\u0D0A\u3000\r\n\r\nend"
                                                      << "OK\u0D0A\u3000\n\nend";
    QTest::newRow("Unicode's line breaks") << "a\u2028b\u2029c\vd\fe\u0085f"
                                           << "a\nb\nc\nd\ne\nf";
    QTest::newRow("fold keeps an accent on its letter")
        << Repeated('a', 79) + "e\u0301b" << Repeated('a', 79) + "\ne\u0301b";
    const QString family = QStringLiteral("👨\u200D👩\u200D👧");
    // The joined emoji are 8 units and would end at 2,003, so the cut falls before all of them.
    // The mark counts those 8 and the "z", 9 in all.
    QTest::newRow("cut keeps a family whole")
        << Repeated('y', 1995) + family + "z"
        << Folded(Repeated('y', 1995)) +
               QStringLiteral("…\n(%1 more characters: press Enter in the box)")
                   .arg(family.size() + 1);
}

void ReplyToolTipTest::toolTipShowsTheReplyLineByLineAndCutsItReadably() {
    QFETCH(QString, reply);
    QFETCH(QString, lines);
    QCOMPARE(ui::ReplyToolTip(reply), Preformatted(lines));
}

// The tool tip fits the screen, so the rule needs the application and its screen.
QTEST_MAIN(ReplyToolTipTest)
#include "reply_tooltip_test.moc"
