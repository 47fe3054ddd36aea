#include "password_box.h"

#include <QAccessible>

namespace ui {
namespace {

constexpr char16_t MaskCharacter = u'*';

QString Masked(const QString& text) {
    return QString(text.size(), QChar(MaskCharacter));
}

bool IsPasswordEdit(const QAccessibleInterface* accessible) {
    return accessible != nullptr && accessible->state().passwordEdit;
}

} // namespace

// Every character as "*", not the style's own bullet.
PasswordBox::PasswordBox(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                      .arg(static_cast<int>(MaskCharacter)));
}

bool PasswordBox::HidesText(const QLineEdit& box) {
    return box.echoMode() != QLineEdit::Normal;
}

std::optional<QString> PasswordBox::TextForClients(const QLineEdit& box) {
    switch (box.echoMode()) {
    case QLineEdit::Normal:
        return std::nullopt;
    case QLineEdit::NoEcho:
        return QString();
    case QLineEdit::Password:
    case QLineEdit::PasswordEchoOnEdit:
        break;
    }
    return Masked(box.text());
}

// Qt's line edit reports every typed or deleted character in its text events, password or not,
// and the platform bridge passes them to every client on the accessibility bus. An accessible
// interface could not stop them, since the events carry the text themselves.
void PasswordBox::Deliver(QAccessibleEvent* event, void (*deliver)(QAccessibleEvent*)) {
    QAccessibleInterface* accessible = event->accessibleInterface();
    if (!IsPasswordEdit(accessible)) {
        deliver(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent masked(accessible, inserted->changePosition(),
                                          Masked(inserted->textInserted()));
        deliver(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent masked(accessible, removed->changePosition(),
                                          Masked(removed->textRemoved()));
        deliver(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent masked(accessible, updated->changePosition(),
                                          Masked(updated->textRemoved()),
                                          Masked(updated->textInserted()));
        deliver(&masked);
        return;
    }
    default:
        deliver(event);
        return;
    }
}

bool PasswordBox::LetsClientsCopy(QAccessibleInterface* accessible) {
    return !IsPasswordEdit(accessible);
}

} // namespace ui
