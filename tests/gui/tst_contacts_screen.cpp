// The contacts screen in both modes: list, live search, the edit and delete dialogs, copying, picking,
// and an unreadable stored list that nothing overwrites.
#include "app/platform/settings_store.h"
#include "app/screens/contacts_screen.h"
#include "app/services/contacts_service.h"
#include "app/ui/elided_label.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Cases write raw JSON under this key to prepare a list and read it back to prove that nothing was
// changed.
const QString kKey = u"contacts_list"_s;
const QString kEmptyBook = u"Нет контактов.\nНажмите + чтобы добавить."_s;
const QString kAdd = u"Добавить контакт"_s;
const QString kNameLabel = u"Имя контакта"_s;
const QString kAddressLabel = u"Адрес VRNT"_s;
const QString kSearch = u"Поиск по имени или адресу"_s;
// The data is chosen for the search rows: "ali" occurs in Alice's name and in Carol Ann's address,
// so one query has to match through both fields.
const QString kThree = u"[{\"id\":\"1\",\"name\":\"Alice\",\"address\":\"Tabc111\"},"
                       u"{\"id\":\"2\",\"name\":\"Bob\",\"address\":\"Tdef222\"},"
                       u"{\"id\":\"3\",\"name\":\"Carol Ann\",\"address\":\"T999ALI\"}]"_s;

// Cards are recognised by a dynamic property holding the contact's id. The id passed in must not
// be empty, because widgets without the property also yield an empty string. Cards hidden by a
// filter are not found.
QWidget* card(const QWidget* screen, const QString& id) {
    for (QWidget* c : screen->findChildren<QWidget*>()) {
        if (c->property("contactId").toString() == id && c->isVisibleTo(screen))
            return c;
    }
    return nullptr;
}

// Both the accessible name and the tooltip must carry the text, so a button that lacks either
// counts as missing.
QAbstractButton* cardButton(const QWidget* screen, const QString& id, const QString& button) {
    QWidget* c = card(screen, id);
    if (!c)
        return nullptr;
    for (QAbstractButton* b : c->findChildren<QAbstractButton*>()) {
        if (b->accessibleName() == button && b->toolTip() == button)
            return b;
    }
    return nullptr;
}

// Clicks a button of one contact's card.
bool clickOnCard(const QWidget* screen, const QString& id, const QString& button) {
    // Returns false when the card or the button is absent, which lets a case assert that an action
    // is not offered. Pending events run before it returns, so a dialog opened by the click can be
    // used at once.
    QAbstractButton* b = cardButton(screen, id, button);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    gui::settle();
    return true;
}

// A missing card or label gives a marker instead of an empty string, so a failed comparison tells
// a missing part from a blank one.
QString cardText(const QWidget* screen, const QString& id, const char* part) {
    QWidget* c = card(screen, id);
    const QLabel* label = c ? c->findChild<QLabel*>(QLatin1String(part)) : nullptr;
    return label ? label->text() : u"<none>"_s;
}

// Asks the screen for its filtered list rather than reading labels, so the order is compared as
// well.
QStringList shownNames(const ContactsScreen* screen) {
    QStringList names;
    for (const Contact& c : screen->shownContacts())
        names << c.name;
    return names;
}

// Needs an open dialog, since the pointer is used without a check. An absent field gives a marker
// that cannot be mistaken for "no error".
QString fieldError(const QWidget* in, const QString& label) {
    for (ui::TextField* f : gui::openDialog(in)->findChildren<ui::TextField*>()) {
        if (f->label() == label)
            return f->error();
    }
    return u"<no field>"_s;
}

// The raw text, not the parsed contacts, so that comparisons notice any rewriting, even one that
// keeps the meaning. Callers dereference it only after they have written a value.
std::optional<QString> stored() {
    return SettingsStore::readText(kKey);
}

} // namespace

// Cases prepare the stored list first and open the screen afterwards, because the screen shows
// what it has loaded. The window belongs to the fixture, and the pointers to screens are valid
// only while it lives.
class TestContactsScreen : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(Network::Unchanged); }
    void cleanup() { tearDown(); }

    // Both modes share the empty text and the search field; they differ in the title and in
    // whether contacts can be added.
    void emptyBook_data() {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("title");
        QTest::newRow("manage") << false << u"Контакты"_s;
        QTest::newRow("pick") << true << u"Выберите контакт"_s;
    }
    void emptyBook() {
        QFETCH(bool, pick);
        QFETCH(QString, title);
        ContactsScreen* screen = open(pick);
        QVERIFY(gui::hasText(screen, title));
        QVERIFY(gui::hasText(screen, kEmptyBook));
        QVERIFY(gui::findField(screen, kSearch));
        // The add button exists exactly when the screen is not picking.
        QCOMPARE(gui::findButton(screen, kAdd) != nullptr, !pick);
    }

    // Spaces and tabs around both values are removed before saving. The avatar is the upper-case
    // first letter of the trimmed name, so "  алиса  " gives "А" and not a blank.
    void addsTrimmedContact() {
        ContactsScreen* screen = open(false);
        GUI_CLICK(screen, kAdd);
        QCOMPARE(gui::openDialog(screen)->panel()->accessibleName(), u"Новый контакт"_s);
        GUI_TYPE(screen, kNameLabel, u"  алиса  "_s);
        GUI_TYPE(screen, kAddressLabel, u"\tTabc "_s);
        GUI_ANSWER(screen, u"Сохранить"_s);
        QVERIFY(!gui::openDialog(screen));

        // Read back from storage rather than from the screen; this also supplies the generated id
        // that is needed to find the card.
        const QList<Contact> contacts = ContactsService::loadContacts();
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts.first().name, u"алиса"_s);
        QCOMPARE(contacts.first().address, u"Tabc"_s);
        QCOMPARE(cardText(screen, contacts.first().id, "avatar"), u"А"_s);
        QCOMPARE(cardText(screen, contacts.first().id, "contactName"), u"алиса"_s);
        QVERIFY(!gui::hasText(screen, kEmptyBook));
    }

    // Values are trimmed before they are checked, so spaces alone count as empty. Each field has
    // its own error, and one may be wrong while the other is accepted.
    void editDialogChecksOnSave_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("addressError");
        QTest::newRow("both empty") << QString() << QString() << u"Введите имя"_s << u"Введите адрес"_s;
        QTest::newRow("spaces only") << u"   "_s << u"  "_s << u"Введите имя"_s << u"Введите адрес"_s;
        // The prefix is case-sensitive: "tabc" is refused although "Tabc" is accepted elsewhere.
        QTest::newRow("lower-case t")
            << u"Bob"_s << u"tabc"_s << QString() << u"Адрес должен начинаться с T"_s;
        // " T" is trimmed to "T" and passes; beyond the first letter the dialog checks neither
        // length nor form.
        QTest::newRow("a single T is enough") << u"Bob"_s << u" T"_s << QString() << QString();
    }
    // A row without expected errors must save and close the dialog; any expected error must keep
    // it open and store nothing.
    void editDialogChecksOnSave() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, nameError);
        QFETCH(QString, addressError);
        ContactsScreen* screen = open(false);
        GUI_CLICK(screen, kAdd);
        // Nothing is checked while typing.
        if (!name.isEmpty())
            GUI_TYPE(screen, kNameLabel, name);
        if (!address.isEmpty())
            GUI_TYPE(screen, kAddressLabel, address);
        // Read after typing and before saving, when even a name that will be refused must not be
        // marked yet.
        QCOMPARE(fieldError(screen, kNameLabel), QString());
        GUI_ANSWER(screen, u"Сохранить"_s);

        const bool saved = nameError.isEmpty() && addressError.isEmpty();
        QCOMPARE(gui::openDialog(screen) == nullptr, saved);
        QCOMPARE(ContactsService::loadContacts().size(), saved ? 1 : 0);
        if (!saved) {
            QCOMPARE(fieldError(screen, kNameLabel), nameError);
            QCOMPARE(fieldError(screen, kAddressLabel), addressError);
            GUI_ANSWER(screen, u"Отмена"_s);
            QVERIFY(!gui::openDialog(screen));
            // The key must not exist at all; a refused save does not even write an empty list.
            QVERIFY(!SettingsStore::contains(kKey));
        }
    }

    void cardShowsNameAddressAndAvatar() {
        // Three awkward names: an empty one, one that starts with an accented letter and one that
        // looks like markup.
        SettingsStore::writeText(kKey,
                                 u"[{\"id\":\"1\",\"name\":\"\",\"address\":\"Tnameless\"},"
                                 u"{\"id\":\"2\",\"name\":\"élan\",\"address\":\"Telan\"},"
                                 u"{\"id\":\"3\",\"name\":\"<b>Bob</b><img src=x>\",\"address\":\"Tb\"}]"_s);
        ContactsScreen* screen = open(false);
        // Without a name there is no first letter, so the avatar falls back to a question mark.
        QCOMPARE(cardText(screen, u"1"_s, "avatar"), u"?"_s);
        QCOMPARE(cardText(screen, u"1"_s, "contactAddress"), u"Tnameless"_s);
        // Upper-casing has to work beyond ASCII: "é" becomes "É".
        QCOMPARE(cardText(screen, u"2"_s, "avatar"), u"É"_s);
        // A name is text, never markup, wherever it is shown.
        QVERIFY(gui::hasText(screen, u"<b>Bob</b><img src=x>"_s));
        // A plain QLabel guesses the format by default and would render this name as rich text.
        // Each label that holds it must be set to plain text or be the project's eliding label.
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->text().contains(u"<b>"_s))
                QVERIFY(label->textFormat() == Qt::PlainText || dynamic_cast<const ui::ElidedLabel*>(label));
        }
        // The first character is taken literally, which again shows that the name is not parsed.
        QCOMPARE(cardText(screen, u"3"_s, "avatar"), u"<"_s);
        for (const QString& button : {u"Копировать адрес"_s, u"Редактировать"_s, u"Удалить"_s})
            QVERIFY2(cardButton(screen, u"2"_s, button), qPrintable(button));
        GUI_VERIFY_ACCESSIBLE(screen);
    }

    // The query is matched as a substring of name or address, ignoring case, and it is not
    // trimmed.
    void searchFiltersLive_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << QString() << QStringList{u"Alice"_s, u"Bob"_s, u"Carol Ann"_s};
        // Alice matches by name and Carol Ann by her address T999ALI; the stored order is kept.
        QTest::newRow("name or address, any case") << u"ALI"_s << QStringList{u"Alice"_s, u"Carol Ann"_s};
        QTest::newRow("inside the address") << u"def2"_s << QStringList{u"Bob"_s};
        // The space takes part in the match: " ann" is found inside "Carol Ann".
        QTest::newRow("leading space is kept") << u" ann"_s << QStringList{u"Carol Ann"_s};
        // "ALI" finds two contacts but " ali" finds none, because no name or address has a space
        // before those letters.
        QTest::newRow("leading space, no match") << u" ali"_s << QStringList{};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }
    void searchFiltersLive() {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        SettingsStore::writeText(kKey, kThree);
        ContactsScreen* screen = open(false);
        if (!query.isEmpty())
            GUI_TYPE(screen, kSearch, query);
        QCOMPARE(shownNames(screen), names);
        // A search without hits has its own text; the one for an empty book would wrongly suggest
        // that no contacts are stored.
        QCOMPARE(gui::hasText(screen, u"Ничего не найдено."_s), names.isEmpty());
        QVERIFY(!gui::hasText(screen, kEmptyBook));
        for (const QString& name : names)
            QVERIFY2(gui::hasText(screen, name), qPrintable(name));
    }

    // An edit must replace the contact in place. Removing it and adding a new one would move it to
    // the end and change its id.
    void editKeepsPlaceAndId() {
        SettingsStore::writeText(kKey, kThree);
        ContactsScreen* screen = open(false);
        QVERIFY(clickOnCard(screen, u"2"_s, u"Редактировать"_s));
        QCOMPARE(gui::openDialog(screen)->panel()->accessibleName(), u"Редактировать"_s);
        QCOMPARE(gui::findField(screen, kNameLabel)->text(), u"Bob"_s);
        QCOMPARE(gui::findField(screen, kAddressLabel)->text(), u"Tdef222"_s);
        // Typing replaces the old content of the field, so the result is "Robert" after trimming
        // and not "Bob Robert".
        GUI_TYPE(screen, kNameLabel, u" Robert "_s);
        GUI_ANSWER(screen, u"Сохранить"_s);
        QVERIFY(!gui::openDialog(screen));
        QCOMPARE(shownNames(screen), (QStringList{u"Alice"_s, u"Robert"_s, u"Carol Ann"_s}));
        // Checks position, id and the untouched address in one comparison.
        QCOMPARE(ContactsService::loadContacts().at(1), (Contact{u"2"_s, u"Robert"_s, u"Tdef222"_s}));

        // "Отмена" changes nothing.
        QVERIFY(clickOnCard(screen, u"1"_s, u"Редактировать"_s));
        GUI_TYPE(screen, kNameLabel, u"Eve"_s);
        GUI_ANSWER(screen, u"Отмена"_s);
        QCOMPARE(ContactsService::loadContacts().first().name, u"Alice"_s);
    }

    // Answering no and dismissing the dialog must both leave the stored text identical, character
    // for character. Only the explicit confirmation deletes.
    void deleteAsksFirst() {
        SettingsStore::writeText(kKey, kThree);
        ContactsScreen* screen = open(false);
        QVERIFY(clickOnCard(screen, u"2"_s, u"Удалить"_s));
        QCOMPARE(gui::openDialog(screen)->panel()->accessibleName(), u"Удалить контакт?"_s);
        QVERIFY(gui::hasText(gui::openDialog(screen), u"«Bob» будет удалён."_s));
        GUI_ANSWER(screen, u"Нет"_s);
        QCOMPARE(*stored(), kThree);
        QVERIFY(clickOnCard(screen, u"2"_s, u"Удалить"_s));
        QVERIFY(gui::dismissDialog(screen));
        QCOMPARE(*stored(), kThree);

        QVERIFY(clickOnCard(screen, u"2"_s, u"Удалить"_s));
        GUI_ANSWER(screen, u"Удалить"_s);
        QCOMPARE(shownNames(screen), (QStringList{u"Alice"_s, u"Carol Ann"_s}));
        QCOMPARE(ContactsService::loadContacts().size(), 2);
    }

    void copiesTheAddress() {
        SettingsStore::writeText(kKey, kThree);
        ContactsScreen* screen = open(false);
        QVERIFY(clickOnCard(screen, u"3"_s, u"Копировать адрес"_s));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"T999ALI"_s);
        QCOMPARE(m_window->messageText(), u"Адрес скопирован"_s);
        QCOMPARE(m_window->messageColor(), ui::colors::neutralBar);
        // This notice stays for 1000 ms.
        QCOMPARE(m_window->root()->messageBar()->duration(), 1000);
    }

    // Picking hands back the address exactly as it is stored. The sample has outer spaces and a
    // no-break space inside, so any trimming or normalising on the way would show.
    void pickReturnsTheAddressAsStored() {
        const QString address = u" Tpadded\u00A0address "_s;
        SettingsStore::writeText(kKey, u"[{\"id\":\"1\",\"name\":\"Alice\",\"address\":\"Tabc111\"},"
                                       u"{\"id\":\"2\",\"name\":\"Bob\",\"address\":\"%1\"}]"_s.arg(address));
        // A plain widget serves as the bottom page, so the picker can be pushed on top of it and
        // the depth must return to 1 afterwards.
        openWindow([] { return new QWidget; });
        auto* screen = new ContactsScreen(/*pickMode=*/true);
        std::optional<QVariant> result;
        // The push yields a task that finishes when the page is closed. The callback stores its
        // value in a local variable, which is why the case waits for the result before it ends.
        QCoro::connect(m_window->navigator()->push(screen), this,
                       [&result](const QVariant& value) { result = value; });
        gui::settle();
        // The helper returns false because pick-mode cards have no delete button.
        QVERIFY(!clickOnCard(screen, u"2"_s, u"Удалить"_s)); // no managing in pick mode
        GUI_CLICK(screen, u"Bob"_s);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toString(), address);
        QCOMPARE(m_window->navigator()->depth(), 1);
    }

    // A full disk: saving keeps the dialog with what was typed and says why; deleting says why;
    // the stored list and the cards stay as they were.
    void writesThatFailAreShownAndChangeNothing() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        SettingsStore::writeText(kKey, kThree);
        ContactsScreen* screen = open(false);
        GUI_CLICK(screen, kAdd);
        GUI_TYPE(screen, kNameLabel, u"Dave"_s);
        GUI_TYPE(screen, kAddressLabel, u"Tdave"_s);
        {
            // The fault lasts until the end of this block. The wait for the message must stay
            // inside, or the save might be tried on a disk that works again.
            ScopedFullDisk full;
            GUI_ANSWER(screen, u"Сохранить"_s);
            // The failure must have happened while the disk was full.
            QTRY_VERIFY(m_window->messageText().startsWith(QStringLiteral("Ошибка: ")));
        }
        // The dialog stays open with the typed name, so the user can try again without entering it
        // anew.
        QVERIFY(gui::openDialog(screen));
        QVERIFY2(m_window->messageText().startsWith(u"Ошибка: "_s), qPrintable(m_window->messageText()));
        QCOMPARE(gui::findField(gui::openDialog(screen), kNameLabel)->text(), u"Dave"_s);
        QCOMPARE(*stored(), kThree);
        GUI_ANSWER(screen, u"Отмена"_s);
        // Dave must not appear: the cards show what is stored, not what was tried.
        QCOMPARE(shownNames(screen), (QStringList{u"Alice"_s, u"Bob"_s, u"Carol Ann"_s}));

        QVERIFY(clickOnCard(screen, u"2"_s, u"Удалить"_s));
        m_window->root()->messageBar()->dismiss(); // so the deletion's own message is waited for
        {
            ScopedFullDisk full;
            GUI_ANSWER(screen, u"Удалить"_s);
            // The failure must have happened while the disk was full.
            QTRY_VERIFY(m_window->messageText().startsWith(QStringLiteral("Ошибка: ")));
        }
        QVERIFY(m_window->messageText().startsWith(u"Ошибка: "_s));
        QCOMPARE(*stored(), kThree);
        QCOMPARE(shownNames(screen), (QStringList{u"Alice"_s, u"Bob"_s, u"Carol Ann"_s}));
    }

    void unreadableListIsNeverOverwritten() {
        // Valid JSON but not a valid contact: the id is a number, and name and address are absent.
        const QString garbage = u"[{\"id\":1}]"_s;
        SettingsStore::writeText(kKey, garbage);
        ContactsScreen* screen = open(false);
        // The screen shows such a list as an empty book, although the storage still holds text.
        // Saving a new contact from here must not replace that text.
        QVERIFY(gui::hasText(screen, kEmptyBook));
        GUI_CLICK(screen, kAdd);
        GUI_TYPE(screen, kNameLabel, u"Bob"_s);
        GUI_TYPE(screen, kAddressLabel, u"Tbob"_s);
        GUI_ANSWER(screen, u"Сохранить"_s);
        QVERIFY(gui::openDialog(screen)); // stays open
        QCOMPARE(*stored(), garbage);
        GUI_ANSWER(screen, u"Отмена"_s);

        // The list turns unreadable while the screen shows it.
        SettingsStore::writeText(kKey, kThree);
        // Closes the first window before another is opened; the old screen pointer is invalid from
        // here until the next line sets it again.
        m_window.reset();
        screen = open(false);
        // Changes the storage behind the screen's back. The cards still come from the earlier
        // load, so edit and delete can be started on a list that can no longer be read.
        SettingsStore::writeText(kKey, garbage);
        QVERIFY(clickOnCard(screen, u"2"_s, u"Редактировать"_s));
        GUI_ANSWER(screen, u"Сохранить"_s);
        QVERIFY(gui::openDialog(screen));
        GUI_ANSWER(screen, u"Отмена"_s);
        QVERIFY(clickOnCard(screen, u"2"_s, u"Удалить"_s));
        GUI_ANSWER(screen, u"Удалить"_s);
        QCOMPARE(*stored(), garbage);
        // After the failed deletion the screen no longer shows the old cards, but the text for an
        // empty book.
        QVERIFY(gui::hasText(screen, kEmptyBook));
    }

private:
    // Creates the window through the fixture and lets pending events run, so the cards exist when
    // the screen is returned. Whatever the case writes to storage beforehand is what the screen
    // loads.
    ContactsScreen* open(bool pick) {
        openWindow([pick] { return new ContactsScreen(pick); });
        gui::settle();
        return gui::currentScreen<ContactsScreen>(*m_window);
    }
};

// Written out instead of using QTEST_MAIN so that the theme is applied before any widget is
// created. The value of qExec becomes the exit code, which is zero only when no case has failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    TestContactsScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contacts_screen.moc"
