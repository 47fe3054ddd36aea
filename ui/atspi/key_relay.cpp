#include "key_relay.h"

#include "bridge_address.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace ui {
namespace {

// Longer than the registry waits for a listener: its answer, even "not taken", comes first.
constexpr int AnswerMilliseconds = 5000;

// AT-SPI's device event kinds and modifier bits.
constexpr unsigned KeyPressed = 0;
constexpr unsigned KeyReleased = 1;
enum ModifierBit { Shift = 0, ShiftLock = 1, Control = 2, Alt = 3, Meta = 4 };
// X11's Lock modifier in a key's native modifiers: Caps Lock.
constexpr quint32 X11LockMask = 1U << 1;

struct KeyName {
    int key;
    const char* name;
    const char* keypadName;
};

// The names a screen reader knows keys without text by, as X names their key symbols.
constexpr KeyName KeyNames[] = {
    {Qt::Key_Tab, "Tab", "Tab"},
    {Qt::Key_Backtab, "Backtab", "Backtab"},
    {Qt::Key_Control, "Control_L", "Control_L"},
    {Qt::Key_Left, "Left", "KP_Left"},
    {Qt::Key_Right, "Right", "KP_Right"},
    {Qt::Key_Up, "Up", "KP_Up"},
    {Qt::Key_Down, "Down", "KP_Down"},
    {Qt::Key_Return, "Return", "Return"},
    {Qt::Key_Enter, "Return", "Return"},
    {Qt::Key_Backspace, "BackSpace", "BackSpace"},
    {Qt::Key_Delete, "Delete", "Delete"},
    {Qt::Key_PageUp, "Page_Up", "KP_Page_Up"},
    {Qt::Key_PageDown, "Page_Down", "KP_Page_Down"},
    {Qt::Key_Home, "Home", "KP_Home"},
    {Qt::Key_End, "End", "KP_End"},
    {Qt::Key_Escape, "Escape", "Escape"},
    {Qt::Key_Space, "space", "space"},
    {Qt::Key_CapsLock, "Caps_Lock", "Caps_Lock"},
    {Qt::Key_NumLock, "Num_Lock", "Num_Lock"},
    {Qt::Key_Insert, "Insert", "KP_Insert"},
};

QString EventString(const QKeyEvent& key) {
    const bool keypad = (key.modifiers() & Qt::KeypadModifier) != 0;
    if (key.key() == Qt::Key_Clear && keypad) {
        return QStringLiteral("KP_Begin");
    }
    for (const KeyName& named : KeyNames) {
        if (named.key == key.key()) {
            return QLatin1String(keypad ? named.keypadName : named.name);
        }
    }
    return key.text();
}

int ModifierBits(const QKeyEvent& key) {
    int bits = 0;
    const auto held = [&key](Qt::KeyboardModifier modifier, Qt::Key itself) {
        return (key.modifiers() & modifier) != 0 && key.key() != itself;
    };
    bits |= held(Qt::ShiftModifier, Qt::Key_Shift) ? 1 << Shift : 0;
    bits |= (key.nativeModifiers() & X11LockMask) != 0 ? 1 << ShiftLock : 0;
    bits |= held(Qt::ControlModifier, Qt::Key_Control) ? 1 << Control : 0;
    bits |= held(Qt::AltModifier, Qt::Key_Alt) ? 1 << Alt : 0;
    bits |= held(Qt::MetaModifier, Qt::Key_Meta) ? 1 << Meta : 0;
    return bits;
}

// The question the registry passes on to every key listener: does one of you take this key?
QDBusMessage AskListeners(const QKeyEvent& key) {
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
        QStringLiteral("org.a11y.atspi.DeviceEventController"),
        QStringLiteral("NotifyListenersSync"));
    const QString eventString = EventString(key);
    QDBusArgument event;
    event.beginStructure();
    event << (key.type() == QEvent::KeyPress ? KeyPressed : KeyReleased)
          << static_cast<int>(key.nativeVirtualKey()) << static_cast<int>(key.nativeScanCode())
          << ModifierBits(key) << static_cast<int>(key.timestamp()) << eventString
          << !eventString.isEmpty();
    event.endStructure();
    question << QVariant::fromValue(event);
    return question;
}

std::unique_ptr<QKeyEvent> CopyOf(const QKeyEvent& key) {
    return std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                       key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                       key.isAutoRepeat(), key.count());
}

class KeyRelay : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        if (!event->spontaneous()) {
            keepInFront(event);
            return false;
        }
        QDBusConnection bus(AtSpiBridgeConnection());
        if (!bus.isConnected()) {
            return false;
        }
        const auto& key = *static_cast<QKeyEvent*>(event);
        auto* answer =
            new QDBusPendingCallWatcher(bus.asyncCall(AskListeners(key), AnswerMilliseconds), this);
        held_.push_back({target, CopyOf(key), std::nullopt});
        Held* entry = &held_.back();
        connect(answer, &QDBusPendingCallWatcher::finished, this, [this, entry, answer] {
            const QDBusPendingReply<bool> reply = *answer;
            // No answer at all: the key is the window's, as when no screen reader listens.
            entry->taken = reply.isValid() && reply.value();
            answer->deleteLater();
            deliverAnswered();
        });
        return true;
    }

private:
    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> key;
        std::optional<bool> taken;
    };

    // The keys at the front whose answers are in, in order: what no listener took goes on.
    void deliverAnswered() {
        while (!held_.empty() && held_.front().taken.has_value()) {
            Held& front = held_.front();
            if (!*front.taken && front.target != nullptr) {
                posted_.insert(front.key.get());
                QCoreApplication::postEvent(front.target, front.key.release());
            }
            held_.pop_front();
        }
    }

    // A key delivered again that this relay did not hold went through Qt's bridge: it put its
    // own handler in front again, as it does when listeners change; this one goes back in front.
    void keepInFront(QEvent* event) {
        if (posted_.remove(event)) {
            return;
        }
        if (QDBusConnection(AtSpiBridgeConnection()).isConnected()) {
            QCoreApplication::instance()->installEventFilter(this);
        }
    }

    // A deque keeps the place of each held key while later ones join.
    std::deque<Held> held_;
    QSet<const QEvent*> posted_;
};

void PutRelayInFront() {
    static auto* relay = new KeyRelay(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(relay);
}

// Qt's bridge puts its own key handling in place as it comes up, in the call that makes
// accessibility active; the relay goes in front of it once that call is done.
class OnActivation : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { PutRelayInFront(); }, Qt::QueuedConnection);
        }
    }
};

} // namespace

void RelayKeysToAtSpi() {
    static OnActivation onActivation;
    static const bool observing = [] {
        QAccessible::installActivationObserver(&onActivation);
        return true;
    }();
    static_cast<void>(observing);
    if (QAccessible::isActive()) {
        PutRelayInFront();
    }
}
} // namespace ui
