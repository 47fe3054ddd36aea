// The reply tool tip's property (reply_tooltip_property.h) over many replies, drawn at random
// from pieces that test its edges: every kind of line break, spaces, tabs, combining marks,
// surrogate pairs, emoji joined into one cluster, Indic letters and marks, markup characters. The
// seed is fixed, so every run checks the same replies.
#include "reply_tooltip_property.h"

#include <QRandomGenerator>
#include <QtTest>

#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr int Replies = 600;
constexpr quint32 Seed = 15;
constexpr int LongestRun = 120;

// With their lengths, so that the NUL piece is one character, not an empty string.
const std::u16string_view Pieces[] = {
    u"a"sv,
    u"Z"sv,
    u"9"sv,
    u" "sv,
    u"\t"sv,
    u"\r"sv,
    u"\n"sv,
    u"\r\n"sv,
    u"\v"sv,
    u"\f"sv,
    u"\u0085"sv,
    u"\u2028"sv,
    u"\u2029"sv,
    u"e\u0301"sv,
    u"\u0301"sv,
    u"😀"sv,
    u"👨\u200D👩\u200D👧"sv,
    u"🇭🇰"sv,
    u"藍"sv,
    u"<b>"sv,
    u"&amp;"sv,
    u"\u00A0"sv,
    u"\u200D"sv,
    u"\u0000"sv,
    u"\uFDFD"sv,
    u"\u0D0A"sv,
    u"\u0900"sv,
    u"\u0915\u094D\u0937"sv,
    u"credit: 100 "sv,
};

// A reply of runs of random pieces, a few characters to a few thousand long; one in three has
// no line breaks, so that the cut at the character bound is reached too.
QString RandomReply(QRandomGenerator& random) {
    const int runs = random.bounded(1, 60);
    const int longest = random.bounded(1, LongestRun);
    const bool oneLine = random.bounded(3) == 0;
    QString reply;
    for (int run = 0; run < runs; ++run) {
        const std::u16string_view drawn = Pieces[random.bounded(int(std::size(Pieces)))];
        QString piece = QString::fromUtf16(drawn.data(), qsizetype(drawn.size()));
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
