#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// One entry of the address book. `id` is the creation time in milliseconds since the epoch, in
// decimal digits, and never changes.
struct Contact {
    QString id;
    QString name;
    QString address;

    // The stored form of one contact: {"id":…,"name":…,"address":…}, compact, keys in this order.
    QByteArray toJson() const;
    // Absent unless the value is an object whose "id", "name" and "address" all hold texts.
    static std::optional<Contact> fromJson(const QJsonValue& value);

    bool operator==(const Contact&) const = default;
};

// The stored list is there but cannot be read; nothing is written over it.
class ContactsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address book, kept as one JSON text under the settings key "contacts_list". No state of its
// own: every change reads the whole list, changes it and writes it all back. The operations complete
// at once on the calling thread; a stored list that is not a JSON array of contacts makes each of
// them throw ContactsError before anything is written. A list that cannot be written throws
// SettingsError (app/platform/settings_store.h) and the stored list stays as it was.
class ContactsService {
public:
    static QList<Contact> loadContacts();
    static void addContact(const QString& name, const QString& address);
    static void updateContact(const QString& id, const QString& name, const QString& address);
    static void deleteContact(const QString& id);

    // The text written for a list: a compact JSON array of toJson() objects.
    static QByteArray serialize(const QList<Contact>& contacts);

private:
    static void saveContacts(const QList<Contact>& contacts);
};
