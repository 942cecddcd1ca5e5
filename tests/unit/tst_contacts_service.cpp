// ContactsService: the address book stored as one compact JSON text under "contacts_list".
#include "app/platform/settings_store.h"
#include "app/services/contacts_service.h"
#include "tests/common/test_env.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tests use this key to reach the stored text past the service. They can plant lists the
// service would never write, and can compare what it wrote character by character.
const QString kKey = u"contacts_list"_s;

// Callers dereference the result without checking it, so a test must have written the key first,
// either with store() or through a service call that writes.
std::optional<QString> stored() {
    return SettingsStore::readText(kKey);
}

void store(const QString& text) {
    SettingsStore::writeText(kKey, text);
}

QStringList names(const QList<Contact>& contacts) {
    QStringList result;
    for (const Contact& c : contacts)
        result << c.name;
    return result;
}

} // namespace

// The service works on the one settings store behind SettingsStore, so Qt Test's init() and
// cleanup() give each test function, and each data row, its own ScopedSettings. A test therefore
// starts without a contact list and has to plant the one it needs.
class TestContactsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_settings.emplace(); }
    void cleanup() { m_settings.reset(); }

    void missingOrEmptyTextIsAnEmptyBook() {
        QVERIFY(ContactsService::loadContacts().isEmpty());
        // A key that was never written and a key holding an empty text are separate cases. Both
        // must load as an empty list and not as unreadable JSON.
        store(QString());
        QVERIFY(ContactsService::loadContacts().isEmpty());
        store(u"[]"_s);
        QVERIFY(ContactsService::loadContacts().isEmpty());
    }

    void addTrimsAndStoresTheCompactForm() {
        // The new id is the millisecond clock reading at the time of the call, so readings taken
        // before and after enclose it.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        ContactsService::addContact(u"  Алиса \"А\" \t"_s, u"\n T00ab  "_s);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QList<Contact> contacts = ContactsService::loadContacts();
        QCOMPARE(contacts.size(), 1);
        const Contact& c = contacts.first();
        QCOMPARE(c.name, u"Алиса \"А\""_s);
        QCOMPARE(c.address, u"T00ab"_s);
        bool ok = false;
        const qint64 id = c.id.toLongLong(&ok);
        // Printing the number again must give the same text. An id such as "007" or "+7" would
        // convert, but fail here.
        QVERIFY2(ok && c.id == QString::number(id), qPrintable(c.id));
        QVERIFY(id >= before && id <= after);

        // Keys in the order id, name, address; no white space outside the texts; non-ASCII kept.
        QCOMPARE(*stored(),
                 u"[{\"id\":\"%1\",\"name\":\"Алиса \\\"А\\\"\",\"address\":\"T00ab\"}]"_s.arg(c.id));
        // With a single contact the stored list is that contact's JSON between two brackets.
        // Cutting one character off either end must leave exactly what toJson() gives.
        QCOMPARE(QString::fromUtf8(c.toJson()), stored()->mid(1, stored()->size() - 2));
    }

    void newContactsAreAppendedAndEditsKeepTheirPlace() {
        store(
            u"[{\"id\":\"1\",\"name\":\"A\",\"address\":\"Ta\"},{\"id\":\"2\",\"name\":\"B\",\"address\":\"Tb\"}]"_s);
        ContactsService::addContact(u"C"_s, u"Tc"_s);
        QCOMPARE(names(ContactsService::loadContacts()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

        // An update trims its texts as an add does and keeps both the id and the position, so "A2"
        // stays first and is not moved behind "C".
        ContactsService::updateContact(u"1"_s, u" A2 "_s, u" Ta2 "_s);
        const QList<Contact> contacts = ContactsService::loadContacts();
        QCOMPARE(names(contacts), (QStringList{u"A2"_s, u"B"_s, u"C"_s}));
        QCOMPARE(contacts.first(), (Contact{u"1"_s, u"A2"_s, u"Ta2"_s}));
    }

    void sharedIdsUpdateTheFirstAndDeleteAll() {
        // The contact with id 8 stands between the two that share id 7. An update that hit both,
        // or a delete that hit just one, would show in the names.
        store(u"[{\"id\":\"7\",\"name\":\"A\",\"address\":\"Ta\"},{\"id\":\"8\",\"name\":\"B\",\"address\":"
              u"\"Tb\"},"
              u"{\"id\":\"7\",\"name\":\"C\",\"address\":\"Tc\"}]"_s);
        ContactsService::updateContact(u"7"_s, u"X"_s, u"Tx"_s);
        QCOMPARE(names(ContactsService::loadContacts()), (QStringList{u"X"_s, u"B"_s, u"C"_s}));
        ContactsService::deleteContact(u"7"_s);
        QCOMPARE(ContactsService::loadContacts(), (QList<Contact>{{u"8"_s, u"B"_s, u"Tb"_s}}));
    }

    void updateOfAnUnknownIdWritesNothing() {
        ContactsService::updateContact(u"1"_s, u"A"_s, u"Ta"_s);
        QVERIFY(!SettingsStore::contains(kKey));

        // The spaces and the key order differ from the service's own form, so a rewrite would show
        // even if it kept the contact's values.
        const QString spaced = u"[ {\"name\":\"A\", \"id\":\"1\", \"address\":\"Ta\"} ]"_s;
        store(spaced);
        ContactsService::updateContact(u"2"_s, u"B"_s, u"Tb"_s);
        QCOMPARE(*stored(), spaced);
    }

    void deleteAlwaysRewritesTheList() {
        // Also when nothing matched: the list comes back in its compact form, extra keys dropped.
        store(u"[ {\"name\":\"A\", \"id\":\"1\", \"address\":\"Ta\", \"note\":5} ]"_s);
        ContactsService::deleteContact(u"9"_s);
        QCOMPARE(*stored(), u"[{\"id\":\"1\",\"name\":\"A\",\"address\":\"Ta\"}]"_s);
        ContactsService::deleteContact(u"1"_s);
        QCOMPARE(*stored(), u"[]"_s);
    }

    void unreadableListFailsEveryOperationAndStaysUntouched_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << u"contacts!"_s;
        QTest::newRow("object") << u"{\"id\":\"1\",\"name\":\"A\",\"address\":\"Ta\"}"_s;
        QTest::newRow("null") << u"null"_s;
        // The first element is valid. A loader that skipped bad elements would return one contact
        // here instead of throwing.
        QTest::newRow("element not an object") << u"[{\"id\":\"1\",\"name\":\"A\",\"address\":\"Ta\"},3]"_s;
        QTest::newRow("number id") << u"[{\"id\":1,\"name\":\"A\",\"address\":\"Ta\"}]"_s;
        QTest::newRow("missing address") << u"[{\"id\":\"1\",\"name\":\"A\"}]"_s;
        QTest::newRow("null name") << u"[{\"id\":\"1\",\"name\":null,\"address\":\"Ta\"}]"_s;
        QTest::newRow("cut short") << u"[{\"id\":\"1\",\"name\":\"A\""_s;
    }
    void unreadableListFailsEveryOperationAndStaysUntouched() {
        QFETCH(QString, text);
        store(text);
        QVERIFY_THROWS_EXCEPTION(ContactsError, ContactsService::loadContacts());
        QVERIFY_THROWS_EXCEPTION(ContactsError, ContactsService::addContact(u"B"_s, u"Tb"_s));
        QVERIFY_THROWS_EXCEPTION(ContactsError, ContactsService::updateContact(u"1"_s, u"B"_s, u"Tb"_s));
        QVERIFY_THROWS_EXCEPTION(ContactsError, ContactsService::deleteContact(u"1"_s));
        // Adding to an unreadable list must not replace it with a list of one contact, since that
        // would lose whatever the text still held.
        QCOMPARE(*stored(), text);
    }

    void fromJsonReadsOnlyThreeTexts() {
        const auto read = [](const char* json) {
            return Contact::fromJson(QJsonDocument::fromJson(json).object());
        };
        // An empty name is still a text and is accepted. The order of keys does not matter, and an
        // unknown key is ignored whatever its type.
        QCOMPARE(read(R"({"address":"Ta","id":"1","name":"","extra":[1]})"),
                 std::optional<Contact>(Contact{u"1"_s, QString(), u"Ta"_s}));
        QCOMPARE(read(R"({"id":"1","name":"A"})"), std::nullopt);
        QCOMPARE(Contact::fromJson(QJsonValue(u"text"_s)), std::nullopt);
    }

private:
    // Held in an optional so that init() and cleanup() can begin and end its lifetime, while the
    // test object itself lives through the whole run.
    std::optional<ScopedSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestContactsService)

#include "tst_contacts_service.moc"
