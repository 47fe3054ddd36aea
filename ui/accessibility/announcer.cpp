#include "announcer.h"

#include "say.h"

#include "gateway/request_url.h"

#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace ui {
namespace {

// About ten seconds of speech; the whole reply stays in its box.
constexpr qsizetype MostSpokenCharacters = 150;
const QString GoesOn = QStringLiteral(" … more");
const QString EmptyReply = QStringLiteral("empty reply");

bool IsGap(QChar character) {
    return character.isSpace() || character.category() == QChar::Other_Control;
}

// The reply's words with one space between them, up to one character past what is spoken, so
// that a longer reply is known to go on.
QString Words(const QString& reply) {
    QString words;
    bool gap = false;
    for (const QChar character : reply) {
        if (IsGap(character)) {
            gap = !words.isEmpty();
            continue;
        }
        if (gap) {
            words += u' ';
            gap = false;
        }
        words += character;
        if (words.size() > MostSpokenCharacters) {
            break;
        }
    }
    return words;
}

// After the last whole word that leaves room for the mark, or, in one long word, on the last
// character boundary that does.
qsizetype CutAt(const QString& words) {
    const qsizetype room = MostSpokenCharacters - GoesOn.size();
    const qsizetype space = words.lastIndexOf(u' ', room);
    if (space > room / 2) {
        return space;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, words);
    graphemes.setPosition(room);
    if (!graphemes.isAtBoundary()) {
        graphemes.toPreviousBoundary();
    }
    return graphemes.position();
}

const QString PasswordMask = QStringLiteral("***");

QString WithoutPassword(QString reply, const QString& password) {
    if (password.isEmpty()) {
        return reply;
    }
    const std::string inUrl = gateway::EncodeQueryValue(password.toStdU16String());
    reply.replace(password, PasswordMask);
    // Percent escapes may come back in either case.
    return reply.replace(QString::fromLatin1(inUrl.data(), static_cast<qsizetype>(inUrl.size())),
                         PasswordMask, Qt::CaseInsensitive);
}

QString Spoken(const QString& reply) {
    const QString words = Words(reply);
    if (words.isEmpty()) {
        return EmptyReply;
    }
    if (words.size() <= MostSpokenCharacters) {
        return words;
    }
    return words.left(CutAt(words)) + GoesOn;
}

// Whether the widget is in the window or in one of the window's own, such as a reply window.
bool InWindowOf(const QWidget* widget, const QWidget* window) {
    for (const QWidget* at = widget->window(); at != nullptr; at = at->parentWidget()) {
        if (at->window() == window) {
            return true;
        }
    }
    return false;
}

// A screen reader follows the focus, so the focused control says it, when it is in the reply's
// window or in a window of that window's, such as the reply window that shows the reply too.
QWidget* Speaker(QWidget* source) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && InWindowOf(focused, source->window()) ? focused : source;
}

} // namespace

void AnnounceReply(QWidget* source, const QString& reply, const QString& password) {
    if (QAccessible::isActive()) {
        Say(Speaker(source), Spoken(WithoutPassword(reply, password)));
    }
}

} // namespace ui
