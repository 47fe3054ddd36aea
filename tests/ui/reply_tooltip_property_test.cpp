// The reply tool tip as a property over many replies, drawn at random from pieces that test its
// edges (every kind of line break, spaces, tabs, combining marks, surrogate pairs, emoji joined
// into one cluster, markup characters): the tip's lines, joined, are the reply's text up to the
// cut, with only its line breaks normalised; folds and the cut fall between grapheme clusters; the
// line and character bounds hold. The seed is fixed, so every run checks the same replies.
#include "reply_tooltip.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QtTest>

#include <vector>

namespace {

constexpr int Replies = 600;
constexpr quint32 Seed = 15;
constexpr int LongestRun = 120;

const char16_t* const Pieces[] = {
    u"a",
    u"Z",
    u"9",
    u" ",
    u"\t",
    u"\r",
    u"\n",
    u"\r\n",
    u"\v",
    u"\f",
    u"\u0085",
    u"\u2028",
    u"\u2029",
    u"e\u0301",
    u"\u0301",
    u"😀",
    u"👨\u200D👩\u200D👧",
    u"🇭🇰",
    u"藍",
    u"<b>",
    u"&amp;",
    u"\u00A0",
    u"\u200D",
    u"\u0000",
    u"\uFDFD",
    u"credit: 100 ",
};

// A reply of runs of random pieces, a few characters to a few thousand long; one in three has
// no line breaks, so that the cut at the character bound is reached too.
QString RandomReply(QRandomGenerator& random) {
    const int runs = random.bounded(1, 60);
    const int longest = random.bounded(1, LongestRun);
    const bool oneLine = random.bounded(3) == 0;
    QString reply;
    for (int run = 0; run < runs; ++run) {
        QString piece = QString::fromUtf16(Pieces[random.bounded(int(std::size(Pieces)))]);
        if (oneLine && ui::IsLineBreak(piece.front())) {
            piece = QStringLiteral("-");
        }
        reply += piece.repeated(random.bounded(1, longest + 1));
    }
    return reply;
}

// The text a tool tip shows, its line breaks as "\n".
QString ShownText(const QString& toolTip) {
    QTextDocument document;
    document.setHtml(toolTip);
    QString shown = document.toRawText();
    shown.replace(u'\u2028', u'\n');
    return shown;
}

struct Line {
    qsizetype start;
    QString text;
};

// The reply's lines, "\r\n" one break; a final break ends the last line and opens none.
std::vector<Line> LinesOf(const QString& text) {
    std::vector<Line> lines{{0, {}}};
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!ui::IsLineBreak(text[at])) {
            lines.back().text += text[at];
            continue;
        }
        at += text.mid(at, 2) == QStringLiteral("\r\n") ? 1 : 0;
        lines.push_back({at + 1, {}});
    }
    if (lines.size() > 1 && lines.back().start == text.size()) {
        lines.pop_back();
    }
    return lines;
}

bool AtClusterBoundary(const QString& reply, qsizetype at) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, reply);
    clusters.setPosition(at);
    return clusters.isAtBoundary();
}

bool OneCluster(const QString& text) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    return clusters.toNextBoundary() == text.size();
}

} // namespace

class ReplyToolTipPropertyTest : public QObject {
    Q_OBJECT

private slots:
    void linesJoinedAreTheReplyUpToTheCut_data();
    void linesJoinedAreTheReplyUpToTheCut();
};

void ReplyToolTipPropertyTest::linesJoinedAreTheReplyUpToTheCut_data() {
    QTest::addColumn<QString>("reply");
    QRandomGenerator random(Seed);
    for (int row = 0; row < Replies; ++row) {
        QTest::addRow("reply %d", row) << RandomReply(random);
    }
}

void ReplyToolTipPropertyTest::linesJoinedAreTheReplyUpToTheCut() {
    QFETCH(QString, reply);
    const QString shown = ShownText(ui::ReplyToolTip(reply));

    static const QRegularExpression markPattern(
        QStringLiteral("…\\n\\((\\d+) more characters?: press Enter in the box\\)$"));
    const QRegularExpressionMatch mark = markPattern.match(shown);
    const qsizetype more = mark.hasMatch() ? mark.captured(1).toLongLong() : 0;
    const qsizetype end = reply.size() - more;
    QVERIFY(end >= 0 && end <= ui::ToolTipCharacters);
    QVERIFY(AtClusterBoundary(reply, end));
    if (more == 0) {
        QCOMPARE(end, reply.size());
    }

    const QStringList tipLines =
        shown.left(mark.hasMatch() ? mark.capturedStart() : shown.size()).split(u'\n');
    QVERIFY(tipLines.size() <= ui::ToolTipLines);
    qsizetype tipLine = 0;
    for (const Line& line : LinesOf(reply.left(end))) {
        QString joined;
        qsizetype at = line.start;
        do {
            QVERIFY2(tipLine < tipLines.size(), "the tip has fewer lines than the reply");
            const QString& piece = tipLines[tipLine++];
            QVERIFY(piece.size() <= ui::ToolTipLineLength || OneCluster(piece));
            QVERIFY(AtClusterBoundary(reply, at));
            joined += piece;
            at += piece.size();
        } while (joined.size() < line.text.size());
        QCOMPARE(joined, line.text);
    }
    QCOMPARE(tipLine, tipLines.size());
}

QTEST_MAIN(ReplyToolTipPropertyTest)
#include "reply_tooltip_property_test.moc"
