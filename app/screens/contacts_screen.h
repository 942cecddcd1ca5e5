#pragma once

#include "app/services/contacts_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace ui {
class TextField;
}

// The address book. Opened from the home screen it manages the contacts (add, edit, delete, copy);
// opened in pick mode from the send screen it closes with the address of the contact tapped.
class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ContactsScreen(bool pickMode, QWidget* parent = nullptr);
    ~ContactsScreen() override;

    bool pickMode() const { return m_pickMode; }
    const QList<Contact>& shownContacts() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void filter();
    void render();
    QWidget* buildCard(const Contact& contact, QWidget* parent);
    void copyAddress(const QString& address);
    QCoro::Task<void> showEditDialog(std::optional<Contact> contact = std::nullopt);
    QCoro::Task<void> deleteContact(Contact contact);

    const bool m_pickMode;
    QList<Contact> m_all;
    QList<Contact> m_shown;

    ui::TextField* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_empty = nullptr;
    QToolButton* m_add = nullptr;
};
