/*
 * Takes a VRNT amount and a TRON address, checks both, asks for confirmation and sends one
 * redemption request. Handlers change the state members (preview text, own-address choice, saved
 * address, busy flag) and then call render(), which copies them to the labels, the link and the
 * button; the two inputs live in their line edits and are read when a sale starts. The longer work
 * runs in coroutines, which have to check after a co_await that the screen is still there before
 * they touch it. A successful sale closes the screen with the answer true.
 */
#include "app/screens/sell_screen.h"

#include "app/crypto/tron_address.h"
#include "app/screens/exchange/exchange_parts.h"
#include "app/screens/screen_lifetime.h"
#include "app/services/amount.h"
#include "app/services/api_service.h"
#include "app/services/tron_wallet_service.h"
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

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace {

constexpr double kMinimumVrnt = 100.0;
// Derived, so it moves with the rate: at 10 VRNT per USDT, 100 / 10 gives 10 USDT. sell() divides
// the entered amount by the same rate, so exactly 100 VRNT compares equal to the minimum and is
// accepted.
constexpr double kMinimumUsdt = kMinimumVrnt / exchange::kVrntPerUsdt;
constexpr int kErrorMs = 3000;
constexpr int kSuccessMs = 5000;
constexpr qsizetype kTxIdShown = 12;

// On success the first characters of the transaction ID and "...", or the ID as given when short,
// or "—" when there is none.
QString txIdShown(const QString& txId) {
    if (txId.size() >= kTxIdShown)
        return txId.left(kTxIdShown) + QStringLiteral("...");
    return txId.isEmpty() ? QStringLiteral("—") : txId;
}

} // namespace

// Builds the column from top to bottom and leaves the texts that depend on state to render() at
// the end. render() uses the preview label, the address link and the button without null checks,
// so all three must exist before anything can call it.
SellScreen::SellScreen(const QString& address, double balance, QWidget* parent)
    : QWidget(parent)
    , m_address(address)
    , m_balance(balance) {
    setObjectName(QStringLiteral("screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ui::TitleBar(QStringLiteral("Продать VRNT"), this));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    auto* available = new ui::Card(content);
    auto* availableLayout = new QVBoxLayout(available);
    availableLayout->setContentsMargins(18, 14, 18, 14);
    availableLayout->setSpacing(4);
    availableLayout->addWidget(
        ui::label(QStringLiteral("Доступно"), ui::TextRole::Muted, ui::textFont(ui::type::note), available));
    auto* amount = new QLabel(WalletService::formatBalance(balance) + QStringLiteral(" VRNT"), available);
    amount->setFont(ui::textFont(ui::type::amountLarge, QFont::Bold));
    ui::setRole(amount, ui::TextRole::Amount);
    availableLayout->addWidget(amount);
    column->addWidget(available);

    auto* rateRow = new QHBoxLayout;
    rateRow->setSpacing(8);
    rateRow->addStretch(1);
    rateRow->addWidget(ui::iconLabel(ui::Icon::CurrencyExchange, ui::colors::accent, 18, content));
    auto* rate = new QLabel(exchange::rateText(), content);
    rate->setFont(ui::textFont(ui::type::base));
    ui::setRole(rate, ui::TextRole::Soft);
    rateRow->addWidget(rate);
    rateRow->addStretch(1);
    column->addLayout(rateRow);

    m_amountField = new ui::TextField(QStringLiteral("Сумма VRNT"), content);
    m_amountField->setHint(QStringLiteral("Минимум ") + QString::number(kMinimumVrnt, 'f', 0) +
                           QStringLiteral(" VRNT"));
    m_amountField->setSuffixText(QStringLiteral("VRNT"));
    // Only a hint to on-screen keyboards, not a filter: other text can still be typed or pasted,
    // and parseAmount() decides what counts as a number.
    m_amountField->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textChanged also fires for changes made by code, so clearing the field after a sale brings
    // the preview back to 0.00. The handler ends in render(), so the amount text must not be set
    // before the widgets further down exist.
    connect(m_amountField->edit(), &QLineEdit::textChanged, this, &SellScreen::updatePreview);
    column->addWidget(m_amountField);

    m_previewLabel = new QLabel(content);
    m_previewLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_previewLabel->setFont(ui::textFont(ui::type::lead, QFont::DemiBold));
    ui::setRole(m_previewLabel, ui::TextRole::Amount);
    column->addWidget(m_previewLabel);

    const QString tronLabel = QStringLiteral("TRON-адрес получателя");
    auto* tronCaptionRow = new QHBoxLayout;
    tronCaptionRow->addWidget(
        ui::label(tronLabel, ui::TextRole::Muted, ui::textFont(ui::type::note), content));
    tronCaptionRow->addStretch(1);
    // Created without text: render() gives it its caption and shows it only once a saved address
    // has been loaded.
    m_addressLink = ui::textButton(QString(), content);
    connect(m_addressLink, &QPushButton::clicked, this, &SellScreen::toggleOwnAddress);
    tronCaptionRow->addWidget(m_addressLink);
    column->addLayout(tronCaptionRow);

    // The field's own label is empty because the caption stands in the row above, next to the
    // link. The accessible name is therefore set by hand, so that screen readers can still
    // announce the field.
    m_tronField = new ui::TextField(QString(), content);
    m_tronField->edit()->setAccessibleName(tronLabel);
    m_tronField->setHint(QStringLiteral("T..."));
    m_tronField->edit()->setFont(ui::monoFont(ui::type::small));
    // The application's style sheet sets the size of every field, which outweighs setFont.
    m_tronField->edit()->setStyleSheet(QStringLiteral("QLineEdit { font-family: '%1'; font-size: %2px; }")
                                           .arg(ui::monoFont(ui::type::small).family())
                                           .arg(ui::type::small));
    QToolButton* paste =
        ui::iconButton(ui::Icon::Paste, QStringLiteral("Вставить"), ui::colors::accent, content, 20);
    connect(paste, &QToolButton::clicked, this, &SellScreen::pasteAddress);
    m_tronField->addSuffixWidget(paste);
    // Typing, pasting and the address link all change the text, so each of them removes the
    // checksum error that sell() may have set.
    connect(m_tronField->edit(), &QLineEdit::textChanged, this, [this] { m_tronField->setError({}); });
    column->addWidget(m_tronField);

    auto* warning = new ui::Card(content, ui::colors::warningSurface, ui::colors::warningBorder, 1, 12);
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(14, 12, 14, 12);
    warningRow->setSpacing(10);
    warningRow->addWidget(ui::iconLabel(ui::Icon::Warning, ui::colors::warning, 20, warning), 0,
                          Qt::AlignTop);
    auto* warningText = new QLabel(
        QStringLiteral("Убедитесь что TRON-адрес верный — транзакцию невозможно отменить."), warning);
    warningText->setWordWrap(true);
    warningText->setFont(ui::textFont(ui::type::note));
    ui::setRole(warningText, ui::TextRole::Warning);
    warningRow->addWidget(warningText, 1);
    column->addWidget(warning);
    column->addStretch(1);

    m_sellButton = new ui::PrimaryButton(QStringLiteral("Продать VRNT"), content);
    // A click handler can't await a coroutine, so the task is detached. sell() itself turns away a
    // second click while an earlier run is still going.
    connect(m_sellButton, &QPushButton::clicked, this, [this] { ui::detach(sell()); });
    column->addWidget(m_sellButton);

    layout->addWidget(exchange::scrollBody(this, content), 1);
    render();
    // Comes last because a QCoro task starts running as soon as it is called, and this one writes
    // to the TRON field and calls render().
    ui::detach(loadSavedTronAddress());
}

// Writes only to the labels, the link and the button, not to the two input fields. That lets
// updatePreview() call it from a textChanged handler without setting off another change.
void SellScreen::render() {
    m_previewLabel->setText(QStringLiteral("Получите: ") + m_preview + QStringLiteral(" USDT"));
    m_addressLink->setVisible(m_savedTronAddress.has_value());
    const QString link =
        m_useMyAddress ? QStringLiteral("Ввести другой") : QStringLiteral("Использовать мой");
    m_addressLink->setText(link);
    m_addressLink->setAccessibleName(link);
    m_sellButton->setBusy(m_busy);
}

// Looks up the wallet's own TRON address and, if there is one, puts it in the field and makes the
// link available. With no address, or when the lookup throws, the field is left alone and the link
// stays hidden.
QCoro::Task<void> SellScreen::loadSavedTronAddress() {
    // A QPointer becomes null when the screen is destroyed, which can happen during the co_await;
    // a plain this pointer would give no sign of it. No member may be used after the wait until
    // this has been tested.
    QPointer<SellScreen> self = this;
    std::optional<QString> saved;
    try {
        saved = co_await TronWalletService::getAddress();
    } catch (const std::exception&) {
        saved.reset(); // an unreadable store: the user types an address
    }
    if (!saved || !screenIsShown(self))
        co_return;
    m_savedTronAddress = saved;
    m_useMyAddress = true;
    showTronAddress(*saved);
    render();
}

// The flag only selects the link's caption and what the next click does. Editing or pasting
// doesn't change it and sell() doesn't read it: the address in the field is the one that counts.
// Switching to the own address overwrites what was typed, switching back empties the field.
void SellScreen::toggleOwnAddress() {
    m_useMyAddress = !m_useMyAddress;
    if (m_useMyAddress)
        showTronAddress(m_savedTronAddress.value_or(QString()));
    else
        m_tronField->edit()->clear();
    render();
}

// Replaces the whole field instead of inserting at the cursor. An empty clipboard, or one without
// text, leaves the field as it is. The address isn't checked until sell().
void SellScreen::pasteAddress() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    showTronAddress(text.trimmed());
}

void SellScreen::showTronAddress(const QString& address) {
    m_tronField->setText(address);
    m_tronField->edit()->setCursorPosition(0); // an address is checked from its beginning
}

// Text that parseAmount() rejects counts as 0 and shows 0.00; 125 VRNT at 10 per USDT shows 12.50.
// Neither the minimum nor the balance is applied here, and the rounded text is for display only:
// sell() works the sum out again from the field.
void SellScreen::updatePreview() {
    const double amount = parseAmount(m_amountField->text()).value_or(0.0);
    m_preview = QString::number(amount / exchange::kVrntPerUsdt, 'f', 2);
    render();
}

void SellScreen::showError(const QString& text) {
    ui::showError(this, text, kErrorMs);
}

// tronAddress refers to a string in the caller's frame, so the caller must await this task, as
// sell() does, and not detach it. The summary lives in this coroutine's own frame and so lasts for
// as long as the question is open.
QCoro::Task<bool> SellScreen::confirmSale(double amount, double usdt, const QString& tronAddress) {
    ui::ConfirmationSummary summary(this, QStringLiteral("Подтвердите продажу"));
    summary.addRow(QStringLiteral("Продаёте"),
                   WalletService::formatBalance(amount) + QStringLiteral(" VRNT"));
    summary.addRow(QStringLiteral("Получите"), amountText(usdt) + QStringLiteral(" USDT"), true);
    summary.addRow(QStringLiteral("На адрес"), WalletService::shortAddress(tronAddress));
    summary.body()->addSpacing(6);
    summary.body()->addWidget(exchange::irreversibleNote());
    co_return co_await summary.ask(QStringLiteral("Продать"));
}

// Each check that fails shows one message and ends the run, so a request goes out only with an
// amount within the limits, an address that passed isTronAddress() and a confirmed summary.
QCoro::Task<void> SellScreen::sell() {
    // A click that comes while another run is going ends here, before anything is read. The guard
    // spans the summary as well as the request, whereas m_busy covers the request alone.
    ui::OperationScope operation(this, m_operationRunning);
    if (!operation)
        co_return;
    // What the summary shows is what is sent: amount and TRON address are taken here once.
    const std::optional<double> parsed = parseAmount(m_amountField->text());
    if (!parsed || *parsed <= 0) {
        showError(QStringLiteral("Введите корректную сумму VRNT"));
        co_return;
    }
    const double amount = *parsed;
    const double usdt = amount / exchange::kVrntPerUsdt;
    if (usdt < kMinimumUsdt) {
        showError(QStringLiteral("Минимальная сумма продажи — ") + QString::number(kMinimumVrnt, 'f', 0) +
                  QStringLiteral(" VRNT (") + QString::number(kMinimumUsdt, 'f', 0) +
                  QStringLiteral(" USDT)"));
        co_return;
    }
    // The balance is the one handed to the constructor. An amount equal to it passes, as no fee is
    // added here, so the whole balance can be offered.
    if (amount > m_balance) {
        showError(QStringLiteral("Недостаточно VRNT. Доступно: ") + WalletService::formatBalance(m_balance));
        co_return;
    }
    const QString tronAddress = m_tronField->text().trimmed();
    if (tronAddress.isEmpty()) {
        showError(QStringLiteral("Введите TRON-адрес для получения USDT"));
        co_return;
    }
    // Tested before isTronAddress() so that a wrong first letter or a missing character gets a
    // message about the shape. What fails the next check has the right shape and is reported as a
    // checksum error.
    if (!tronAddress.startsWith(QLatin1Char('T')) || tronAddress.size() != 34) {
        showError(QStringLiteral("Некорректный TRON-адрес (должен начинаться с T и содержать 34 символа)"));
        co_return;
    }
    if (!crypto::isTronAddress(tronAddress)) {
        m_tronField->setError(QStringLiteral("Неверный TRON-адрес: ошибка в контрольной сумме"));
        co_return;
    }

    QPointer<SellScreen> self = this;
    const bool confirmed = co_await confirmSale(amount, usdt, tronAddress);
    if (!screenIsShown(self) || !confirmed)
        co_return;

    // Set only after the confirmation, so the button shows as busy during the request and not
    // while the user is still deciding.
    m_busy = true;
    render();
    const RedeemAnswer answer = co_await ApiService::redeemVrnt(m_address, tronAddress, amount);
    if (!screenIsShown(self))
        co_return;
    // Reset before the answer is looked at, so none of the outcomes below leaves the button busy.
    m_busy = false;
    render();
    // A failure whose error is of the wrong kind is a broken answer, reported like a lost connection.
    if (!answer.readable) {
        showError(QStringLiteral("Ошибка подключения к серверу"));
        co_return;
    }
    if (!answer.success) {
        showError(answer.error);
        co_return;
    }
    // Clearing also resets the preview, through updatePreview(). The message below isn't affected,
    // as usdt was worked out before the request.
    m_amountField->edit()->clear();
    ui::showSuccess(this,
                    QStringLiteral("✅ Продано! ") + amountText(usdt) +
                        QStringLiteral(" USDT отправлены на ваш TRON-адрес.\nTxID: ") +
                        txIdShown(answer.txId),
                    kSuccessMs);
    // The true tells the opener that a sale took place. Without a navigator the screen stays open,
    // with the amount cleared and the address still filled in.
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        navigator->pop(true);
}
