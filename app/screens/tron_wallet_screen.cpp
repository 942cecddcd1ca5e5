/*
 * Shows the user's TRON wallet, or offers to create one when none is stored. The constructor
 * builds three pages (create, loading, wallet) in a stack, and render() picks one and fills in the
 * balances and the address from the members. The coroutines init(), loadBalances() and
 * createWallet() change those members and then call render(). Creation runs in a fixed order:
 * confirm, generate, save, show the seed phrase, and only then switch to the wallet. openSend()
 * opens the transfer screen over this one and reloads the balances when the transfer may have
 * changed them. After a wait, the coroutines check that the screen is still shown before they
 * touch it.
 */
#include "app/screens/tron_wallet_screen.h"

#include "app/screens/screen_lifetime.h"
#include "app/screens/tron/seed_phrase_view.h"
#include "app/screens/tron/transfer_views.h"
#include "app/screens/tron_send_screen.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/card.h"
#include "app/ui/clickable_row.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/progress_circle.h"
#include "app/ui/qr_view.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/secret_clipboard.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

QLabel* centred(const QString& text, QWidget* parent, int px, ui::TextRole role,
                QFont::Weight weight = QFont::Normal) {
    QLabel* label = ui::label(text, role, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(ui::textFont(px, weight));
    return label;
}

QPushButton* sideButton(const QString& text, ui::Icon icon, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setIcon(ui::Icons::icon(icon, ui::colors::onAccent, 20));
    button->setObjectName(QStringLiteral("primary"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setFixedHeight(ui::kButtonHeight);
    return button;
}

} // namespace

// Order matters: render() uses the refresh button, the labels and the QR view, so it must come
// after the builders have made them. init() goes last because a QCoro task starts running at once
// and may call render() itself.
TronWalletScreen::TronWalletScreen(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new ui::TitleBar(QStringLiteral("TRON-кошелёк (USDT)"), this);
    // Kept in a member because render() hides the button while there is no wallet to refresh.
    m_refresh = title->addAction(ui::Icon::Refresh, QStringLiteral("Обновить"),
                                 [this] { ui::detach(loadBalances()); });
    layout->addWidget(title);

    m_body = new QStackedWidget(this);
    m_createView = buildCreateWalletView();
    m_loadingView = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addWidget(new ui::ProgressCircle(36, 3, ui::colors::accent, m_loadingView), 0,
                             Qt::AlignCenter);
    m_walletView = buildWalletView();
    m_body->addWidget(m_createView);
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_walletView);
    layout->addWidget(m_body, 1);
    render();
    ui::detach(init());
}

QWidget* TronWalletScreen::buildCreateWalletView() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(ui::iconLabel(ui::Icon::Wallet, ui::colors::accent, 72, view), 0, Qt::AlignHCenter);
    column->addWidget(
        centred(QStringLiteral("У вас нет TRON-кошелька"), view, 20, ui::TextRole::Body, QFont::DemiBold));
    column->addWidget(
        centred(QStringLiteral("Создайте кошелёк, чтобы принимать USDT (TRC-20)\nи покупать на них VRNT"),
                view, 14, ui::TextRole::Muted));
    column->addSpacing(16);
    auto* create = new ui::PrimaryButton(QStringLiteral("Создать TRON-кошелёк"), view);
    connect(create, &QPushButton::clicked, this, [this] { createWallet(); });
    column->addWidget(create);
    column->addStretch(1);
    return view;
}

QWidget* TronWalletScreen::buildWalletView() {
    m_scroll = new ui::RefreshScrollArea(this);
    connect(m_scroll, &ui::RefreshScrollArea::refreshRequested, this, [this] { ui::detach(loadBalances()); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(16);

    auto* balance = new ui::Card(content);
    auto* balanceLayout = new QVBoxLayout(balance);
    balanceLayout->setContentsMargins(20, 18, 20, 18);
    balanceLayout->setSpacing(6);
    balanceLayout->addWidget(
        centred(QStringLiteral("Баланс USDT (TRC-20)"), balance, 13, ui::TextRole::Muted));
    // This label and the TRX one below start empty; render() fills them, so the text format of a
    // balance is kept in one place.
    m_usdtLabel = centred(QString(), balance, 34, ui::TextRole::Amount, QFont::Bold);
    balanceLayout->addWidget(m_usdtLabel);
    m_trxLabel = centred(QString(), balance, 13, ui::TextRole::Muted);
    balanceLayout->addWidget(m_trxLabel);
    column->addWidget(balance);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* send = sideButton(QStringLiteral("Отправить"), ui::Icon::ArrowUpward, content);
    QPushButton* receive = sideButton(QStringLiteral("Получить"), ui::Icon::ArrowDownward, content);
    connect(send, &QPushButton::clicked, this, [this] { ui::detach(openSend()); });
    // Receiving needs no screen of its own: the QR code and the address are further down this
    // page, and the button scrolls to them.
    connect(receive, &QPushButton::clicked, this, &TronWalletScreen::scrollToEnd);
    buttons->addWidget(send);
    buttons->addWidget(receive);
    column->addLayout(buttons);

    auto* qrFrame = new QWidget(content);
    qrFrame->setObjectName(QStringLiteral("qrFrame"));
    // Lets Qt paint this plain QWidget with the background that the style sheet gives it.
    qrFrame->setAttribute(Qt::WA_StyledBackground);
    ui::setRole(qrFrame, QStringLiteral("compact"));
    auto* qrLayout = new QVBoxLayout(qrFrame);
    qrLayout->setContentsMargins(12, 12, 12, 12);
    // Starts without text; render() sets the address once it is known.
    m_qr = new ui::QrView(QString(), 200, qrFrame);
    qrLayout->addWidget(m_qr);
    column->addWidget(qrFrame, 0, Qt::AlignHCenter);

    column->addWidget(centred(QStringLiteral("Ваш TRON-адрес"), content, 13, ui::TextRole::Muted));
    auto* addressBox = new ui::ClickableRow(QStringLiteral("Копировать адрес"), ui::colors::surface, 12,
                                            content, ui::colors::border);
    connect(addressBox, &ui::ClickableRow::clicked, this, &TronWalletScreen::copyAddress);
    auto* addressRow = new QHBoxLayout(addressBox);
    addressRow->setContentsMargins(14, 12, 14, 12);
    m_addressLabel = new QLabel(addressBox);
    m_addressLabel->setFont(ui::monoFont(ui::type::small));
    ui::setRole(m_addressLabel, ui::TextRole::Body);
    m_addressLabel->setWordWrap(true);
    addressRow->addWidget(m_addressLabel, 1);
    addressRow->addWidget(ui::iconLabel(ui::Icon::Copy, ui::colors::accent, 20, addressBox));
    // Comes after the label and the icon have been added, so that the call finds them among the
    // row's children.
    addressBox->makeChildrenTransparent();
    column->addWidget(addressBox);

    auto* info = new ui::Card(content, ui::colors::surface, ui::colors::border, 1, 12);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(14, 12, 14, 12);
    infoRow->addWidget(ui::iconLabel(ui::Icon::Info, ui::colors::accent, 20, info), 0, Qt::AlignTop);
    auto* infoText =
        new QLabel(QStringLiteral("Пополните этот адрес USDT (TRC-20) с биржи или обменника, затем "
                                  "используйте раздел «Купить VRNT»."),
                   info);
    infoText->setWordWrap(true);
    infoText->setFont(ui::textFont(ui::type::note));
    ui::setRole(infoText, ui::TextRole::Note);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);
    column->addStretch(1);

    // The content was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(content);
    // Drives the scroll bar's value property. The end points are left to scrollToEnd(), since the
    // bar's range depends on the size of the page at that moment.
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(400);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    return m_scroll;
}

// Derives the view from the members alone, so a caller changes the members first and then calls
// this; calling it again changes nothing. A missing wallet outranks loading: the create page shows
// even when m_loading is set.
void TronWalletScreen::render() {
    m_refresh->setVisible(m_hasWallet);
    if (!m_hasWallet)
        m_body->setCurrentWidget(m_createView);
    else if (m_loading)
        m_body->setCurrentWidget(m_loadingView);
    else
        m_body->setCurrentWidget(m_walletView);
    // An absent balance becomes the dash, so a shown "0.00" stands for a figure that was read.
    // 12.5 is shown as "12.50".
    const auto shown = [](const std::optional<double>& balance) {
        return balance ? QString::number(*balance, 'f', 2) : tronTransfer::kUnknownBalance;
    };
    m_usdtLabel->setText(shown(m_usdt));
    m_usdtLabel->setAccessibleName(m_usdtLabel->text());
    m_trxLabel->setText(QStringLiteral("TRX (газ): ") + shown(m_trx));
    m_trxLabel->setAccessibleName(m_trxLabel->text());
    const QString address = m_address.value_or(QString());
    m_addressLabel->setText(address);
    // A reload calls render() at least twice with the same address; the comparison spares the QR
    // view a needless new text.
    if (m_qr->text() != address)
        m_qr->setText(address);
}

QCoro::Task<void> TronWalletScreen::init() {
    QPointer<TronWalletScreen> self = this;
    bool stored = false;
    std::optional<QString> address;
    try {
        stored = co_await TronWalletService::hasWallet();
        if (stored)
            address = co_await TronWalletService::getAddress();
    } catch (const std::exception&) {
        stored = false;
    }
    // One check covers both waits above, because nothing between them touches the screen.
    if (!screenIsShown(self))
        co_return;
    if (stored) {
        m_hasWallet = true;
        m_address = address;
        render();
        // loadBalances() sets and clears m_loading itself, while the other branch loads nothing
        // and has to clear the flag on its own.
        co_await loadBalances();
    } else {
        m_hasWallet = false;
        m_loading = false;
        render();
    }
}

// Reached from init(), the refresh button, the pull gesture, a new wallet and a finished transfer.
// Without an address it returns before changing anything. Otherwise the loading page replaces the
// wallet until both balances have been answered.
QCoro::Task<void> TronWalletScreen::loadBalances() {
    if (!m_address)
        co_return;
    QPointer<TronWalletScreen> self = this;
    // A copy in the coroutine's frame, so both requests ask about the same address whatever
    // happens to the member during the waits.
    const QString address = *m_address;
    m_loading = true;
    render();
    // The two reads run one after the other, and the members are written only after both, so the
    // two figures on the card change together.
    const tronAnswers::Balance usdt = co_await TronApiService::getUsdtBalance(address);
    if (!screenIsShown(self))
        co_return;
    const tronAnswers::Balance trx = co_await TronApiService::getTrxBalance(address);
    if (!screenIsShown(self))
        co_return;
    // A balance that could not be read is unknown, never 0: a 0 would invite a wrong decision.
    m_usdt = usdt.value;
    m_trx = trx.value;
    m_loading = false;
    render();
    // The wallet page is already back when the error appears. If only the TRX read failed, the
    // USDT figure is shown, TRX gets the dash and the message carries a single reason.
    QStringList reasons;
    if (!usdt.value)
        reasons.append(usdt.error);
    if (!trx.value)
        reasons.append(trx.error);
    if (!reasons.isEmpty())
        ui::showError(this, tronTransfer::unreadBalanceMessage(reasons));
}

// Nothing is generated until the user agrees, and the wallet page does not appear until the seed
// phrase dialog has been answered.
QCoro::Task<void> TronWalletScreen::createWallet() {
    QPointer<TronWalletScreen> self = this;
    ui::ConfirmOptions ask;
    ask.title = QStringLiteral("Создать TRON-кошелёк?");
    ask.text =
        QStringLiteral("Будет создан настоящий TRON-адрес для приёма USDT (TRC-20).\n\nСид-фразу нужно будет "
                       "сохранить — без неё доступ к кошельку не восстановить.");
    ask.confirmText = QStringLiteral("Создать");
    const bool yes = co_await ui::confirm(this, ask);
    if (!yes || !screenIsShown(self))
        co_return;

    TronWalletRecord record = TronWalletService::createWallet();
    // Saved before the phrase is shown, so that the words the user writes down belong to a wallet
    // that is really stored.
    try {
        co_await TronWalletService::saveWallet(record.mnemonic, record.address, record.privateKey);
    } catch (const std::exception& error) {
        // Nothing was stored: the phrase is not shown, since it would not be the wallet's.
        record.privateKey.fill(QLatin1Char('0'));
        record.mnemonic.fill(QLatin1Char(' '));
        if (screenIsShown(self))
            ui::showError(this, QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // The stored wallet no longer needs this copy of the key; from here on the phrase and the
    // address are enough.
    record.privateKey.fill(QLatin1Char('0'));
    if (!screenIsShown(self))
        co_return;
    // The dialog takes the phrase by reference, which holds because record lives in this frame
    // until the await ends.
    co_await showSeedPhraseDialog(record.mnemonic);
    record.mnemonic.fill(QLatin1Char(' '));
    if (!screenIsShown(self))
        co_return;
    // Set only now: an earlier render() with this flag would have put the wallet page behind the
    // open dialog.
    m_hasWallet = true;
    m_address = record.address;
    render();
    co_await loadBalances();
}

QCoro::Task<void> TronWalletScreen::showSeedPhraseDialog(const QString& phrase) {
    // Not dismissible, since the phrase is the one way to restore the wallet: the user goes on
    // through the «Я сохранил» action, while the copy button only copies.
    auto* dialog = new ui::Dialog(this, QStringLiteral("Сохраните сид-фразу"), /*dismissible=*/false);
    dialog->setTitleColor(ui::colors::accent);
    // Only the sign takes the colour emoji face; with it first for the whole text, its digits and
    // spaces would be drawn from the emoji font too.
    const QString warningText =
        QStringLiteral("Запишите эти 12 слов в надёжном месте.\nЭто единственный способ "
                       "восстановить доступ к USDT.");
    auto* warning = new QLabel(dialog->panel());
    warning->setTextFormat(Qt::RichText);
    // The text is escaped first and the line breaks are put in afterwards; the other way round,
    // the break tags would be escaped too and appear as text.
    warning->setText(QStringLiteral("<span style=\"font-family: 'Noto Color Emoji'\">⚠️</span> ") +
                     warningText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    // A screen reader gets the plain sentence instead of the markup.
    warning->setAccessibleName(QStringLiteral("⚠️ ") + warningText);
    warning->setWordWrap(true);
    warning->setFont(ui::textFont(ui::type::note));
    ui::setRole(warning, ui::TextRole::Warning);
    dialog->body()->addWidget(warning);
    // Splits at single spaces and makes one tag per piece, so the phrase must have exactly one
    // space between words; a double one would add an empty tag.
    dialog->body()->addWidget(new SeedPhraseView(phrase.split(QLatin1Char(' ')), dialog->panel()));
    QPushButton* copy = dialog->addButton(QStringLiteral("Копировать"), ui::colors::textMuted);
    // The lambda holds its own copy of the phrase because it runs later, on a click. With the
    // dialog as context object, the connection ends when the dialog is destroyed.
    connect(copy, &QPushButton::clicked, dialog, [dialog, phrase] {
        // Out of clipboard history and cloud sync, and off the clipboard again after a minute.
        ui::copySecret(phrase);
        ui::showMessage(dialog, QStringLiteral("Сид-фраза скопирована"));
    });
    dialog->addAction(QStringLiteral("Я сохранил"), true, ui::colors::accent);
    co_await dialog->exec();
}

QCoro::Task<void> TronWalletScreen::openSend() {
    // The send screen gets the USDT figure last read here, as both its display and its limit; an
    // unread one is passed on as unknown.
    auto* send = new TronSendScreen(m_address.value_or(QString()), m_usdt);
    // A transfer that failed on chain still burnt TRX, though the screen answers nothing on its way back.
    m_balancesStale = false;
    // The signal comes while the send screen is still open, so it is only noted here and the
    // reload waits for the return.
    connect(send, &TronSendScreen::balancesChanged, this, [this] { m_balancesStale = true; });
    const std::optional<QVariant> sent = co_await ui::Navigator::openOver(this, send);
    // A true answer means the transfer was confirmed or is still open. After a failure on chain
    // the user goes back without an answer, so the QVariant is invalid and the flag alone causes
    // the reload. A refused transfer sets neither, and the figures stay.
    if (sent && ((sent->isValid() && sent->toBool()) || m_balancesStale))
        co_await loadBalances();
}

void TronWalletScreen::copyAddress() {
    if (!m_address)
        return;
    // The address is meant to be given to others, so it goes to the ordinary clipboard, unlike the
    // seed phrase with its copySecret().
    QApplication::clipboard()->setText(*m_address);
    ui::showMessage(this, QStringLiteral("Адрес скопирован"), ui::colors::neutralBar, 4000);
}

// Stopping first lets a second click start afresh from where the bar now stands. The maximum is
// read at the click because it changes with the window's size; when the whole page fits, both ends
// are equal and nothing moves.
void TronWalletScreen::scrollToEnd() {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(bar->maximum());
    m_scrollAnimation->start();
}
