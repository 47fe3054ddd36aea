// The reply tool tip's property (reply_tooltip_property.h) over many replies, drawn at random
// from pieces that test its edges: every kind of line break, spaces, tabs, combining marks,
// surrogate pairs, emoji joined into one cluster, Indic letters and marks, markup characters. The
// seed is fixed, so every run checks the same replies.
#include "reply_tooltip_property.h"

#include <QRandomGenerator>
#include <QtTest>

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
    u"\u0D0A",
    u"\u0900",
    u"\u0915\u094D\u0937",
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
    const QString violation = tooltipproperty::Violation(reply, ui::ReplyToolTip(reply));
    QVERIFY2(violation.isEmpty(), qPrintable(violation));
}

QTEST_MAIN(ReplyToolTipPropertyTest)
#include "reply_tooltip_property_test.moc"
