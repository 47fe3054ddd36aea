/*
 * Drives the application's main window with keys, clicks and accessibility calls, and compares
 * what an assistive client is told with what it should hear. Queries go straight to a control's
 * accessible interface. Announcements are caught by a recording handler that appends to one global
 * list, so a test starts its ListeningClient before the step it measures and clears the list just
 * ahead of it. Replies come from a loopback server, failures from a port that refuses. Where rows
 * are needed, a function ending in _data fills them and the slot of the same name runs once for
 * each.
 */
#include "window_support.h"

#include "accessibility/accessibility.h"
#include "look/readable_colour.h"
#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
#include "atspi/bridge_guard.h"
#endif

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSet>
#include <QtTest>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using testsupport::LoopbackServer;
using testsupport::RefusingPort;
using namespace windowtest;

const QString Caption = QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2");

// One accessibility event as it left the window: its kind and every text it carries.
struct SeenEvent {
    QAccessible::Event type;
    QString object;
    QString text;
};

// Global because Qt takes the update handler as a plain function pointer, which can carry no
// state. It is emptied when a ListeningClient starts; a test that opens a window after that
// empties it again, so that events from showing the window are not counted.
std::vector<SeenEvent> Seen;

// Each cast relies on the event's type: Qt sends these kinds as the matching subclass. For an
// update the removed and the inserted text are joined, so that text leaving in a deletion is
// examined too: replacing "ab" by "cd" gives "abcd".
QString TextCarriedBy(QAccessibleEvent* event) {
    switch (event->type()) {
    case QAccessible::TextInserted:
        return static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    case QAccessible::TextRemoved:
        return static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        return updated->textRemoved() + updated->textInserted();
    }
    case QAccessible::ValueChanged:
        return static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    case QAccessible::DescriptionChanged:
        // The event itself holds no text, so the description is read from the control while the
        // event is being delivered. Read any later, a reply announced for the length of one event
        // would already be gone.
        return event->accessibleInterface()->text(QAccessible::Description);
    default:
        // Other kinds, such as focus and caret moves, are still recorded, with an empty text;
        // tests tell them apart by type and object name.
        return {};
    }
}

void Record(QAccessibleEvent* event) {
    // An event can come without an object and is then kept under an empty name. The event lasts no
    // longer than this call, so its name and texts are copied out here.
    const QObject* object = event->object();
    Seen.push_back({event->type(), object == nullptr ? QString() : object->objectName(),
                    TextCarriedBy(event)});
}

// Qt sends accessibility events only while a client listens. For its lifetime this stands in for
// one: it turns the platform's accessibility on and records every event that reaches it. The
// application's own handling goes in front of it, as it goes in front of the platform's.
class ListeningClient {
public:
    // The order matters. Installing a handler replaces the one before it, so Record goes in first
    // and InstallAccessibility then puts the application's handling in front. The other way round,
    // Record would take the application's place and the tests would see events as Qt sends them,
    // the password's among them.
    ListeningClient() {
        Seen.clear();
        Accessibility()->setActive(true);
        QAccessible::installUpdateHandler(&Record);
        ui::InstallAccessibility();
    }
    // Without an update handler Qt passes events to the platform, so removing Record first lets
    // InstallAccessibility put the application's handling in front of the platform's again. The
    // next test then starts from the normal arrangement.
    ~ListeningClient() {
        QAccessible::installUpdateHandler(nullptr);
        ui::InstallAccessibility();
        Accessibility()->setActive(false);
    }
    ListeningClient(const ListeningClient&) = delete;
    ListeningClient& operator=(const ListeningClient&) = delete;

private:
    // Reached through Qt's private headers, which may change between Qt releases; a build against
    // another Qt should look here first if it breaks.
    static QPlatformAccessibility* Accessibility() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }
};

// Ends the whole run with qFatal instead of returning null, so callers use the result unchecked.
// The interface belongs to Qt, which drops it together with its widget: callers must neither
// delete it nor keep it longer than the window.
QAccessibleInterface* AccessibleOf(const QWidget& window, const QString& name) {
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(FindWidget(window, name));
    if (accessible == nullptr) {
        qFatal("%s has no accessible interface", qPrintable(name));
    }
    return accessible;
}

// Every text a client can ask a text box for, by every query the text interface offers.
QStringList AnswersOf(QAccessibleInterface* accessible) {
    QStringList answers;
    for (const QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help,
          QAccessible::Accelerator}) {
        answers << accessible->text(kind);
    }
    // The control must be one that holds text; for any other this pointer would be null.
    QAccessibleTextInterface* text = accessible->textInterface();
    const int length = text->characterCount();
    answers << text->text(0, length);
    // The length itself is included, since a caret after the last character is a place clients ask
    // from. For the password's final four characters that makes offsets 0 to 4, and with six
    // boundaries and three queries each, 5 * 6 * 3 = 90 answers.
    for (int offset = 0; offset <= length; ++offset) {
        for (const auto boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
            int start = 0;
            int end = 0;
            answers << text->textAtOffset(offset, boundary, &start, &end)
                    << text->textBeforeOffset(offset, boundary, &start, &end)
                    << text->textAfterOffset(offset, boundary, &start, &end);
        }
    }
    // A selection is a further way to a text: its offsets come from the box, and the text between
    // them is read as a client would read it.
    for (int selection = 0; selection < text->selectionCount(); ++selection) {
        int start = 0;
        int end = 0;
        text->selection(selection, &start, &end);
        answers << text->text(start, end);
    }
    return answers;
}

// Which typed characters a text holds.
QString TypedCharactersIn(const QString& text, const QString& typed) {
    // Looks for single characters, not for the whole password, as a leak would come one key at a
    // time. Each one found is given once, in the order typed: with "Qz7#VxKj9$" typed, the text
    // "K9K" gives "K9". An empty result means that none was found.
    QString found;
    for (const QChar character : typed) {
        if (text.contains(character) && !found.contains(character)) {
            found += character;
        }
    }
    return found;
}

// A palette whose title-bar colour already reads well on its background.
QPalette ReadablePalette() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, Qt::white);
    // Dark blue on white has a contrast of about 15 to 1 by the usual luminance formula, far above
    // 4.5, so this palette takes the branch where the labels must show the highlight unchanged.
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x8b));
    return palette;
}

const char* const TintedLabels[] = {"Label1", "Label2", "Label5", "Label4",
                                    "Label6", "Label7", "Label8", "Label9"};

// Every label keeps the title-bar colour's hue and reads on the colour behind it at 4.5 to 1,
// changed no further than that and antialiasing take (drawn_colours_test measures it as drawn).
void VerifyLabelsTintedFor(const QWidget& window, const QPalette& palette) {
    // A failed check returns from this helper alone, at the first label that fails; the calling
    // test runs on. Callers therefore make it their last step.
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    for (const char* name : TintedLabels) {
        const QLabel* label = Find<QLabel>(window, QString::fromLatin1(name));
        const QColor background = ui::ColourBehind(*label);
        const QColor tint = label->palette().color(QPalette::Active, QPalette::WindowText);
        const double contrast = ui::ContrastRatio(tint, background);
        QVERIFY2(contrast >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3 is %4 to 1")
                                .arg(QLatin1String(name), tint.name(), background.name())
                                .arg(contrast)));
        // A highlight that already reaches 4.5 must be used exactly. Otherwise the tint has to be
        // an adjusted highlight, with a contrast from 4.5 up to but not including 5.5: where the
        // highlight has 3 to 1, a tint of 4.7 passes and one of 5.6 went too far. One degree of
        // hue is left for rounding to whole colour values.
        if (ui::ContrastRatio(highlight, background) >= 4.5) {
            QCOMPARE(tint, highlight);
        } else {
            QVERIFY2(contrast < 5.5, qPrintable(QStringLiteral("%1 went further than needed: %2")
                                                    .arg(QLatin1String(name))
                                                    .arg(contrast)));
            QVERIFY(std::abs(tint.hslHue() - highlight.hslHue()) <= 1);
        }
    }
}

} // namespace

// QtTest calls the private slots in the order they are declared, and a slot ending in _data before
// its namesake. No window is shared: each test builds its own, so they can be run singly or in
// another order. A new test needs its declaration here, or it is never called.
class AccessibilityTest : public WindowTests {
    Q_OBJECT

private slots:
    void controlHasANameAPersonUnderstands_data();
    void controlHasANameAPersonUnderstands();
    void namesAreDistinctAndButtonsStartWithTheirCaption();
    void windowIsAFrameNamedByItsCaption();
    void panelsAreTheWindowsOwnChildren();
    void buttonWithoutANameReadsItsCaption();
    void warningIsAnAlertWithItsTextItsCauseAndAFocusedOk();
    void focusStartsInUsernameAndTabWalksFieldsButtonsAndReplies();
    void noTypedPasswordCharacterReachesAnAccessibilityClient();
    void replyReachesAccessibilityClients();
    void replyIsAnnouncedFromTheButtonThatAskedForIt_data();
    void replyIsAnnouncedFromTheButtonThatAskedForIt();
    void resultBoxSaysWhatItHolds_data();
    void resultBoxSaysWhatItHolds();
    void replyArrivingInItsFocusedReplyWindowIsSaidThereOnce();
    void failureIsLeftToTheWarningBox();
    void textQueriesAnswerAtEveryOffset_data();
    void textQueriesAnswerAtEveryOffset();
    void passwordQueriesAnswerWithItsMask();
    void clientsEditInputsButNotReplies();
    void tabSelectsEachBoxWholeAsOneLineAndOneRun();
    void leavingABoxDropsItsSelectionSilently();
    void clientCallsWithOddOffsetsAreCheckedFirst_data();
    void clientCallsWithOddOffsetsAreCheckedFirst();
    void replyWithANulReadsWholeToClients();
    void atSpiCallsAnsweredInFrontOfTheBridge_data();
    void atSpiCallsAnsweredInFrontOfTheBridge();
    void labelsTakeTheTitleBarHueAndReadOnTheBackground_data();
    void labelsTakeTheTitleBarHueAndReadOnTheBackground();
    void labelsFollowThePaletteTheDesktopChangesTo();
};

void AccessibilityTest::controlHasANameAPersonUnderstands_data() {
    QTest::addColumn<QString>("name");
    // Passed as an int, since a fetched value must have the exact type of its column; the test
    // converts the role it finds in the same way.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description");

    const auto row = [](const char* name, QAccessible::Role role, const char* accessibleName,
                        const char* description) {
        QTest::newRow(name) << QString::fromLatin1(name) << int(role)
                            << QString::fromUtf8(accessibleName) << QString::fromUtf8(description);
    };
    // An empty description is checked like any other: a control whose name says enough must not
    // add words that a screen reader would speak at every stop.
    row("txtUsername", QAccessible::EditableText, "username, user name", "");
    row("txtPassword", QAccessible::EditableText, "password", "");
    row("txtRecipient", QAccessible::EditableText, "recipient, phone numbers",
        "Phone numbers, separated by commas");
    row("txtContent", QAccessible::EditableText, "content, message body", "The text of the SMS");
    row("txtLangeng", QAccessible::EditableText, "langeng, language flag",
        "1 sends the content as typed; anything else sends it as Unicode hex");
    row("txtDOS", QAccessible::EditableText, "dos, send time",
        "When the gateway sends the message; now sends it at once");
    row("txtSenderID", QAccessible::EditableText, "senderid, sender name",
        "The sender name the recipients see");
    row("txtSMSDID", QAccessible::EditableText, "smsdid, message ID",
        "The smsdid that a send's reply gave");
    row("cmdf_sendsms", QAccessible::Button, "Send SMS", "");
    row("cmdf_getsmsdstatus", QAccessible::Button, "Get SMS status", "");
    row("cmdf_getusercredit", QAccessible::Button, "Get user credit", "");
    row("cmdf_getserverqueue", QAccessible::Button, "Get server queue", "");
    // The test sends no request, so each result box is seen in its first state and has to say that
    // no reply has come yet.
    row("txtf_sendsms", QAccessible::EditableText, "Reply to Send SMS", "no reply yet");
    row("txtf_getsmsdstatus", QAccessible::EditableText, "Reply to Get SMS status", "no reply yet");
    row("txtf_getusercredit", QAccessible::EditableText, "Reply to Get user credit",
        "no reply yet");
    row("txtf_getserverqueue", QAccessible::EditableText, "Reply to Get server queue",
        "no reply yet");
    row("Picture1", QAccessible::Graphic, "Picture", "A mobile phone sending a text message");
    row("Label3", QAccessible::StaticText, "Gateway address: 127.0.0.1",
        "The SMS gateway that every request goes to");
    row("Frame1", QAccessible::Grouping, "Account",
        "The account's username and password, sent with every request");
    row("Frame2", QAccessible::Grouping, "f_sendsms, send an SMS", "");
    row("Frame3", QAccessible::Grouping, "f_getsmsdstatus, status of a sent SMS", "");
    row("Frame4", QAccessible::Grouping, "f_getusercredit, account credit", "");
    row("Frame5", QAccessible::Grouping, "f_getserverqueue, server queue", "");
    // A screen reader names a box by its caption: the caption's name is the box's.
    row("Label6", QAccessible::StaticText, "langeng, language flag", "");
    row("Label2", QAccessible::StaticText, "password", "");
}

void AccessibilityTest::controlHasANameAPersonUnderstands() {
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, description);
    // No button is clicked, so this server answers nothing; it gives the window the address that
    // the Label3 row expects to read.
    const LoopbackServer server;
    const ui::frmMain window = WindowOn(server);
    QAccessibleInterface* accessible = AccessibleOf(window, name);
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void AccessibilityTest::namesAreDistinctAndButtonsStartWithTheirCaption() {
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    QSet<QString> names;
    qsizetype controls = 0;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        // Only line edits and push buttons must differ in name. Labels are left out because a
        // label may share the name of its box: Label2 and txtPassword are both "password".
        if (qobject_cast<const QLineEdit*>(control) == nullptr &&
            qobject_cast<const QPushButton*>(control) == nullptr) {
            continue;
        }
        ++controls;
        const QString name = AccessibleOf(window, control->objectName())->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
        names.insert(name);
    }
    // The set drops repeats, so equal sizes mean that all names differ: two controls called
    // "password" would leave one name fewer than there are controls.
    QCOMPARE(names.size(), controls);
    for (const Action& action : Actions) {
        const QString name = AccessibleOf(window, action.button)->text(QAccessible::Name);
        // A person who controls the window by voice says the caption they see, so the name has to
        // open with it. The space asks for a whole word and more after it: with a caption "Send",
        // the name "Send SMS" passes, while "Sender" or "Send" alone fails.
        QVERIFY2(name.startsWith(QLatin1String(action.caption) + u' '), qPrintable(name));
        // Ties each result box to its button by name: "Reply to Send SMS" contains "Send SMS", so
        // a person who lands in the box knows which request it answers.
        QVERIFY(AccessibleOf(window, action.resultBox)->text(QAccessible::Name).contains(name));
    }
}

void AccessibilityTest::windowIsAFrameNamedByItsCaption() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), Caption);
    QCOMPARE(accessible->childCount(), 6); // five frames and the address
}

// The scroll area the panels sit in is no part of the window to a client: the window's children
// are the frames and the address, in their order, and each has the window as its parent, as a
// client that walks up from the focus finds it.
void AccessibilityTest::panelsAreTheWindowsOwnChildren() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
    QStringList children;
    for (int index = 0; index < accessible->childCount(); ++index) {
        QAccessibleInterface* child = accessible->child(index);
        children << child->object()->objectName();
        // The tree is checked both ways: down by child(), up by parent() and back to the same
        // index. A scroll area hidden in one direction only would show up as a wrong parent or
        // index.
        QCOMPARE(child->parent(), accessible);
        QCOMPARE(accessible->indexOfChild(child), index);
    }
    QCOMPARE(children, QStringList({"Frame1", "Frame2", "Frame3", "Frame4", "Frame5", "Label3"}));
    QAccessibleInterface* box =
        QAccessible::queryAccessibleInterface(Box(window, QStringLiteral("txtSMSDID")));
    // The box lies inside a frame, so the window is its grandparent. Asked for the box's index,
    // the window must answer -1, because it counts its direct children and not everything below
    // them.
    QCOMPARE(box->parent()->parent(), accessible);
    QCOMPARE(accessible->indexOfChild(box), -1);
}

// The window's buttons have names of their own; one without is read by its caption, as Qt reads
// it, without the mnemonic's marker.
void AccessibilityTest::buttonWithoutANameReadsItsCaption() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    // The window is the button's parent and deletes it. In the caption "&S" marks the mnemonic and
    // "&&" stands for one ampersand, so "&Save && send" has to read as "Save & send".
    auto* button = new QPushButton(QStringLiteral("&Save && send"), &window);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Save & send"));
    QCOMPARE(accessible->actionInterface()->actionNames(),
             QStringList({QAccessibleActionInterface::pressAction(),
                          QAccessibleActionInterface::setFocusAction()}));
}

void AccessibilityTest::warningIsAnAlertWithItsTextItsCauseAndAFocusedOk() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    // The box is closed again when this returns, so its role, its text and its focused button are
    // taken from what was noted while it was open.
    const WarningSeen seen =
        ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit")));
    const QString cause = QStringLiteral("127.0.0.1 refused the connection.");
    VerifyWarning(seen, QStringLiteral("f_getusercredit"), cause);
    QCOMPARE(seen.accessibleRole, int(QAccessible::AlertMessage));
    QVERIFY2(seen.accessibleText.contains(QStringLiteral("f_getusercredit error")),
             qPrintable(seen.accessibleText));
    QVERIFY2(seen.accessibleText.contains(cause), qPrintable(seen.accessibleText));
    QCOMPARE(seen.focusedButton, QStringLiteral("OK"));
}

void AccessibilityTest::focusStartsInUsernameAndTabWalksFieldsButtonsAndReplies() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtUsername"));

    // The stops after txtUsername, ending with txtUsername itself: sixteen Tabs make one full
    // circle. A control added to or left out of the tab order shifts the stops after it, and the
    // walk no longer closes.
    const QStringList expected = {"txtPassword",
                                  "txtRecipient",
                                  "txtContent",
                                  "txtLangeng",
                                  "txtDOS",
                                  "txtSenderID",
                                  "cmdf_sendsms",
                                  "txtf_sendsms",
                                  "txtSMSDID",
                                  "cmdf_getsmsdstatus",
                                  "txtf_getsmsdstatus",
                                  "cmdf_getusercredit",
                                  "txtf_getusercredit",
                                  "cmdf_getserverqueue",
                                  "txtf_getserverqueue",
                                  "txtUsername"};
    QStringList walked;
    for (qsizetype step = 0; step < expected.size(); ++step) {
        // The key goes to whichever widget has the focus now, asked for anew at each step because
        // the Tab before it has moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, expected);
}

// Every typed character would otherwise leave the process in the line edit's text events; a
// select-all and type-over would send the whole old password in one deletion.
void AccessibilityTest::noTypedPasswordCharacterReachesAnAccessibilityClient() {
    // Characters that no name or description of the box holds.
    const QString first = QStringLiteral("Qz7#Vx");
    const QString second = QStringLiteral("Kj9$");
    // Created before the first key, since Qt sends no events while nobody listens. Events missed
    // here would make the search for leaks pass on an empty list; the count of insertions further
    // down catches that.
    const ListeningClient client;
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QLineEdit* password = Box(window, QStringLiteral("txtPassword"));

    password->setFocus();
    // Walks through the ways a character could get out. The keys type "Qz7#Vx" one by one,
    // Shift+Left selects the x and Backspace deletes it, select-all and typing replace the
    // remaining "Qz7#V" by "Kj9$", and Home with Shift+End selects that in the end.
    QTest::keyClicks(password, first);
    QTest::keyClick(password, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(password, Qt::Key_Backspace);
    password->selectAll();
    QTest::keyClicks(password, second);
    QTest::keyClick(password, Qt::Key_Home);
    QTest::keyClick(password, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(password->text(), second);

    const QString typed = first + second;
    qsizetype insertions = 0;
    for (const SeenEvent& event : Seen) {
        if (event.object != password->objectName()) {
            continue;
        }
        // The message names the kind of event and the characters that got through, so a failure
        // shows which path out of the box is open.
        QVERIFY2(TypedCharactersIn(event.text, typed).isEmpty(),
                 qPrintable(QStringLiteral("event %1 carried \"%2\"")
                                .arg(int(event.type))
                                .arg(TypedCharactersIn(event.text, typed))));
        if (event.type == QAccessible::TextInserted) {
            ++insertions;
            // An insertion still has to be reported, as mask characters of the same number, so
            // that a person hears that a key was taken: the key Q arrives as "*".
            QCOMPARE(event.text, QString(event.text.size(), u'*'));
        }
    }
    // One insertion for each typed key, 6 for the first password and 4 for the second, 10 in all.
    // The first key of the second password, which replaces the selection, counts as one too.
    QCOMPARE(insertions, typed.size() - first.size() + first.size());
    // Events are one way out and queries are the other: the box is asked everything a client may
    // ask, and no answer may hold a typed character, not even one from the password already
    // replaced.
    for (const QString& answer : AnswersOf(QAccessible::queryAccessibleInterface(password))) {
        QVERIFY2(TypedCharactersIn(answer, typed).isEmpty(), qPrintable(answer));
    }
}

// Other boxes are not masked: a client hears the reply that arrives in a result box.
void AccessibilityTest::replyReachesAccessibilityClients() {
    const ListeningClient client;
    LoopbackServer server;
    server.setReply({200, "credit: 100"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    // The window is already on the screen, so the events of opening it are dropped and the first
    // text event found below belongs to the reply.
    Seen.clear();
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    // Either kind brings the new text. For an update the recorded text begins with what was
    // removed; the box was empty before this reply, so the reply stands alone in both cases.
    const auto inserted = std::find_if(Seen.begin(), Seen.end(), [](const SeenEvent& event) {
        return event.type == QAccessible::TextInserted || event.type == QAccessible::TextUpdated;
    });
    // Checked before the iterator is used: at the end of the list there is no event to read.
    QVERIFY(inserted != Seen.end());
    QCOMPARE(inserted->text, QStringLiteral("credit: 100"));
    QCOMPARE(AccessibleOf(window, QStringLiteral("txtf_getusercredit"))->text(QAccessible::Value),
             QStringLiteral("credit: 100"));
}

// The descriptions that clients were told of, each with its object: how a reply is announced.
// Those of one control, or of every control.
QStringList DescriptionsSeen(const QString& object = {}) {
    QStringList said;
    for (const SeenEvent& event : Seen) {
        // An empty object name takes the announcements of all controls. Each one becomes "name:
        // text", so a description set back to nothing still shows, as the name, a colon and a
        // space.
        if (event.type == QAccessible::DescriptionChanged &&
            (object.isEmpty() || event.object == object)) {
            said << event.object + QStringLiteral(": ") + event.text;
        }
    }
    return said;
}

// The focus stays on the button, and for the moment of one event the button's description is
// the reply as a screen reader should speak it: its words, a long one cut with a sign that it
// goes on. Then the button's own description is back.
void AccessibilityTest::replyIsAnnouncedFromTheButtonThatAskedForIt_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("password");
    const QString typed = QStringLiteral("Qz7#Vx");
    // Numbered lines, so that the place of the cut can be told from the words that are left. The
    // line breaks must come out as single spaces in the spoken text.
    QByteArray queue = "queue: 42 messages\r\n";
    for (int message = 1; message <= 42; ++message) {
        queue += "message " + QByteArray::number(message) + ": waiting for 2031-01-01 00:00\r\n";
    }
    // The e and the combining accent after it (CC 81 in UTF-8, U+0301) are one character to a
    // reader but take positions 142 and 143 of the decoded text. A cut at 143 would strip the
    // accent from its letter, so the e goes as well and 142 x stay.
    const QByteArray accentAtTheCut = QByteArray(142, 'x') + "e\xcc\x81" + QByteArray(60, 'y');
    const QByteArray longest = QByteArray(150, 'z');
    // Holds a NUL, so its size is passed along; a byte array made from the pointer alone would
    // stop after "OK". The size of the array counts the literal's closing NUL too, hence the minus
    // 1 where it is used.
    static constexpr char WithControls[] = "OK\0\t120000\x1b done";

    QTest::newRow("short") << QByteArray("credit: 100") << QStringLiteral("credit: 100") << typed;
    QTest::newRow("line breaks around it")
        << QByteArray("\r\nOK 120000\r\n\r\n") << QStringLiteral("OK 120000") << typed;
    // A run of control characters and blanks becomes one space: the NUL and tab after "OK" count
    // as one gap, and so do the escape character and the space after it.
    QTest::newRow("tabs and control characters between words")
        << QByteArray(WithControls, sizeof WithControls - 1) << QStringLiteral("OK 120000 done")
        << typed;
    // Silence would leave a person unsure whether a reply came at all, so a reply with nothing to
    // speak is announced in words. One made of line breaks alone is treated the same.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty reply") << typed;
    QTest::newRow("only line breaks")
        << QByteArray("\r\n\r\n") << QStringLiteral("empty reply") << typed;
    QTest::newRow("as long as is spoken") << longest << QString::fromLatin1(longest) << typed;
    // 18 characters for the first line and 40 for each of three messages, with their joining
    // spaces, give 138, and the sign adds 7. The next word, " message", would make it 146, or 153
    // with the sign, more than the 150 that the row above speaks uncut.
    QTest::newRow("long, cut after a word")
        << queue
        << QStringLiteral("queue: 42 messages message 1: waiting for 2031-01-01 00:00 message 2: "
                          "waiting for 2031-01-01 00:00 message 3: waiting for 2031-01-01 00:00 "
                          "… more")
        << typed;
    QTest::newRow("one long word, cut between characters")
        << accentAtTheCut << QString(142, u'x') + QStringLiteral(" … more") << typed;
    // In a URL the # of the password is written %23, so a search for the password as typed would
    // miss it; the encoded spelling has to be masked as well.
    QTest::newRow("the request's URL echoed")
        << QByteArray("GET /zibweb/f_getusercredit.aspx?username=&password=Qz7%23Vx")
        << QStringLiteral("GET /zibweb/f_getusercredit.aspx?username=&password=***") << typed;
    QTest::newRow("the password as typed, twice")
        << QByteArray("bad password Qz7#Vx (Qz7#Vx)") << QStringLiteral("bad password *** (***)")
        << typed;
    // A conversion could take its first character for a byte-order mark of the text.
    QTest::newRow("a password that opens with U+FEFF, echoed")
        << QByteArray("bad password \xEF\xBB\xBFxy") << QStringLiteral("bad password ***")
        << QStringLiteral("\uFEFFxy");
}

void AccessibilityTest::replyIsAnnouncedFromTheButtonThatAskedForIt() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, spoken);
    QFETCH(QString, password);
    const ListeningClient client;
    LoopbackServer server;
    server.setReply({200, reply.toStdString()});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    // The password has to be in its box before the click, because the rows that echo it expect it
    // masked in what is spoken.
    Retype(Box(window, QStringLiteral("txtPassword")), password);
    QPushButton* button = Button(window, QStringLiteral("cmdf_getusercredit"));
    Seen.clear();
    QVERIFY(!ClickAndCloseWarning(button).shown);
    QCOMPARE(QApplication::focusWidget(), button);
    // Exactly two changes: the reply, then the button's own description, which is empty and so
    // leaves nothing after the colon. A missing second event would leave clients that keep the
    // description with an old reply.
    QCOMPARE(DescriptionsSeen(button->objectName()),
             QStringList({QStringLiteral("cmdf_getusercredit: ") + spoken,
                          QStringLiteral("cmdf_getusercredit: ")}));
    QCOMPARE(button->accessibleDescription(), QString());
}

void AccessibilityTest::resultBoxSaysWhatItHolds_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("one that fits")
        << QByteArray("credit: 100") << QString() << QStringLiteral("credit: 100");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty reply") << QString();
    // Three line breaks make three lines here, not four, because the last one ends a line and
    // opens none. The first line is read with its CR LF drawn as two spaces, hence the two at the
    // end of "queue: 2  ".
    QTest::newRow("three lines, a final break")
        << QByteArray("queue: 2\r\nmessage 1\r\nmessage 2\r\n")
        << QStringLiteral("3 lines; Enter shows the whole reply") << QStringLiteral("queue: 2  ");
    // With no space to break at, the piece read as a line ends at 150 characters, half of the 300.
    QTest::newRow("one line longer than the box")
        << QByteArray(300, 'a') << QStringLiteral("300 characters; Enter shows the whole reply")
        << QString(150, u'a');
    // Forty times the five characters of "word " make 200. A piece of 150 holds thirty of them
    // exactly and ends in a space, so no word is split.
    QTest::newRow("one long line of words, read in pieces that end in a space")
        << QByteArray("word ").repeated(40)
        << QStringLiteral("200 characters; Enter shows the whole reply")
        << QStringLiteral("word ").repeated(30);
}

// What a screen reader reads as the focus reaches a result box: its first line, then what the
// box says of it, as its description: that it has no reply yet, or how much more there is.
void AccessibilityTest::resultBoxSaysWhatItHolds() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, summary);
    QFETCH(QString, firstLine);
    LoopbackServer server;
    server.setReply({200, reply.toStdString()});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QAccessibleInterface* box = AccessibleOf(window, QStringLiteral("txtf_getserverqueue"));
    QCOMPARE(box->text(QAccessible::Description), QStringLiteral("no reply yet"));
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getserverqueue"))).shown);
    QCOMPARE(box->text(QAccessible::Description), summary);
    // Set to -1 and not 0, so that a query that leaves them untouched is caught even for the empty
    // reply, whose right answer is 0 to 0.
    int start = -1;
    int end = -1;
    QCOMPARE(box->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end),
             firstLine);
    QCOMPARE(Span(start, end), Span(0, int(firstLine.size())));
}

// A reply that arrives while its open reply window has the focus is said there, where the screen
// reader is, once: the window putting its caret back at the start sends no news that a screen
// reader would read the new first line for as well.
void AccessibilityTest::replyArrivingInItsFocusedReplyWindowIsSaidThereOnce() {
    const ListeningClient client;
    LoopbackServer server;
    server.setReply({200, "queue: 1 message\r\n120001"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QPushButton* button = Button(window, QStringLiteral("cmdf_getserverqueue"));
    QVERIFY(!ClickAndCloseWarning(button).shown);
    QLineEdit* box = Box(window, QStringLiteral("txtf_getserverqueue"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QWidget* replyWindow = nullptr;
    // The assignment is part of the condition so that each retry asks for the focus again: the new
    // window may become active only some time after the key.
    QTRY_VERIFY((replyWindow = QApplication::focusWidget()) != box && replyWindow != nullptr);
    QVERIFY(replyWindow->isWindow());
    // Takes the caret off the start. Without this, putting it back for the next reply would move
    // nothing, and the check for caret events could not fail.
    QTest::keyClick(replyWindow, Qt::Key_Down);

    server.setReply({200, "queue: 0 messages"});
    Seen.clear();
    // Pressed through the accessible action and not with the mouse, which leaves the focus in the
    // reply window, the situation under test.
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // The reply comes from the server some time after the press, so the test waits until the box
    // shows it and only then reads the events.
    QTRY_COMPARE(box->text(), QStringLiteral("queue: 0 messages"));
    QCOMPARE(QApplication::focusWidget(), replyWindow);
    QStringList said;
    for (const SeenEvent& event : Seen) {
        if (event.object == box->objectName()) {
            continue; // the box's own summary, not what the window says
        }
        if (event.type == QAccessible::DescriptionChanged) {
            said << QStringLiteral("description: ") + event.text;
        }
        if (event.type == QAccessible::TextCaretMoved) {
            said << QStringLiteral("caret moved");
        }
    }
    // The announcement and its withdrawal, in that order, and no caret move before, between or
    // after them.
    QCOMPARE(said, (QStringList{QStringLiteral("description: queue: 0 messages"),
                                QStringLiteral("description: ")}));
}

// The warning box is what a screen reader reads then; nothing is announced besides.
void AccessibilityTest::failureIsLeftToTheWarningBox() {
    const ListeningClient client;
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    Seen.clear();
    QVERIFY(ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    // Called without an object name, so an announcement from any control would fail the test, not
    // just one from the button that was clicked.
    QCOMPARE(DescriptionsSeen(), QStringList());
}

void AccessibilityTest::textQueriesAnswerAtEveryOffset_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("start");
    // A screen reader asks at the caret, after the last character too (-2 is the caret, -1 the
    // end).
    const auto row = [](const char* name, const char* text, int offset,
                        QAccessible::TextBoundaryType boundary, const char* item, int start) {
        QTest::newRow(name) << QString::fromLatin1(text) << offset << int(boundary)
                            << QString::fromLatin1(item) << start;
    };
    const auto word = QAccessible::WordBoundary;
    row("word at the start", "quillmere now", 0, word, "quillmere", 0);
    row("word inside", "quillmere now", 4, word, "quillmere", 0);
    // The gap between two words is an item of its own: offset 9 answers with the space at 9 to 10,
    // and not with a neighbouring word.
    row("space between words", "quillmere now", 9, word, " ", 9);
    row("word at the last character", "quillmere now", 12, word, "now", 10);
    // Past the last character there is no word, sentence or character, so the answer is an empty
    // text with a start of -1. A line or the whole text is still given there, from 0, as the rows
    // further down expect.
    row("word after the last character", "quillmere now", 13, word, "", -1);
    row("word at the caret after the last character", "quillmere now", -2, word, "", -1);
    row("word at the end", "quillmere now", -1, word, "", -1);
    // The minus sign stands alone as an item, separate from the 1 behind it, while a text of
    // nothing but punctuation is one item.
    row("leading punctuation", "-1 server busy", 0, word, "-", 0);
    row("punctuation only", "***", 1, word, "***", 0);
    // "Sent. " takes offsets 0 to 5 with its space, so the second sentence starts at 6, and offset
    // 8 lies inside it.
    row("sentence", "Sent. Queued now", 8, QAccessible::SentenceBoundary, "Queued now", 6);
    row("sentence after the last character", "Sent. Queued now", 16, QAccessible::SentenceBoundary,
        "", -1);
    row("line after the last character", "quillmere now", 13, QAccessible::LineBoundary,
        "quillmere now", 0);
    row("character after the last one", "quillmere now", 13, QAccessible::CharBoundary, "", -1);
    row("everything", "quillmere now", 13, QAccessible::NoBoundary, "quillmere now", 0);
}

// Qt 6.4's own answer to a word or sentence after the last character, or in leading punctuation,
// never comes back, and the window would hang for good.
void AccessibilityTest::textQueriesAnswerAtEveryOffset() {
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, item);
    QFETCH(int, start);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QLineEdit* box = Box(window, QStringLiteral("txtSenderID"));
    Retype(box, text);
    // The rows that ask at -2 mean the caret, and are right only if typing has left it after the
    // last character.
    QCOMPARE(box->cursorPosition(), text.size());
    QAccessibleTextInterface* accessible = AccessibleOf(window, box->objectName())->textInterface();
    // They start at 0, so the -1 expected where there is no item has to be written by the query
    // itself.
    int itemStart = 0;
    int itemEnd = 0;
    QCOMPARE(accessible->textAtOffset(offset, QAccessible::TextBoundaryType(boundary), &itemStart,
                                      &itemEnd),
             item);
    QCOMPARE(itemStart, start);
    // The end is the offset after the item's last character: "now" at 10 ends at 13. Without an
    // item both ends are -1.
    QCOMPARE(itemEnd, start == -1 ? -1 : start + int(item.size()));
}

void AccessibilityTest::passwordQueriesAnswerWithItsMask() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    // The space is there on purpose. Word limits taken from the real text would end the first word
    // at 3 and tell a client where the space is; taken from the mask, all seven characters are one
    // word.
    Retype(Box(window, QStringLiteral("txtPassword")), QStringLiteral("Qz7 #Vx"));
    QAccessibleInterface* accessible = AccessibleOf(window, QStringLiteral("txtPassword"));
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(accessible->state().passwordEdit);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("*******"));
    QCOMPARE(text->characterCount(), 7);
    QCOMPARE(text->text(0, 7), QStringLiteral("*******"));
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(0, QAccessible::WordBoundary, &start, &end),
             QStringLiteral("*******"));
}

void AccessibilityTest::clientsEditInputsButNotReplies() {
    LoopbackServer server;
    server.setReply({200, "credit: 100"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);

    QAccessibleInterface* input = AccessibleOf(window, QStringLiteral("txtSenderID"));
    // The box starts with "quillmere". The insertion makes "my quillmere", and deleting from 0 up
    // to 1 removes the m, which leaves "y quillmere".
    input->editableTextInterface()->insertText(0, QStringLiteral("my "));
    input->editableTextInterface()->deleteText(0, 1);
    QCOMPARE(Box(window, QStringLiteral("txtSenderID"))->text(), QStringLiteral("y quillmere"));

    QAccessibleInterface* reply = AccessibleOf(window, QStringLiteral("txtf_getusercredit"));
    QVERIFY(reply->state().readOnly);
    QVERIFY(!reply->state().editable);
    QVERIFY(input->state().editable);
    // Each way a client has of changing text is tried on the reply: inserting, replacing a range
    // and setting the value. All of them must leave it alone, as a changed reply would be taken
    // for the gateway's words.
    reply->editableTextInterface()->insertText(0, QStringLiteral("no "));
    reply->editableTextInterface()->replaceText(0, 6, QStringLiteral("debit"));
    reply->setText(QAccessible::Value, QStringLiteral("credit: 1000000"));
    QCOMPARE(Box(window, QStringLiteral("txtf_getusercredit"))->text(),
             QStringLiteral("credit: 100"));
}

// A screen reader says "Text unselected" for the selection a box drops as Tab leaves it, at every
// Tab. The selection Tab makes comes as the box takes the focus, before Qt says so: a screen
// reader would read it, then the box and its selection again. Clients hear of the focus, and
// read the selection with it.
void AccessibilityTest::leavingABoxDropsItsSelectionSilently() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QLineEdit* langeng = Box(window, QStringLiteral("txtLangeng"));
    QLineEdit* dos = Box(window, QStringLiteral("txtDOS"));
    QLineEdit* senderId = Box(window, QStringLiteral("txtSenderID"));
    langeng->setFocus();
    // Goes to the next box by key and not by setFocus, because it is the Tab that selects the
    // whole text, and the test needs a selection for that box to lose.
    QTest::keyClick(langeng, Qt::Key_Tab);
    QCOMPARE(dos->selectedText(), QStringLiteral("now"));
    // Starts listening only now, so the list holds the events of the one Tab below and none from
    // the preparation.
    const ListeningClient client;

    QTest::keyClick(dos, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), senderId);
    QVERIFY(!dos->hasSelectedText());
    QCOMPARE(senderId->selectedText(), QStringLiteral("quillmere"));
    QStringList focusAndSelection;
    for (const SeenEvent& event : Seen) {
        // A dropped selection could show as a selection event or as a caret move, so both are
        // written down under the same words, and either would break the comparison below.
        if (event.type == QAccessible::TextSelectionChanged ||
            event.type == QAccessible::TextCaretMoved) {
            focusAndSelection << QStringLiteral("selection of ") + event.object;
        }
        if (event.type == QAccessible::Focus) {
            focusAndSelection << QStringLiteral("focus on ") + event.object;
        }
    }
    QCOMPARE(focusAndSelection, QStringList{QStringLiteral("focus on txtSenderID")});
}

// A screen reader reads the selection by the attribute run at its end, and the line at the caret;
// Tab leaves the caret at the end, after the recipient box's final CR LF, which clients get as
// the box draws it: two spaces, not an empty last line.
void AccessibilityTest::tabSelectsEachBoxWholeAsOneLineAndOneRun() {
    LoopbackServer server;
    server.setReply({200, "credit: 100"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    Retype(Box(window, QStringLiteral("txtUsername")), QStringLiteral("demo"));
    Retype(Box(window, QStringLiteral("txtPassword")), QStringLiteral("Qz7#"));
    QCOMPARE(Box(window, QStringLiteral("txtRecipient"))->text(),
             QStringLiteral("85299887766,85299887765\r\n"));
    QStringList read;
    // Sixteen Tabs are the full circle through the window, so every box gets its turn.
    for (int stop = 0; stop < 16; ++stop) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Buttons, and result boxes that have had no reply, hold no text to select; they are
        // passed over and do not appear in the expected list.
        if (box == nullptr || box->text().isEmpty()) {
            continue;
        }
        QAccessibleTextInterface* text = AccessibleOf(window, box->objectName())->textInterface();
        const int length = text->characterCount();
        const QString whole = text->text(0, length);
        int start = -1;
        int end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(Span(start, end), Span(0, length));
        // Asked at the start, at the caret and after the last character. One run has to cover the
        // whole text from all three, since a client takes the run at the end of the selection for
        // what is selected.
        for (const int offset : {0, text->cursorPosition(), length}) {
            text->attributes(offset, &start, &end);
            QCOMPARE(Span(start, end), Span(0, length));
        }
        QCOMPARE(
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
            whole);
        QCOMPARE(Span(start, end), Span(0, length));
        read << box->objectName() + QStringLiteral(": ") + whole;
    }
    // The walk starts from the password box, where the typing above left the focus, so that box
    // comes last. It reads as four mask characters for "Qz7#", and the recipient's CR LF reads as
    // two spaces.
    QCOMPARE(read, QStringList({
                       "txtRecipient: 85299887766,85299887765  ",
                       "txtContent: Quillmere SMS Testing 123, 藍柚測試",
                       "txtLangeng: 0",
                       "txtDOS: now",
                       "txtSenderID: quillmere",
                       "txtSMSDID: 120000",
                       "txtf_getusercredit: credit: 100",
                       "txtUsername: demo",
                       "txtPassword: ****",
                   }));
}

void AccessibilityTest::clientCallsWithOddOffsetsAreCheckedFirst_data() {
    QTest::addColumn<QString>("box");
    // A row names the call as a value and MakeTextCall carries it out, so edits, reads and
    // selections share one table. Calls that need only one offset or no text have 0 or "" in the
    // columns they do not use.
    QTest::addColumn<TextCall>("call");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("answer");
    // Every box holds "abc". -1 is the end of the text; any other offset outside 0 to 3 makes an
    // edit refused and a read clamped.
    const auto row = [](const char* name, const char* box, TextCall call, int first, int second,
                        const char* text, const char* textAfter, const char* answer) {
        QTest::newRow(name) << QString::fromLatin1(box) << call << first << second
                            << QString::fromLatin1(text) << QString::fromLatin1(textAfter)
                            << QString::fromUtf8(answer);
    };
    const char* input = "txtSenderID";
    const char* password = "txtPassword";
    const char* reply = "txtf_getusercredit";
    using enum TextCall;
    row("insert at the start", input, Insert, 0, 0, "x", "xabc", "");
    row("insert at the end", input, Insert, 3, 0, "x", "abcx", "");
    row("insert at -1, the end", input, Insert, -1, 0, "x", "abcx", "");
    // An insertion that filled the gap would turn "abc" into "abc", seven spaces and "x"; the text
    // has to stay as it was.
    row("insert past the end, no padding", input, Insert, 10, 0, "x", "abc", "");
    row("insert at INT_MAX", input, Insert, INT_MAX, 0, "x", "abc", "");
    row("insert at -2", input, Insert, -2, 0, "x", "abc", "");
    row("insert at INT_MIN", input, Insert, INT_MIN, 0, "x", "abc", "");
    row("delete the first character", input, Delete, 0, 1, "", "bc", "");
    row("delete to -1, the end", input, Delete, 1, -1, "", "a", "");
    row("delete -2 to -1, no counting from the end", input, Delete, -2, -1, "", "abc", "");
    row("delete a reversed range", input, Delete, 2, 1, "", "abc", "");
    row("delete past the end", input, Delete, 0, 4, "", "abc", "");
    // The length of this range, INT_MAX minus INT_MIN, does not fit in an int, so the offsets must
    // be checked before they are subtracted.
    row("delete INT_MIN to INT_MAX", input, Delete, INT_MIN, INT_MAX, "", "abc", "");
    // The second offset is the first one not replaced: 1 to 2 covers the b alone, and "abc"
    // becomes "aXc".
    row("replace the middle", input, Replace, 1, 2, "X", "aXc", "");
    row("replace INT_MAX to INT_MIN", input, Replace, INT_MAX, INT_MIN, "x", "abc", "");
    row("replace the empty range at the end", input, Replace, 3, 3, "x", "abcx", "");
    row("read all", input, Read, 0, 3, "", "abc", "abc");
    row("read to -1, the end", input, Read, 0, -1, "", "abc", "abc");
    // A read is brought into range where an edit would be refused: -5 to 2 becomes 0 to 2 and
    // gives "ab".
    row("read from before the start", input, Read, -5, 2, "", "abc", "ab");
    row("read to INT_MAX", input, Read, 1, INT_MAX, "", "abc", "bc");
    row("read INT_MIN to INT_MAX", input, Read, INT_MIN, INT_MAX, "", "abc", "abc");
    row("read a reversed range", input, Read, 2, 1, "", "abc", "");
    row("read INT_MAX to INT_MAX", input, Read, INT_MAX, INT_MAX, "", "abc", "");
    row("select a range", input, Select, 1, 3, "", "abc", "1 to 3");
    // A refused selection leaves nothing selected, which is reported as 0 to 0.
    row("select a reversed range", input, Select, 3, 1, "", "abc", "0 to 0");
    row("select to INT_MAX", input, Select, 0, INT_MAX, "", "abc", "0 to 0");
    row("caret inside", input, MoveCaret, 1, 0, "", "abc", "1");
    row("caret at -1, the end", input, MoveCaret, -1, 0, "", "abc", "3");
    // The caret stays where setting the text put it, at 3. The row for INT_MIN shows that this is
    // a refusal and not a clamp, which would have taken the caret to 0.
    row("caret at INT_MAX", input, MoveCaret, INT_MAX, 0, "", "abc", "3");
    row("caret at INT_MIN", input, MoveCaret, INT_MIN, 0, "", "abc", "3");
    row("attributes at the end", input, Attributes, 3, 0, "", "abc", "0 to 3");
    row("attributes at -1, the end", input, Attributes, -1, 0, "", "abc", "0 to 3");
    row("attributes at INT_MAX", input, Attributes, INT_MAX, 0, "", "abc", "-1 to -1");
    // Edits of the password work on the real text, which the test reads from the box itself, while
    // reads through the interface give mask characters: 1 to the end of "abc" is "**".
    row("password: insert inside", password, Insert, 1, 0, "x", "axbc", "");
    row("password: insert past the end, no padding", password, Insert, 10, 0, "x", "abc", "");
    row("password: delete -2 to -1", password, Delete, -2, -1, "", "abc", "");
    row("password: delete INT_MIN to INT_MAX", password, Delete, INT_MIN, INT_MAX, "", "abc", "");
    row("password: read INT_MIN to INT_MAX", password, Read, INT_MIN, INT_MAX, "", "abc", "***");
    row("password: read to -1", password, Read, 1, -1, "", "abc", "**");
    // Valid offsets are refused too in a read-only box, so the refusal here comes from the box and
    // not from the range. Reading and selecting stay allowed.
    row("read-only: insert", reply, Insert, 0, 0, "x", "abc", "");
    row("read-only: insert at INT_MAX", reply, Insert, INT_MAX, 0, "x", "abc", "");
    row("read-only: delete", reply, Delete, 0, 1, "", "abc", "");
    row("read-only: replace", reply, Replace, 0, 3, "x", "abc", "");
    row("read-only: set the value", reply, SetValue, 0, 0, "x", "abc", "");
    row("read-only: read", reply, Read, 0, -1, "", "abc", "abc");
    row("read-only: select", reply, Select, 0, 3, "", "abc", "0 to 3");
}

// Enter in a result box: the window of its whole reply, or none.
QPlainTextEdit* OpenReplyWindow(QLineEdit* box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only a visible window counts, since a closed one can still exist as a widget and would
        // be taken for the new one.
        if (auto* window = qobject_cast<QPlainTextEdit*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// A D-Bus string ends at a NUL: the reply reads with a space there, at its whole length, in the
// result box and in its reply window.
void AccessibilityTest::replyWithANulReadsWholeToClients() {
    // "credit:" is 7 characters, the NUL 1 and " 100 left" 9, which makes 17; the array has 18
    // bytes with the literal's closing NUL. The string is built from its size because the pointer
    // alone would end it at "credit:".
    static constexpr char WithNul[] = "credit:\0 100 left";
    LoopbackServer server;
    server.setReply({200, std::string(WithNul, sizeof WithNul - 1)});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    QLineEdit* box = Box(window, QStringLiteral("txtf_getusercredit"));
    QCOMPARE(box->text().size(), 17);
    // The two spaces are the one that stands for the NUL and the one that followed it. One
    // character is replaced by one, so the length and all offsets after it stay right.
    const QString read = QStringLiteral("credit:  100 left");
    QAccessibleTextInterface* boxText = AccessibleOf(window, box->objectName())->textInterface();
    QCOMPARE(boxText->characterCount(), 17);
    QCOMPARE(boxText->text(0, -1), read);

    QPlainTextEdit* replyWindow = OpenReplyWindow(box);
    QVERIFY(replyWindow != nullptr);
    QAccessibleTextInterface* windowText =
        QAccessible::queryAccessibleInterface(replyWindow)->textInterface();
    QCOMPARE(windowText->characterCount(), 17);
    QCOMPARE(windowText->text(0, 17), read);
    // A top-level window of its own, closed here so that it is not left open beside the main
    // window.
    replyWindow->close();
}

// Rows are written before any window exists, so they name a control by this value, and the test
// looks up its accessible interface once the window is open.
enum class TextObject { Input, Password, ResultBox, ReplyWindow };
Q_DECLARE_METATYPE(TextObject)

void AccessibilityTest::atSpiCallsAnsweredInFrontOfTheBridge_data() {
    QTest::addColumn<TextObject>("object");
    QTest::addColumn<QString>("atSpiInterface");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QVariantList>("answer"); // empty: left to the bridge
    const QVariantList refused{false};
    const QString editable = QStringLiteral("EditableText");
    const QString text = QStringLiteral("Text");
    // The edits below must be refused for both kinds of read-only text, so each is added once for
    // the result box and once for the reply window, with its name put in front of the row's.
    const std::pair<const char*, TextObject> readOnly[] = {
        {"result box", TextObject::ResultBox}, {"reply window", TextObject::ReplyWindow}};
    for (const auto& [name, object] : readOnly) {
        QTest::addRow("%s: insert", name)
            << object << editable << QStringLiteral("InsertText")
            << QVariantList{5, QStringLiteral("\n\n\nINJECTED"), 11} << refused;
        QTest::addRow("%s: cut", name)
            << object << editable << QStringLiteral("CutText") << QVariantList{0, 3} << refused;
        QTest::addRow("%s: delete", name)
            << object << editable << QStringLiteral("DeleteText") << QVariantList{0, 3} << refused;
        QTest::addRow("%s: paste", name)
            << object << editable << QStringLiteral("PasteText") << QVariantList{0} << refused;
        QTest::addRow("%s: set the text", name)
            << object << editable << QStringLiteral("SetTextContents")
            << QVariantList{QStringLiteral("INJECTED")} << refused;
    }
    QTest::newRow("input: delete, left to the bridge")
        << TextObject::Input << editable << QStringLiteral("DeleteText") << QVariantList{0, 1}
        << QVariantList{};
    // The user name box holds "藍柚😀".
    const auto character = [&](const char* name, int offset, int codePoint) {
        QTest::newRow(name) << TextObject::Input << text << QStringLiteral("GetCharacterAtOffset")
                            << QVariantList{offset} << QVariantList{codePoint};
    };
    // Offsets count UTF-16 units: the two Han characters are at 0 and 1, and the emoji takes 2 and
    // 3. Asked at either half of its pair, the answer is the whole code point, and 4 is already
    // past the end.
    character("character: Han", 1, 0x67DA);
    character("character: emoji", 2, 0x1F600);
    character("character: inside the emoji's pair", 3, 0x1F600);
    character("character: past the end", 4, 0);
    character("character: before the start", -1, 0);
    QTest::newRow("character: password mask")
        << TextObject::Password << text << QStringLiteral("GetCharacterAtOffset") << QVariantList{0}
        << QVariantList{int('*')};
    // A range that runs backwards has no rectangle, which is answered with position -1, -1 and no
    // size.
    QTest::newRow("range extents: reversed")
        << TextObject::Input << text << QStringLiteral("GetRangeExtents") << QVariantList{3, 1, 0U}
        << QVariantList{-1, -1, 0, 0};
}

// The calls that Qt 6.4's bridge answers wrongly itself, as the guard in front of it answers them.
void AccessibilityTest::atSpiCallsAnsweredInFrontOfTheBridge() {
    QFETCH(TextObject, object);
    QFETCH(QString, atSpiInterface);
    QFETCH(QString, call);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariantList, answer);
    LoopbackServer server;
    server.setReply({200, "credit: 100"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    Box(window, QStringLiteral("txtUsername"))->setText(QStringLiteral("藍柚😀"));
    Retype(Box(window, QStringLiteral("txtPassword")), QStringLiteral("Qz7#Vx"));
    QLineEdit* resultBox = Box(window, QStringLiteral("txtf_getusercredit"));
    QPlainTextEdit* replyWindow = OpenReplyWindow(resultBox);
    QVERIFY(replyWindow != nullptr);
    const QMap<TextObject, QAccessibleInterface*> objects{
        {TextObject::Input, AccessibleOf(window, QStringLiteral("txtUsername"))},
        {TextObject::Password, AccessibleOf(window, QStringLiteral("txtPassword"))},
        {TextObject::ResultBox, AccessibleOf(window, resultBox->objectName())},
        {TextObject::ReplyWindow, QAccessible::queryAccessibleInterface(replyWindow)}};
    QAccessibleInterface* accessible = objects.value(object);
    // Kept to show that asking the guard changes no text, whether it refuses the call, answers it
    // or leaves it to the bridge.
    const QString before = accessible->textInterface()->text(0, -1);

#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
    const std::optional<QVariantList> given =
        ui::GuardAnswer(accessible, atSpiInterface, call, arguments);
    // No answer from the guard is turned into an empty list, the sign that a row uses for a call
    // left to the bridge.
    QCOMPARE(given.value_or(QVariantList{}), answer);
    QCOMPARE(accessible->textInterface()->text(0, -1), before);
    replyWindow->close();
#else
    // Closed before the skip, which returns from the function at once.
    replyWindow->close();
    QSKIP("this build has no guard in front of Qt's AT-SPI bridge");
#endif
}

// A client's offsets are checked before any string is built from them: none pads, none counts
// from the end, no length overflows (the sanitizer run checks that), and nothing touches the
// clipboard.
void AccessibilityTest::clientCallsWithOddOffsetsAreCheckedFirst() {
    QFETCH(QString, box);
    QFETCH(TextCall, call);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, text);
    QFETCH(QString, textAfter);
    QFETCH(QString, answer);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QLineEdit* edit = Box(window, box);
    // Setting the text leaves the caret at its end, 3, the place the rows with a refused caret
    // move expect to find it.
    edit->setText(QStringLiteral("abc"));
    // A known text goes on the clipboard first: an edit carried out by cutting or copying would
    // replace it, and the last comparison would show that.
    const QString clipboard = QStringLiteral("the user's clipboard");
    QGuiApplication::clipboard()->setText(clipboard);

    QCOMPARE(MakeTextCall(call, AccessibleOf(window, box), first, second, text), answer);
    QCOMPARE(edit->text(), textAfter);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void AccessibilityTest::labelsTakeTheTitleBarHueAndReadOnTheBackground_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light, the style's own") << QApplication::palette();
    QTest::newRow("dark") << DarkPalette();
    QTest::newRow("already readable") << ReadablePalette();
}

void AccessibilityTest::labelsTakeTheTitleBarHueAndReadOnTheBackground() {
    QFETCH(QPalette, palette);
    // Set before the window is built, so this test sees the labels as they are first coloured; the
    // test after it changes the palette under an open window.
    const DesktopPalette desktop(palette);
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    VerifyLabelsTintedFor(window, palette);
}

void AccessibilityTest::labelsFollowThePaletteTheDesktopChangesTo() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    const DesktopPalette dark(DarkPalette());
    // The change of palette can reach the window as queued events. They are delivered here, before
    // the labels are measured, so that the check does not read the old colours.
    QCoreApplication::sendPostedEvents();
    VerifyLabelsTintedFor(window, DarkPalette());
}

// Supplies main(), which makes the application object and runs the slots. The moc file follows the
// class because it defines the meta-object through which the slots are found.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
