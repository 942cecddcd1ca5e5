/*
 * Collects a recipient and an amount, has the user confirm them and asks the API for the transfer.
 * A stack holds the form and the scanner page; handlers change the state members and call
 * render(), which shows the errors, the busy button and the right page, and creates or drops the
 * scanner. The recipient can be typed, picked from the contacts or scanned, and send() checks it
 * whichever way it came. Sending and picking are coroutines that may overlap, so a close that
 * falls due under another screen is remembered and done later.
 */
#include "app/screens/send_screen.h"

#include "app/screens/contacts_screen.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/send_screen/scanner_view.h"
#include "app/services/amount.h"
#include "app/services/api_service.h"
#include "app/services/wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/card.h"
#include "app/ui/confirm_row.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/operation_scope.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* squareButton(ui::Icon icon, const QString& tooltip, QWidget* parent) {
    QToolButton* button = ui::iconButton(icon, tooltip, ui::colors::accent, parent, 24);
    button->setFixedSize(48, 48);
    ui::setRole(button, QStringLiteral("squareAction"));
    return button;
}

} // namespace

SendScreen::SendScreen(const QString& address, double balance, QWidget* parent)
    : QWidget(parent)
    , m_sender(address)
    , m_balance(balance) {
    setObjectName(QStringLiteral("screen"));
    // A QWidget subclass doesn't paint a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ui::TitleBar(QStringLiteral("Отправить VRNT"), this));
    // buildForm() uses the stack as parent, so it must exist first. The order of the two addWidget
    // calls fixes the page numbers render() relies on: form 0, scanner 1.
    m_body = new QStackedWidget(this);
    m_body->addWidget(buildForm());
    // Stays empty until scanning starts; only then does render() put a ScannerView in its layout.
    m_scannerPage = new QWidget(m_body);
    auto* scannerLayout = new QVBoxLayout(m_scannerPage);
    scannerLayout->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_scannerPage);
    layout->addWidget(m_body, 1);
    render();
}

SendScreen::~SendScreen() = default;

QWidget* SendScreen::buildForm() {
    auto* form = new QWidget(m_body);
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(16, 8, 16, 16);
    outer->setSpacing(12);

    auto* scroll = new QScrollArea(form);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields and buttons, and the form follows
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* card = new ui::Card(content);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 14, 16, 14);
    auto* available = new QLabel(QStringLiteral("Доступно"), card);
    available->setFont(ui::textFont(ui::type::base));
    ui::setRole(available, ui::TextRole::Muted);
    auto* amount = new QLabel(WalletService::formatBalance(m_balance) + QStringLiteral(" VRNT"), card);
    amount->setObjectName(QStringLiteral("availableBalance"));
    amount->setFont(ui::textFont(ui::type::heading, QFont::DemiBold));
    ui::setRole(amount, ui::TextRole::Amount);
    cardRow->addWidget(available);
    cardRow->addStretch(1);
    cardRow->addWidget(amount);
    column->addWidget(card);

    // The two square buttons sit beside the line edit, below the field's label.
    auto* recipientRow = new QHBoxLayout;
    recipientRow->setSpacing(8);
    m_recipient = new ui::TextField(QStringLiteral("Адрес получателя"), content);
    recipientRow->addWidget(m_recipient, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    // An empty strip that has to match the height of the field's label and the gap under it, so
    // the buttons start level with the line edit. A note font 16 pixels high gives 16 + 6 = 22.
    buttons->addSpacing(QFontMetrics(ui::textFont(ui::type::note)).height() + 6);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    QToolButton* contacts = squareButton(ui::Icon::Contacts, QStringLiteral("Выбрать из контактов"), content);
    QToolButton* scan = squareButton(ui::Icon::QrCodeScanner, QStringLiteral("Сканировать QR-код"), content);
    pair->addWidget(contacts);
    pair->addWidget(scan);
    buttons->addLayout(pair);
    // Takes up extra height, so the pair keeps its place when the recipient field grows.
    buttons->addStretch(1);
    recipientRow->addLayout(buttons);
    column->addLayout(recipientRow);

    m_amount = new ui::TextField(QStringLiteral("Сумма VRNT"), content);
    m_amount->setSuffixText(QStringLiteral("VRNT"));
    m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(m_amount);

    auto* hint = new QLabel(QStringLiteral("+ 1 VRNT газ за перевод"), content);
    hint->setFont(ui::textFont(ui::type::note));
    ui::setRole(hint, ui::TextRole::Muted);
    column->addWidget(hint);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Sits in the outer layout and not in the scrolled content, so it stays in view however far
    // the form is scrolled.
    m_sendButton = new ui::PrimaryButton(QStringLiteral("Отправить"), form);
    outer->addWidget(m_sendButton);

    // An edit removes only the error of its own field; the message at the other field still
    // applies.
    connect(m_recipient, &ui::TextField::textEdited, this, [this] {
        m_addressError.reset();
        render();
    });
    connect(m_amount, &ui::TextField::textEdited, this, [this] {
        m_amountError.reset();
        render();
    });
    connect(contacts, &QToolButton::clicked, this, [this] { ui::detach(pickContact()); });
    connect(scan, &QToolButton::clicked, this, [this] { setScanning(true); });
    connect(m_sendButton, &QPushButton::clicked, this, [this] { ui::detach(send()); });
    return form;
}

// Called from render() alone, when scanning is on and no scanner exists. Both signals lead back to
// render(), which also does the removal.
QWidget* SendScreen::buildScanner() {
    m_scanner = new sending::ScannerView(m_scannerPage);
    connect(m_scanner, &sending::ScannerView::closeRequested, this, [this] { setScanning(false); });
    connect(m_scanner, &sending::ScannerView::detected, this, &SendScreen::onScanned);
    return m_scanner;
}

// Repeated calls do no harm: the scanner is created or dropped only when m_scanning and m_scanner
// disagree.
void SendScreen::render() {
    m_recipient->setError(m_addressError.value_or(QString()));
    m_amount->setError(m_amountError.value_or(QString()));
    m_sendButton->setBusy(m_sending);
    if (m_scanning && !m_scanner)
        m_scannerPage->layout()->addWidget(buildScanner());
    if (!m_scanning && m_scanner) {
        // Leaving the scanner releases the camera.
        m_scanner->hide();
        // render() may be running inside a signal of this very scanner (closeRequested or
        // detected), so deleting it at once would destroy the sender in the middle of its emit.
        // Clearing the pointer lets the next scan build a new one.
        m_scanner->deleteLater();
        m_scanner = nullptr;
    }
    m_body->setCurrentIndex(m_scanning ? 1 : 0);
}

void SendScreen::setScanning(bool scanning) {
    m_scanning = scanning;
    render();
}

// Takes the scanned text as it is, in place of what the field held; send() trims and validates it
// later. The error is reset by hand, so this doesn't depend on setText() raising textEdited.
void SendScreen::onScanned(const QString& text) {
    m_recipient->setText(text);
    m_scanning = false;
    m_addressError.reset();
    render();
}

QCoro::Task<void> SendScreen::pickContact() {
    const std::optional<QVariant> picked =
        co_await ui::Navigator::openOver(this, new ContactsScreen(/*pickMode=*/true));
    // An empty result ends the coroutine before any member is used. A value that isn't a QString
    // gets past this point but leaves the recipient unchanged.
    if (!picked)
        co_return;
    // If a transfer succeeded while the address book was on top, closeScreen() could only set this
    // flag. Now that the address book has answered, the close is made up for and the picked
    // contact is dropped.
    if (m_closeWhenOnTop) {
        closeScreen();
        co_return;
    }
    if (picked->typeId() == QMetaType::QString) {
        m_recipient->setText(picked->toString());
        m_addressError.reset();
        render();
    }
}

QCoro::Task<void> SendScreen::send() {
    ui::OperationScope operation(this, m_operationRunning);
    if (!operation)
        co_return;
    QPointer<SendScreen> self = this;
    // What the summary shows is what is sent: the fields are read here once and never again.
    const QString recipient = m_recipient->text().trimmed();
    const QString typedAmount = m_amount->text().trimmed();
    // Both fields are checked before returning, so two mistakes show up together. The assignments
    // also wipe the errors of an earlier attempt.
    m_addressError = WalletService::validateAddress(recipient);
    m_amountError = WalletService::validateAmount(typedAmount, m_balance);
    render();
    if (m_addressError || m_amountError)
        co_return;
    const std::optional<double> amount = parseAmount(typedAmount);
    if (!amount)
        co_return; // validateAmount already refused it
    const bool confirmed = co_await confirm(recipient, *amount);
    if (!screenIsShown(self) || !confirmed)
        co_return;

    m_sending = true;
    render();
    const TransferResult result = co_await ApiService::transfer(m_sender, recipient, *amount);
    if (!screenIsShown(self))
        co_return;
    m_sending = false;
    render();
    if (result.success) {
        ui::showSuccess(this, QStringLiteral("✅ Перевод выполнен!"), 3000);
        closeScreen();
    } else {
        // The form stays open with both texts untouched, so the user can correct them or send
        // again.
        ui::showError(this, QStringLiteral("❌ Ошибка: ") + result.error, 3000);
    }
}

// recipient refers to a string in send()'s frame, so this task has to be awaited there and not
// detached.
QCoro::Task<bool> SendScreen::confirm(const QString& recipient, double amount) {
    ui::ConfirmationSummary summary(this, QStringLiteral("Подтвердите перевод"));
    summary.addRow(QStringLiteral("Кому"), WalletService::shortAddress(recipient));
    summary.addRow(QStringLiteral("Сумма"), amountText(amount) + QStringLiteral(" VRNT"));
    summary.addRow(QStringLiteral("Газ"), QStringLiteral("1 VRNT"));
    summary.addDivider();
    // An amount of 25 shows a total of 26. The extra 1 is for display: transfer() is given the
    // amount without it. The fee is also written out in the row above and in the form's hint, so
    // the three must change together.
    summary.addRow(QStringLiteral("Итого"), amountText(amount + 1) + QStringLiteral(" VRNT"), true);
    co_return co_await summary.ask(QStringLiteral("Отправить"));
}

// Reached from send() after a successful transfer and from pickContact() for a postponed close.
// Without a navigator nothing happens and the screen stays open.
void SendScreen::closeScreen() {
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        return;
    // pop() closes whatever is on top; close this screen only, once it is on top again.
    if (nav->current() == this)
        nav->pop();
    else
        m_closeWhenOnTop = true;
}
