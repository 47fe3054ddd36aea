#include "atspi_guard.h"

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0) && defined(ZIBSMS_ATSPI_ANNOUNCEMENTS)
#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#endif

namespace ui {

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0) && defined(ZIBSMS_ATSPI_ANNOUNCEMENTS)
// Qt 6.4's bridge handles these calls itself, and wrongly:
// - CopyText and CutText put a password box's "*" mask on the clipboard over the user's own
//   text, and CutText deletes the box's real characters;
// - InsertText pads the text out to the client's length with whatever memory holds;
// - GetRangeExtents walks every offset up to the client's end, so INT_MAX hangs the window.
namespace {

// The bridge's own connection and the tree of paths its objects answer on.
const QString BridgeConnection = QStringLiteral("a11y");
const QString ObjectsPath = QStringLiteral("/org/a11y/atspi/accessible");

using Answer = std::optional<QDBusMessage>; // none: the bridge's own answer is right

QDBusMessage Refused(const QDBusMessage& message) {
    return message.createReply(false);
}

// A password box copies nothing and cuts nothing, as with Ctrl+C and Ctrl+X.
Answer CopyOrCut(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (accessible->state().passwordEdit) {
        return Refused(message);
    }
    return std::nullopt;
}

// The client's text, cut to its length where that is shorter, as AT-SPI has it: never more.
Answer Insert(QAccessibleInterface* accessible, const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    const int position = arguments.at(0).toInt();
    const QString text = arguments.at(1).toString();
    const int length = arguments.at(2).toInt();
    if (length < 0) {
        return Refused(message);
    }
    if (length <= text.size()) {
        return std::nullopt;
    }
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    if (editable == nullptr) {
        return Refused(message);
    }
    editable->insertText(position, text);
    return message.createReply(true);
}

// A range from 0 to the text's length, -1 standing for the end, is left to the bridge; any other
// has no extents, the answer the bridge gives a reversed range.
Answer RangeExtents(QAccessibleInterface* accessible, const QDBusMessage& message) {
    const QAccessibleTextInterface* text = accessible->textInterface();
    if (text == nullptr) {
        return std::nullopt;
    }
    const QList<QVariant> arguments = message.arguments();
    const int start = arguments.at(0).toInt();
    const int end = arguments.at(1).toInt();
    if (start >= 0 && end >= -1 && end <= text->characterCount()) {
        return std::nullopt;
    }
    return message.createReply(QList<QVariant>{-1, -1, 0, 0});
}

struct GuardedCall {
    QLatin1StringView interface;
    QLatin1StringView member;
    QLatin1StringView signature;
    Answer (*answer)(QAccessibleInterface*, const QDBusMessage&);
};

const GuardedCall GuardedCalls[] = {
    {QLatin1StringView("org.a11y.atspi.EditableText"), QLatin1StringView("CopyText"),
     QLatin1StringView("ii"), &CopyOrCut},
    {QLatin1StringView("org.a11y.atspi.EditableText"), QLatin1StringView("CutText"),
     QLatin1StringView("ii"), &CopyOrCut},
    {QLatin1StringView("org.a11y.atspi.EditableText"), QLatin1StringView("InsertText"),
     QLatin1StringView("isi"), &Insert},
    {QLatin1StringView("org.a11y.atspi.Text"), QLatin1StringView("GetRangeExtents"),
     QLatin1StringView("iiu"), &RangeExtents},
};

// The object a path names, found as the bridge finds it: the path's last part is its id.
QAccessibleInterface* ObjectAt(const QString& path) {
    if (path.section(u'/', 0, -2) != ObjectsPath) {
        return nullptr;
    }
    bool isId = false;
    const QAccessible::Id id = path.section(u'/', -1).toUInt(&isId);
    QAccessibleInterface* accessible = isId ? QAccessible::accessibleInterface(id) : nullptr;
    return accessible != nullptr && accessible->isValid() ? accessible : nullptr;
}

Answer OwnAnswer(const QDBusMessage& message) {
    for (const GuardedCall& call : GuardedCalls) {
        if (message.interface() != call.interface || message.member() != call.member) {
            continue;
        }
        // The bridge reads the arguments without looking at how many came.
        if (message.signature() != call.signature) {
            return message.createErrorReply(QDBusError::InvalidArgs, message.signature());
        }
        QAccessibleInterface* accessible = ObjectAt(message.path());
        return accessible != nullptr ? call.answer(accessible, message) : std::nullopt;
    }
    return std::nullopt;
}

// Registered in the bridge's place, on the same paths, and a child of it: it lives no longer.
class BridgeGuard : public QDBusVirtualObject {
public:
    explicit BridgeGuard(QDBusVirtualObject* bridge)
        : QDBusVirtualObject(bridge), bridge_(bridge) {}

    QString introspect(const QString& path) const override { return bridge_->introspect(path); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (const Answer answer = OwnAnswer(message)) {
            connection.send(*answer);
            return true;
        }
        return bridge_->handleMessage(message, connection);
    }

private:
    QDBusVirtualObject* bridge_;
};

void PutGuardInFront() {
    QDBusConnection connection(BridgeConnection);
    auto* bridge = qobject_cast<QDBusVirtualObject*>(connection.objectRegisteredAt(ObjectsPath));
    if (bridge == nullptr || dynamic_cast<BridgeGuard*>(bridge) != nullptr) {
        return;
    }
    connection.unregisterObject(ObjectsPath);
    auto* guard = new BridgeGuard(bridge);
    if (!connection.registerVirtualObject(ObjectsPath, guard, QDBusConnection::SubPath)) {
        delete guard;
        connection.registerVirtualObject(ObjectsPath, bridge, QDBusConnection::SubPath);
    }
}

// Qt makes accessibility active just before its bridge registers, in the same call: the guard
// follows once that call is done, before the bridge has answered any message.
class OnActivation : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { PutGuardInFront(); }, Qt::QueuedConnection);
        }
    }
};

} // namespace

void GuardAtSpiBridge() {
    static OnActivation onActivation;
    static const bool observing = [] {
        QAccessible::installActivationObserver(&onActivation);
        return true;
    }();
    static_cast<void>(observing);
    PutGuardInFront();
}
#else
void GuardAtSpiBridge() {}
#endif

} // namespace ui
