#include "bridge_guard.h"

#include "accessibility/password_box.h"
#include "bridge_address.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace ui {

// Qt 6.4's bridge handles these calls itself, and wrongly:
// - CopyText and CutText put a password box's "*" mask on the clipboard over the user's own
//   text, and CutText deletes the box's real characters;
// - InsertText pads the text out to the client's length with whatever memory holds;
// - GetRangeExtents asks every character's rectangle up to the client's end, so INT_MAX hangs the
//   window and a long text takes minutes;
// - GetBoundedRanges answers with a type it cannot send, so the client waits out its time-out;
// - GetCharacterAtOffset answers with the character's first UTF-8 byte;
// - GetOffsetAtPoint finds no offset anywhere in multi-line plain text;
// - the edits change read-only text (Qt's multi-line text ignores read-only) and say they did;
// - any call reads its arguments without counting them, so one with too few ends the window.
namespace {

const QString AtSpiPrefix = QStringLiteral("org.a11y.atspi.");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

using Answer = std::optional<QDBusMessage>; // none: the bridge's own answer is right

// How many arguments the bridge reads for a call, by AT-SPI interface and call: a method, or
// "Get" or "Set" and a property's name. A call not named here reads none.
struct ArgumentsRead {
    const char* interface;
    const char* call;
    int count;
};

constexpr ArgumentsRead BridgeReads[] = {
    {"Accessible", "GetChildAtIndex", 1},
    {"Action", "DoAction", 1},
    {"Action", "GetDescription", 1},
    {"Action", "GetKeyBinding", 1},
    {"Action", "GetName", 1},
    {"Application", "SetId", 3},
    {"Component", "Contains", 3},
    {"Component", "GetAccessibleAtPoint", 3},
    {"Component", "GetExtents", 1},
    {"Component", "GetPosition", 1},
    {"Component", "SetExtents", 5},
    {"Component", "SetPosition", 3},
    {"Component", "SetSize", 2},
    {"EditableText", "CopyText", 2},
    {"EditableText", "CutText", 2},
    {"EditableText", "DeleteText", 2},
    {"EditableText", "InsertText", 3},
    {"EditableText", "PasteText", 1},
    {"EditableText", "SetTextContents", 1},
    {"Table", "AddColumnSelection", 1},
    {"Table", "AddRowSelection", 1},
    {"Table", "GetAccessibleAt", 2},
    {"Table", "GetColumnAtIndex", 1},
    {"Table", "GetColumnDescription", 1},
    {"Table", "GetColumnExtentAt", 2},
    {"Table", "GetColumnHeader", 1},
    {"Table", "GetIndexAt", 2},
    {"Table", "GetRowAtIndex", 1},
    {"Table", "GetRowColumnExtentsAtIndex", 1},
    {"Table", "GetRowDescription", 1},
    {"Table", "GetRowExtentAt", 2},
    {"Table", "GetRowHeader", 1},
    {"Table", "IsColumnSelected", 1},
    {"Table", "IsRowSelected", 1},
    {"Table", "IsSelected", 2},
    {"Table", "RemoveColumnSelection", 1},
    {"Table", "RemoveRowSelection", 1},
    {"Text", "AddSelection", 2},
    {"Text", "GetAttributeRun", 2},
    {"Text", "GetAttributeValue", 2},
    {"Text", "GetAttributes", 1},
    {"Text", "GetBoundedRanges", 7},
    {"Text", "GetCharacterAtOffset", 1},
    {"Text", "GetCharacterExtents", 2},
    {"Text", "GetOffsetAtPoint", 3},
    {"Text", "GetRangeExtents", 3},
    {"Text", "GetSelection", 1},
    {"Text", "GetText", 2},
    {"Text", "GetTextAfterOffset", 2},
    {"Text", "GetTextAtOffset", 2},
    {"Text", "GetTextBeforeOffset", 2},
    {"Text", "RemoveSelection", 1},
    {"Text", "SetCaretOffset", 1},
    {"Text", "SetSelection", 3},
    {"Value", "SetCurrentValue", 3},
};

int ReadBy(const QString& interface, const QString& call) {
    for (const ArgumentsRead& read : BridgeReads) {
        if (call == QLatin1StringView(read.call) &&
            interface == AtSpiPrefix + QLatin1StringView(read.interface)) {
            return read.count;
        }
    }
    return 0;
}

// A property's interface and name are its first two arguments, read before anything else.
int ArgumentsTaken(const QDBusMessage& message) {
    if (message.interface() != Properties) {
        return ReadBy(message.interface(), message.member());
    }
    const QList<QVariant> arguments = message.arguments();
    constexpr int NamingProperty = 2;
    if (arguments.size() < NamingProperty) {
        return NamingProperty;
    }
    return std::max(NamingProperty, ReadBy(arguments.at(0).toString(),
                                           message.member() + arguments.at(1).toString()));
}

QDBusMessage Refused(const QDBusMessage& message) {
    return message.createReply(false);
}

// Read-only text takes no edit from a client, as it takes none from the keyboard.
Answer Edit(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (accessible->state().readOnly) {
        return Refused(message);
    }
    return std::nullopt;
}

Answer Copy(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (!PasswordBox::LetsClientsCopy(accessible)) {
        return Refused(message);
    }
    return std::nullopt;
}

Answer Cut(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (Answer refused = Edit(accessible, message)) {
        return refused;
    }
    return Copy(accessible, message);
}

// The client's text, cut to its length where that is shorter, as AT-SPI has it: never more.
Answer Insert(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (Answer refused = Edit(accessible, message)) {
        return refused;
    }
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

constexpr uint WindowCoordinates = 1; // else the screen's

QList<QVariant> Extents(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QList<QVariant> NoExtents() {
    return {-1, -1, 0, 0};
}

// Where a client's window coordinates start: the object's window's client area.
QPoint WindowOrigin(QAccessibleInterface* accessible, uint coordinates) {
    const QWindow* window = accessible->window();
    return coordinates == WindowCoordinates && window != nullptr ? window->geometry().topLeft()
                                                                 : QPoint();
}

// From the first and the last character's rectangles: on one line they bound the range, over
// several lines the range spans the text's width. Two rectangles, whatever the range's length.
QRect RangeRect(QAccessibleInterface* accessible, int start, int end) {
    const QAccessibleTextInterface* text = accessible->textInterface();
    const QRect first = text->characterRect(start);
    const QRect last = text->characterRect(end - 1);
    QRect range = first | last;
    if (first.top() != last.top()) {
        const QRect whole = accessible->rect();
        range.setLeft(std::min(range.left(), whole.left()));
        range.setRight(std::max(range.right(), whole.right()));
    }
    return range;
}

// A range from 0 to the text's length, -1 standing for the end; any other has no extents, the
// answer the bridge gives a reversed range.
Answer RangeExtents(QAccessibleInterface* accessible, const QDBusMessage& message) {
    const QAccessibleTextInterface* text = accessible->textInterface();
    if (text == nullptr) {
        return std::nullopt;
    }
    const QList<QVariant> arguments = message.arguments();
    const int count = text->characterCount();
    const int start = arguments.at(0).toInt();
    const int end = arguments.at(1).toInt() == -1 ? count : arguments.at(1).toInt();
    if (start < 0 || end > count || start >= end) {
        return message.createReply(NoExtents());
    }
    const QPoint origin = WindowOrigin(accessible, arguments.at(2).toUInt());
    return message.createReply(Extents(RangeRect(accessible, start, end).translated(-origin)));
}

// The code point at the offset, also where the offset falls inside a surrogate pair; 0 outside
// the text.
Answer CharacterAt(QAccessibleInterface* accessible, const QDBusMessage& message) {
    const QAccessibleTextInterface* text = accessible->textInterface();
    if (text == nullptr) {
        return std::nullopt;
    }
    const int offset = message.arguments().at(0).toInt();
    const int count = text->characterCount();
    if (offset < 0 || offset >= count) {
        return message.createReply(0);
    }
    const int from = std::max(offset - 1, 0);
    const QString around = text->text(from, std::min(offset + 2, count));
    const qsizetype at = offset - from;
    const bool pairEnd = at > 0 && around[at].isLowSurrogate() && around[at - 1].isHighSurrogate();
    const QList<uint> codePoints = around.mid(pairEnd ? at - 1 : at).toUcs4();
    return message.createReply(static_cast<int>(codePoints.value(0)));
}

// One range of text as AT-SPI sends it: (start, end, its text, a value it leaves open).
struct TextRange {
    int start;
    int end;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TextRange& range) {
    argument.beginStructure();
    argument << range.start << range.end << range.text << QDBusVariant(QString());
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TextRange& range) {
    QDBusVariant open;
    argument.beginStructure();
    argument >> range.start >> range.end >> range.text >> open;
    argument.endStructure();
    return argument;
}

// The offset nearest a point on the screen. Qt's multi-line plain text answers none anywhere (its
// layout cannot tell where a point falls), so its editor's own cursor placement answers for it.
int OffsetAt(QAccessibleInterface* accessible, const QPoint& point) {
    if (auto* editor = qobject_cast<QPlainTextEdit*>(accessible->object())) {
        return editor->cursorForPosition(editor->viewport()->mapFromGlobal(point)).position();
    }
    return accessible->textInterface()->offsetAtPoint(point);
}

// The text inside a rectangle: from the offset at its top left corner to the one at its bottom
// right, both taken inside the object; none where the rectangle misses the object.
QList<TextRange> RangesWithin(QAccessibleInterface* accessible, const QRect& box) {
    const QRect inside = box & accessible->rect();
    if (inside.isEmpty()) {
        return {};
    }
    const int topLeft = OffsetAt(accessible, inside.topLeft());
    const int bottomRight = OffsetAt(accessible, inside.bottomRight());
    const auto [start, end] = std::minmax(topLeft, bottomRight);
    if (start < 0 || start >= end) {
        return {};
    }
    return {{start, end, accessible->textInterface()->text(start, end)}};
}

Answer OffsetAtPoint(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (accessible->textInterface() == nullptr) {
        return std::nullopt;
    }
    const QList<QVariant> arguments = message.arguments();
    const QPoint point(arguments.at(0).toInt(), arguments.at(1).toInt());
    const QPoint origin = WindowOrigin(accessible, arguments.at(2).toUInt());
    return message.createReply(OffsetAt(accessible, point + origin));
}

Answer BoundedRanges(QAccessibleInterface* accessible, const QDBusMessage& message) {
    if (accessible->textInterface() == nullptr) {
        return std::nullopt;
    }
    static const bool registered = [] {
        qDBusRegisterMetaType<TextRange>();
        qDBusRegisterMetaType<QList<TextRange>>();
        return true;
    }();
    static_cast<void>(registered);
    const QList<QVariant> arguments = message.arguments();
    const QRect box(arguments.at(0).toInt(), arguments.at(1).toInt(), arguments.at(2).toInt(),
                    arguments.at(3).toInt());
    const QPoint origin = WindowOrigin(accessible, arguments.at(4).toUInt());
    return message.createReply(
        QVariant::fromValue(RangesWithin(accessible, box.translated(origin))));
}

struct GuardedCall {
    const char* interface;
    const char* call;
    Answer (*answer)(QAccessibleInterface*, const QDBusMessage&);
};

constexpr GuardedCall GuardedCalls[] = {
    // clang-format off
    {"EditableText", "CopyText", &Copy},
    {"EditableText", "CutText", &Cut},
    {"EditableText", "DeleteText", &Edit},
    {"EditableText", "InsertText", &Insert},
    {"EditableText", "PasteText", &Edit},
    {"EditableText", "SetTextContents", &Edit},
    {"Text", "GetBoundedRanges", &BoundedRanges},
    {"Text", "GetCharacterAtOffset", &CharacterAt},
    {"Text", "GetOffsetAtPoint", &OffsetAtPoint},
    {"Text", "GetRangeExtents", &RangeExtents},
    // clang-format on
};

// The object a path names, found as the bridge finds it: the path's last part is its id.
QAccessibleInterface* ObjectAt(const QString& path) {
    if (path.section(u'/', 0, -2) != AtSpiObjectsPath()) {
        return nullptr;
    }
    bool isId = false;
    const QAccessible::Id id = path.section(u'/', -1).toUInt(&isId);
    QAccessibleInterface* accessible = isId ? QAccessible::accessibleInterface(id) : nullptr;
    return accessible != nullptr && accessible->isValid() ? accessible : nullptr;
}

Answer OwnAnswer(const QDBusMessage& message) {
    if (message.arguments().size() < ArgumentsTaken(message)) {
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("too few arguments"));
    }
    for (const GuardedCall& call : GuardedCalls) {
        if (message.member() == QLatin1StringView(call.call) &&
            message.interface() == AtSpiPrefix + QLatin1StringView(call.interface)) {
            QAccessibleInterface* accessible = ObjectAt(message.path());
            return accessible != nullptr ? call.answer(accessible, message) : std::nullopt;
        }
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
    QDBusConnection connection(AtSpiBridgeConnection());
    auto* bridge =
        qobject_cast<QDBusVirtualObject*>(connection.objectRegisteredAt(AtSpiObjectsPath()));
    if (bridge == nullptr || dynamic_cast<BridgeGuard*>(bridge) != nullptr) {
        return;
    }
    connection.unregisterObject(AtSpiObjectsPath());
    auto* guard = new BridgeGuard(bridge);
    if (!connection.registerVirtualObject(AtSpiObjectsPath(), guard, QDBusConnection::SubPath)) {
        delete guard;
        connection.registerVirtualObject(AtSpiObjectsPath(), bridge, QDBusConnection::SubPath);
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

std::optional<QList<QVariant>> GuardAnswer(QAccessibleInterface* object,
                                           const QString& atSpiInterface, const QString& call,
                                           const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString(), AtSpiPathOf(object),
                                                          AtSpiPrefix + atSpiInterface, call);
    message.setArguments(arguments);
    if (const Answer answer = OwnAnswer(message)) {
        return answer->arguments();
    }
    return std::nullopt;
}

} // namespace ui
