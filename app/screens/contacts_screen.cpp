/*
 * Shows a searchable list of contact cards in one of two modes fixed at construction: picking,
 * where a click hands the card's address to the navigator, or managing, where each card has copy,
 * edit and delete buttons. Data flows one way: load() fills m_all from ContactsService, filter()
 * derives m_shown from it and the search text, and render() rebuilds the cards from m_shown. The
 * edit and delete coroutines write through the service and then call load(), so the cards follow
 * the stored list. Both keep a guarded pointer to the screen, which may be gone when their dialog
 * closes.
 */
#include "app/screens/contacts_screen.h"

#include "app/platform/settings_store.h"

#include "app/screens/screen_lifetime.h"
#include "app/ui/card.h"
#include "app/ui/clickable_row.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/elided_label.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor& kDeleteRed = ui::colors::danger;

// The first character of the name in upper case; a name that begins with a surrogate pair keeps
// the whole pair.
QString avatarLetter(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("?");
    // QString counts UTF-16 units: "anna" takes 1 and gives "A", while a name that opens with an
    // emoji stored as a pair takes 2, because half a pair cannot be drawn. A lone high surrogate
    // that is the whole name stays at 1.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QLabel* avatar(const QString& name, QWidget* parent) {
    auto* letter = new QLabel(avatarLetter(name), parent);
    letter->setObjectName(QStringLiteral("avatar"));
    letter->setFixedSize(42, 42);
    letter->setAlignment(Qt::AlignCenter);
    letter->setFont(ui::textFont(ui::type::title, QFont::Bold));
    return letter;
}

} // namespace

ContactsScreen::ContactsScreen(bool pickMode, QWidget* parent)
    : QWidget(parent)
    , m_pickMode(pickMode) {
    setObjectName(QStringLiteral("screen"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        new ui::TitleBar(m_pickMode ? QStringLiteral("Выберите контакт") : QStringLiteral("Контакты"), this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->setSpacing(12);
    m_search = new ui::TextField(QString(), this);
    const QString hint = QStringLiteral("Поиск по имени или адресу");
    m_search->setHint(hint);
    m_search->edit()->setAccessibleName(hint);
    m_search->edit()->addAction(ui::Icons::icon(ui::Icon::Search, ui::colors::textMuted, 20),
                                QLineEdit::LeadingPosition);
    // The signal's text argument is dropped: filter() reads the field itself, so load() can call
    // it too.
    connect(m_search->edit(), &QLineEdit::textChanged, this, &ContactsScreen::filter);
    body->addWidget(m_search);

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the cards' buttons, and the list follows
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 88); // room for the floating add button
    m_listLayout->setSpacing(10);
    // The stretch pushes the cards to the top and has to stay the last item: render() inserts in
    // front of it and leaves it in place when it clears the list.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    body->addWidget(m_scroll, 1);

    // Shares the stretch factor of the scroll area. render() shows one of the two at a time, so
    // the visible one gets the whole height.
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(ui::textFont(ui::type::lead));
    ui::setRole(m_empty, ui::TextRole::Muted);
    body->addWidget(m_empty, 1);
    layout->addLayout(body, 1);

    // In pick mode m_add stays null, which is why resizeEvent() and render() test it. The button
    // belongs to no layout: it floats above the list and resizeEvent() places it.
    if (!m_pickMode) {
        m_add = ui::iconButton(ui::Icon::PersonAdd, QStringLiteral("Добавить контакт"), ui::colors::onAccent,
                               this, 26);
        m_add->setFixedSize(56, 56);
        ui::setRole(m_add, QStringLiteral("floatingAction"));
        connect(m_add, &QToolButton::clicked, this, [this] { ui::detach(showEditDialog()); });
        m_add->raise();
    }
    // Has to come last: it runs filter() and render(), which use the search field, the list layout
    // and the empty text without a null check.
    load();
}

ContactsScreen::~ContactsScreen() = default;

void ContactsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 20 pixels from the right and bottom edges. In a screen 400 wide the 56
    // pixel button starts at x = 400 - 56 - 20 = 324.
    if (m_add)
        m_add->move(width() - m_add->width() - 20, height() - m_add->height() - 20);
}

void ContactsScreen::load() {
    try {
        m_all = ContactsService::loadContacts();
    } catch (const ContactsError&) {
        // An unreadable list shows as an empty book; it stays stored as it is.
        m_all.clear();
    }
    // Going through filter() keeps the typed search in force when the list is read again after an
    // edit or a deletion.
    filter();
}

void ContactsScreen::filter() {
    // Both sides are lowered, so case does not matter, and the match may be anywhere: "AN" finds
    // "Anna" as well as "Ivan".
    const QString query = m_search->text().toLower();
    if (query.isEmpty()) {
        m_shown = m_all;
    } else {
        m_shown.clear();
        // as_const keeps the loop from detaching m_all, which would copy the list if its data is
        // shared.
        for (const Contact& contact : std::as_const(m_all)) {
            if (contact.name.toLower().contains(query) || contact.address.toLower().contains(query))
                m_shown.append(contact);
        }
    }
    render();
}

void ContactsScreen::render() {
    // Stops at one item, the stretch at the end. takeAt() gives up ownership of the layout item,
    // so it is deleted here; the widget it refers to is a separate object and is dealt with on its
    // own.
    while (m_listLayout->count() > 1) {
        QLayoutItem* item = m_listLayout->takeAt(0);
        if (QWidget* card = item->widget()) {
            // Hidden at once so that the old card does not show among the new ones. Its deletion
            // waits for the event loop, because a signal handler of the card or of one of its
            // buttons may still be running.
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        m_listLayout->insertWidget(int(i), buildCard(m_shown.at(i), m_list));

    const bool empty = m_shown.isEmpty();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    // Tells an empty book from a search without a match: m_all decides, since m_shown is empty in
    // both cases.
    m_empty->setText(m_all.isEmpty() ? QStringLiteral("Нет контактов.\nНажмите + чтобы добавить.")
                                     : QStringLiteral("Ничего не найдено."));
    if (m_add)
        m_add->raise();
}

QWidget* ContactsScreen::buildCard(const Contact& contact, QWidget* parent) {
    QWidget* card;
    if (m_pickMode) {
        // A contact without a name is presented to the row by its address.
        auto* row = new ui::ClickableRow(contact.name.isEmpty() ? contact.address : contact.name,
                                         ui::colors::surface, 14, parent, ui::colors::border);
        // Copied for the lambda: contact refers to an element of m_shown, which the next filter()
        // may replace while the card still exists.
        const QString address = contact.address;
        connect(row, &QAbstractButton::clicked, this, [this, address] {
            if (ui::Navigator* nav = ui::Navigator::of(this))
                nav->pop(address);
        });
        card = row;
    } else {
        card = new ui::Card(parent, ui::colors::surface, ui::colors::border, 1, 14);
    }
    card->setProperty("contactId", contact.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(avatar(contact.name, card));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ui::ElidedLabel(contact.name, card);
    name->setObjectName(QStringLiteral("contactName"));
    name->setFont(ui::textFont(ui::type::lead, QFont::DemiBold));
    ui::setRole(name, ui::TextRole::Body);
    auto* address = new ui::ElidedLabel(contact.address, card);
    address->setObjectName(QStringLiteral("contactAddress"));
    address->setFont(ui::monoFont(ui::type::caption));
    ui::setRole(address, ui::TextRole::Muted);
    texts->addWidget(name);
    texts->addWidget(address);
    row->addLayout(texts, 1);

    if (m_pickMode) {
        row->addWidget(ui::iconLabel(ui::Icon::ChevronRight, ui::colors::accent, 22, card));
        // The cast holds because pick mode made the card a ClickableRow above. The call comes
        // after the last child is added, so that no label is left out.
        static_cast<ui::ClickableRow*>(card)->makeChildrenTransparent();
        return card;
    }
    QToolButton* copy =
        ui::iconButton(ui::Icon::Copy, QStringLiteral("Копировать адрес"), ui::colors::textMuted, card, 20);
    QToolButton* edit =
        ui::iconButton(ui::Icon::Edit, QStringLiteral("Редактировать"), ui::colors::accent, card, 20);
    QToolButton* remove = ui::iconButton(ui::Icon::Delete, QStringLiteral("Удалить"), kDeleteRed, card, 20);
    connect(copy, &QToolButton::clicked, this, [this, a = contact.address] { copyAddress(a); });
    // The lambdas hold their own copy of the contact, so a click does not depend on m_shown, and
    // the coroutines take another copy that outlives the card.
    connect(edit, &QToolButton::clicked, this, [this, contact] { ui::detach(showEditDialog(contact)); });
    connect(remove, &QToolButton::clicked, this, [this, contact] { ui::detach(deleteContact(contact)); });
    row->addWidget(copy);
    row->addWidget(edit);
    row->addWidget(remove);
    return card;
}

void ContactsScreen::copyAddress(const QString& address) {
    QGuiApplication::clipboard()->setText(address);
    ui::showMessage(this, QStringLiteral("Адрес скопирован"), ui::colors::neutralBar, 1000);
}

// Adds a contact when none is given, otherwise edits the given one. The parameter is taken by
// value because it then lives in the coroutine's frame across the co_await, where a reference
// could dangle.
QCoro::Task<void> ContactsScreen::showEditDialog(std::optional<Contact> contact) {
    QPointer<ContactsScreen> self = this;
    auto* dialog =
        new ui::Dialog(this, contact ? QStringLiteral("Редактировать") : QStringLiteral("Новый контакт"));
    auto* name = new ui::TextField(QStringLiteral("Имя контакта"), dialog->panel());
    auto* address = new ui::TextField(QStringLiteral("Адрес VRNT"), dialog->panel());
    if (contact) {
        name->setText(contact->name);
        address->setText(contact->address);
    }
    dialog->body()->addWidget(name);
    dialog->body()->addWidget(address);
    dialog->addAction(QStringLiteral("Отмена"), false, ui::colors::textMuted);
    // "Сохранить" checks the fields first and keeps the dialog open when they fail, so it does not
    // close the dialog by itself the way an ordinary action does.
    QPushButton* save = dialog->addAction(QStringLiteral("Сохранить"), true, ui::colors::accent);
    // Removes the links from this button to the dialog. It must run before the connect below,
    // which also names the dialog as receiver and would be cut as well.
    QObject::disconnect(save, &QPushButton::clicked, dialog, nullptr);
    // The id alone tells the handler what to do: present means update, absent means add.
    const std::optional<QString> id = contact ? std::optional<QString>(contact->id) : std::nullopt;
    // With the dialog as context the connection ends together with it, so the captured pointers to
    // the dialog and its fields are not used after that.
    connect(save, &QPushButton::clicked, dialog, [dialog, name, address, id] {
        const QString nameText = name->text();
        const QString addressText = address->text();
        QString nameError;
        QString addressError;
        // Both fields are checked before returning, so two mistakes are reported in one go. Spaces
        // around the text do not count: a name of blanks is missing, and " Tabc" passes the test
        // for a leading T.
        if (nameText.trimmed().isEmpty())
            nameError = QStringLiteral("Введите имя");
        if (addressText.trimmed().isEmpty())
            addressError = QStringLiteral("Введите адрес");
        else if (!addressText.trimmed().startsWith(QLatin1Char('T')))
            addressError = QStringLiteral("Адрес должен начинаться с T");
        name->setError(nameError);
        address->setError(addressError);
        if (!nameError.isEmpty() || !addressError.isEmpty())
            return;
        try {
            if (id)
                ContactsService::updateContact(*id, nameText, addressText);
            else
                ContactsService::addContact(nameText, addressText);
        } catch (const ContactsError&) {
            return; // the stored list is unreadable: nothing is written and the dialog stays
        } catch (const SettingsError& error) {
            // Not stored: the dialog stays with what was typed, so nothing is lost.
            ui::showError(dialog, QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
            return;
        }
        // Reached only after the service call returned without an exception, so a true result
        // means the contact was stored.
        dialog->done(true);
    });
    const QVariant saved = co_await dialog->exec();
    // The screen may have been closed or destroyed during the wait. No member may be used before
    // this test.
    if (!screenIsShown(self))
        co_return;
    // The type is tested too, because toBool() can also turn values of other types into true.
    // Anything but a real true leaves the list as it is.
    if (saved.typeId() == QMetaType::Bool && saved.toBool())
        load();
}

QCoro::Task<void> ContactsScreen::deleteContact(Contact contact) {
    QPointer<ContactsScreen> self = this;
    ui::ConfirmOptions options;
    options.title = QStringLiteral("Удалить контакт?");
    options.text = QStringLiteral("«") + contact.name + QStringLiteral("» будет удалён.");
    options.cancelText = QStringLiteral("Нет");
    options.confirmText = QStringLiteral("Удалить");
    options.confirmColor = kDeleteRed;
    const bool confirmed = co_await ui::confirm(this, options);
    // The guarded pointer is tested before anything else of the screen is used. From here on
    // nothing suspends, so this stays valid to the end.
    if (!screenIsShown(self) || !confirmed)
        co_return;
    try {
        // Goes by the id, not by the name shown in the question.
        ContactsService::deleteContact(contact.id);
    } catch (const ContactsError&) {
        // Unreadable list: left as it is.
    } catch (const SettingsError& error) {
        ui::showError(this, QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
    }
    // Runs after a failure as well, so the cards show what is stored and not what was attempted.
    load();
}
