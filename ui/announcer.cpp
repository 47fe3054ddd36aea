#include "announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && defined(ZIBSMS_ATSPI_ANNOUNCEMENTS)
#include "atspi_bridge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#endif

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

// A screen reader follows the focus, so the focused control says it, when it is in the reply's
// window.
QWidget* Speaker(QWidget* source) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && focused->window() == source->window() ? focused : source;
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt 6.4 has no announcement event. A screen reader speaks a new description of the focused
// control (Orca does for any application), but Qt's AT-SPI bridge sends the object instead of
// the text in that event, which Orca cannot speak.

#ifdef ZIBSMS_ATSPI_ANNOUNCEMENTS
// The event as AT-SPI defines it, with the text, sent on the bridge's own connection (Qt names
// it "a11y") so that it comes from the control's application. A second one gives clients back
// the control's own description; an empty one is not spoken.
bool SendAtSpiDescription(QAccessibleInterface* control, const QString& description) {
    QDBusConnection bridge(AtSpiBridgeConnection());
    if (!bridge.isConnected()) {
        return false;
    }
    QDBusMessage event = QDBusMessage::createSignal(AtSpiPathOf(control),
                                                    QStringLiteral("org.a11y.atspi.Event.Object"),
                                                    QStringLiteral("PropertyChange"));
    event << QStringLiteral("accessible-description") << 0 << 0
          << QVariant::fromValue(QDBusVariant(description)) << QVariantMap();
    return bridge.send(event);
}

bool SayOverAtSpi(QWidget* speaker, const QString& text) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(speaker);
    if (control == nullptr || !SendAtSpiDescription(control, text)) {
        return false;
    }
    return SendAtSpiDescription(control, control->text(QAccessible::Description));
}
#else
bool SayOverAtSpi(QWidget*, const QString&) {
    return false;
}
#endif

// Elsewhere the description changes through Qt for the moment of its event.
void Say(QWidget* speaker, const QString& text) {
    if (SayOverAtSpi(speaker, text)) {
        return;
    }
    const QString own = speaker->accessibleDescription();
    if (own == text) {
        QAccessibleEvent said(speaker, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&said);
        return;
    }
    speaker->setAccessibleDescription(text);
    speaker->setAccessibleDescription(own);
}
#else
void Say(QWidget* speaker, const QString& text) {
    QAccessibleAnnouncementEvent said(speaker, text);
    QAccessible::updateAccessibility(&said);
}
#endif

} // namespace

void AnnounceReply(QWidget* source, const QString& reply) {
    if (QAccessible::isActive()) {
        Say(Speaker(source), Spoken(reply));
    }
}

} // namespace ui
