// The password box's rule on its own: what a box shows, what clients read of it, its text events
// and whether clients may copy it, by echo mode.
#include "accessibility/accessibility.h"
#include "accessibility/password_box.h"

#include <QAccessible>
#include <QtTest>

#include <optional>

// Puts line edits in several echo modes through the rules of ui::PasswordBox and compares the
// results with tables of expected values. initTestCase installs the accessible interfaces first,
// since later tests query them from bare line edits. One table-driven test reads the mask and
// whether copying is allowed; the other hands a text event to Deliver with Record as the handler.
// Record leaves what it saw in the global delivered, which the test resets before the delivery and
// checks after it.
Q_DECLARE_METATYPE(QLineEdit::EchoMode)
Q_DECLARE_METATYPE(std::optional<QString>)

class PasswordBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsEveryCharacterAsAStar();
    void clientsReadTheMaskAlone_data();
    void clientsReadTheMaskAlone();
    void textEventsCarryTheMask_data();
    void textEventsCarryTheMask();
};

namespace {

// What reached the handler, taken as it arrived: a masked event lives only for its delivery.
struct Delivered {
    // Kept for its address alone: Record compares it with the event it receives and never reads
    // through it.
    const QAccessibleEvent* original = nullptr;
    int count = 0;
    bool wasOriginal = false;
    int type = 0;
    QString text;
};
// Record gets nothing but the event, so its findings go through a variable that the test can reach
// too.
Delivered delivered;

void Record(QAccessibleEvent* event) {
    ++delivered.count;
    delivered.wasOriginal = event == delivered.original;
    delivered.type = int(event->type());
    QString& deliveredText = delivered.text;
    switch (event->type()) {
    case QAccessible::TextInserted:
        deliveredText = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
        break;
    case QAccessible::TextRemoved:
        deliveredText = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
        break;
    case QAccessible::TextUpdated: {
        // An update carries two texts, joined here with a bar so that one string checks both: "xy"
        // replaced by "abc" gives "xy|abc".
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        deliveredText = updated->textRemoved() + u'|' + updated->textInserted();
        break;
    }
    default:
        deliveredText.clear();
    }
}

} // namespace

// The window's own accessible interfaces, which say which boxes hide their text.
void PasswordBoxTest::initTestCase() {
    ui::InstallAccessibility();
}

// A plain QLineEdit takes its password character from the style, often a round dot, so the star
// has to come from PasswordBox. text() must still return the real characters.
void PasswordBoxTest::showsEveryCharacterAsAStar() {
    ui::PasswordBox box(nullptr);
    box.setText(QStringLiteral("p@ss"));
    QCOMPARE(box.echoMode(), QLineEdit::Password);
    QCOMPARE(box.displayText(), QStringLiteral("****"));
    QCOMPARE(box.text(), QStringLiteral("p@ss"));
}

void PasswordBoxTest::clientsReadTheMaskAlone_data() {
    QTest::addColumn<QLineEdit::EchoMode>("mode");
    QTest::addColumn<QString>("text");
    // No value means that nothing is masked; an empty string is a mask of no characters. The two
    // must stay apart, or a NoEcho box would look like a plain one.
    QTest::addColumn<std::optional<QString>>("forClients");
    QTest::addColumn<bool>("copies");
    QTest::newRow("a plain box, its own text")
        << QLineEdit::Normal << "abc" << std::optional<QString>() << true;
    QTest::newRow("a password") << QLineEdit::Password << "abc" << std::optional(QString("***"))
                                << false;
    QTest::newRow("a password shown while edited")
        << QLineEdit::PasswordEchoOnEdit << "abc" << std::optional(QString("***")) << false;
    QTest::newRow("no echo, nothing")
        << QLineEdit::NoEcho << "abc" << std::optional(QString()) << false;
    // The four UTF-8 bytes become a surrogate pair in the QString, so with the "a" it holds 1 + 2
    // = 3 code units.
    QTest::newRow("a character beyond 16 bits, one star per code unit")
        << QLineEdit::Password << QString::fromUtf8("a\xF0\x9F\x98\x80")
        << std::optional(QString("***")) << false;
    QTest::newRow("an empty password")
        << QLineEdit::Password << "" << std::optional(QString()) << false;
}

void PasswordBoxTest::clientsReadTheMaskAlone() {
    QFETCH(QLineEdit::EchoMode, mode);
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, forClients);
    QFETCH(bool, copies);
    QLineEdit box;
    box.setEchoMode(mode);
    box.setText(text);
    QCOMPARE(ui::PasswordBox::HidesText(box), mode != QLineEdit::Normal);
    QCOMPARE(ui::PasswordBox::TextForClients(box), forClients);
    QCOMPARE(ui::PasswordBox::LetsClientsCopy(QAccessible::queryAccessibleInterface(&box)), copies);
}

void PasswordBoxTest::textEventsCarryTheMask_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hides");
    QTest::addColumn<QString>("carried");
    for (const bool hides : {true, false}) {
        const char* box = hides ? "password" : "plain box";
        QTest::addRow("%s: typed", box)
            << int(QAccessible::TextInserted) << hides << (hides ? "**" : "xy");
        QTest::addRow("%s: deleted", box)
            << int(QAccessible::TextRemoved) << hides << (hides ? "**" : "xy");
        // The mask keeps each text's own length: two stars for the removed "xy", three for the
        // inserted "abc".
        QTest::addRow("%s: typed over", box)
            << int(QAccessible::TextUpdated) << hides << (hides ? "**|***" : "xy|abc");
    }
}

// The event as Qt's line edit makes it, with the characters themselves, handed on as clients get
// it; a plain box's event goes on as it came.
void PasswordBoxTest::textEventsCarryTheMask() {
    QFETCH(int, type);
    QFETCH(bool, hides);
    QFETCH(QString, carried);
    QLineEdit box;
    box.setEchoMode(hides ? QLineEdit::Password : QLineEdit::Normal);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    const QString typed = QStringLiteral("xy");
    QAccessibleTextInsertEvent inserted(accessible, 0, typed);
    QAccessibleTextRemoveEvent removed(accessible, 0, typed);
    QAccessibleTextUpdateEvent updated(accessible, 0, typed, QStringLiteral("abc"));
    // The event classes are siblings, so the conditional operator finds no common pointer type by
    // itself; casting one branch to the base lets the others convert to it.
    QAccessibleEvent* made = type == QAccessible::TextInserted ? &inserted
                             : type == QAccessible::TextRemoved
                                 ? static_cast<QAccessibleEvent*>(&removed)
                                 : &updated;
    // Clears the previous row's findings. The original is set after this, since the reset would
    // wipe it.
    delivered = Delivered();
    delivered.original = made;
    ui::PasswordBox::Deliver(made, &Record);
    QCOMPARE(delivered.count, 1);
    QCOMPARE(delivered.type, type);
    QCOMPARE(delivered.wasOriginal, !hides);
    QCOMPARE(delivered.text, carried);
}

QTEST_MAIN(PasswordBoxTest)
#include "password_box_test.moc"
