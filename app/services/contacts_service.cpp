/*
 * Keeps the address book as one JSON text in the settings store. Loading parses and checks the
 * whole text, and each change loads the list, edits the copy in memory and hands it to
 * saveContacts, which serialises it and replaces the stored text. Because loading comes first and
 * throws on unreadable data, a damaged list stops the change before the write.
 */
#include "app/services/contacts_service.h"

#include "app/platform/settings_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kContactsKey = QStringLiteral("contacts_list");

// A JSON string literal for the text, quotes included. QJsonObject would sort the keys, so the
// object is put together by hand and only the string escaping is left to Qt.
QByteArray jsonString(const QString& text) {
    // QJsonDocument takes an array or object at the top level, not a bare string, so the text is
    // wrapped in an array and the brackets are cut off: ["Ann"] becomes "Ann" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray Contact::toJson() const {
    return "{\"id\":" + jsonString(id) + ",\"name\":" + jsonString(name) +
           ",\"address\":" + jsonString(address) + '}';
}

std::optional<Contact> Contact::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue address = object.value(QStringLiteral("address"));
    // The types are checked first because toString() turns a non-string into an empty string,
    // which would hide a damaged entry.
    if (!id.isString() || !name.isString() || !address.isString())
        return std::nullopt;
    return Contact{id.toString(), name.toString(), address.toString()};
}

QList<Contact> ContactsService::loadContacts() {
    const std::optional<QString> stored = SettingsStore::readText(kContactsKey);
    // A missing or empty setting is an empty book, not an error.
    if (!stored || stored->isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw ContactsError("contacts_list is not a JSON array");
    QList<Contact> contacts;
    for (const QJsonValue& element : document.array()) {
        std::optional<Contact> contact = Contact::fromJson(element);
        // One bad element fails the whole load. Skipping it would let the next save erase it from
        // the store.
        if (!contact)
            throw ContactsError("contacts_list holds an element that is not a contact");
        contacts.append(std::move(*contact));
    }
    return contacts;
}

void ContactsService::addContact(const QString& name, const QString& address) {
    QList<Contact> contacts = loadContacts();
    contacts.append(
        Contact{QString::number(QDateTime::currentMSecsSinceEpoch()), name.trimmed(), address.trimmed()});
    saveContacts(contacts);
}

void ContactsService::updateContact(const QString& id, const QString& name, const QString& address) {
    QList<Contact> contacts = loadContacts();
    for (Contact& contact : contacts) {
        // Only the first match is changed, and the id stays as it was. When no id matches, nothing
        // is written.
        if (contact.id == id) {
            contact.name = name.trimmed();
            contact.address = address.trimmed();
            saveContacts(contacts);
            return;
        }
    }
}

void ContactsService::deleteContact(const QString& id) {
    QList<Contact> contacts = loadContacts();
    // Removes every entry with this id; the list is written back even if none matched.
    contacts.removeIf([&id](const Contact& contact) { return contact.id == id; });
    saveContacts(contacts);
}

QByteArray ContactsService::serialize(const QList<Contact>& contacts) {
    QByteArray text = "[";
    // The comma goes before each element but the first, so an empty list gives "[]", which loads
    // again as an empty book.
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        if (i > 0)
            text += ',';
        text += contacts.at(i).toJson();
    }
    return text + ']';
}

void ContactsService::saveContacts(const QList<Contact>& contacts) {
    SettingsStore::writeText(kContactsKey, QString::fromUtf8(serialize(contacts)));
}
