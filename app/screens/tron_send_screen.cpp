/*
 * Takes a recipient and an amount, checks them, and drives one transfer from the fee check to its
 * ending. send() is the single path: it validates both fields, awaits the fee, asks through
 * confirm(), reads the private key and hands it to tronTransfer::sendAndFollow. m_phase is the
 * state the view follows, changed through setPhase() so that the button and the waiting line match
 * it. The user may leave during any wait, so send() tests that the screen is still shown before it
 * goes on with its members. The result reaches the opener in two ways: pop(true), or the
 * balancesChanged signal for a transfer that failed on chain.
 */
#include "app/screens/tron_send_screen.h"

#include "app/crypto/tron_address.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/tron/transfer_steps.h"
#include "app/screens/tron/transfer_views.h"
#include "app/services/amount.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "app/services/wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/card.h"
#include "app/ui/confirm_row.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/operation_scope.h"
#include "app/ui/root_view.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <utility>

// The balance is a snapshot from the opener and is not read again here: the same figure is shown
// on the card and later limits the amount. An absent one shows a dash and sets no limit.
TronSendScreen::TronSendScreen(const QString& address, std::optional<double> balance, QWidget* parent)
    : QWidget(parent)
    , m_sender(address)
    , m_balance(balance) {
    setObjectName(QStringLiteral("screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ui::TitleBar(QStringLiteral("Отправить USDT"), this));

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(16);

    auto* available = new ui::Card(body);
    auto* availableLayout = new QVBoxLayout(available);
    availableLayout->setContentsMargins(18, 14, 18, 14);
    auto* caption = new QLabel(QStringLiteral("Доступно"), available);
    ui::setRole(caption, ui::TextRole::Muted);
    const QString shown = balance ? QString::number(*balance, 'f', 2) : tronTransfer::kUnknownBalance;
    auto* amount = new QLabel(shown + QStringLiteral(" USDT"), available);
    amount->setTextFormat(Qt::PlainText);
    amount->setAccessibleName(amount->text());
    amount->setFont(ui::textFont(ui::type::amount, QFont::Bold));
    ui::setRole(amount, ui::TextRole::Amount);
    availableLayout->addWidget(caption);
    availableLayout->addWidget(amount);
    column->addWidget(available);

    m_recipient = new ui::TextField(QStringLiteral("TRON-адрес получателя"), body);
    m_amount = new ui::TextField(QStringLiteral("Сумма USDT"), body);
    m_amount->setSuffixText(QStringLiteral("USDT"));
    m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Typing clears the error of the edited field alone; the other field keeps its own until it is
    // edited or send() checks again.
    connect(m_recipient->edit(), &QLineEdit::textChanged, this, [this] { m_recipient->setError({}); });
    connect(m_amount->edit(), &QLineEdit::textChanged, this, [this] { m_amount->setError({}); });
    column->addWidget(m_recipient);
    column->addWidget(m_amount);

    auto* note = new QLabel(QStringLiteral("Газ оплачивается в TRX"), body);
    ui::setRole(note, ui::TextRole::Muted);
    note->setFont(ui::textFont(ui::type::note));
    column->addWidget(note);
    column->addStretch(1);

    m_waiting = tronTransfer::waitingLine(body);
    column->addWidget(m_waiting);

    m_sendButton = new ui::PrimaryButton(QStringLiteral("Отправить"), body);
    // A slot cannot await a coroutine, so send() is detached and runs on by itself.
    connect(m_sendButton, &QPushButton::clicked, this, [this] { ui::detach(send()); });
    column->addWidget(m_sendButton);
    layout->addWidget(body, 1);
}

// Expects trimmed text and reports the first failure, from the plainest to the subtlest: a
// 33-character address starting with T is told about its length, and the checksum is tried on 34
// characters only. An empty optional means the address is accepted.
std::optional<QString> TronSendScreen::validateAddress(const QString& trimmed) {
    if (trimmed.isEmpty())
        return QStringLiteral("Введите адрес");
    if (!trimmed.startsWith(QLatin1Char('T')))
        return QStringLiteral("TRON-адрес должен начинаться с T");
    if (trimmed.size() != 34)
        return QStringLiteral("Неверная длина адреса");
    if (!crypto::isTronAddress(trimmed))
        return QStringLiteral("Неверный TRON-адрес: ошибка в контрольной сумме");
    return std::nullopt;
}

// Reports the first failure in this order: empty, unreadable, zero or less, too small, above the
// balance. An empty optional therefore also promises that parseAmount can read the text, which
// send() relies on.
std::optional<QString> TronSendScreen::validateAmount(const QString& trimmed, std::optional<double> balance) {
    if (trimmed.isEmpty())
        return QStringLiteral("Введите сумму");
    const std::optional<double> value = parseAmount(trimmed);
    if (!value)
        return QStringLiteral("Некорректная сумма");
    if (*value <= 0)
        return QStringLiteral("Сумма должна быть больше 0");
    // Below half a millionth the transfer would carry 0 units and only burn the fee.
    if (*value < 1.0 && TronTransferService::toUnits(*value) == 0)
        return QStringLiteral("Сумма слишком мала");
    // Strictly greater, so the whole balance may be sent.
    if (balance && *value > *balance)
        return QStringLiteral("Недостаточно USDT");
    return std::nullopt;
}

void TronSendScreen::setPhase(Phase phase) {
    m_phase = phase;
    render();
}

void TronSendScreen::render() {
    m_sendButton->setBusy(m_phase != Phase::Idle);
    m_waiting->setVisible(m_phase == Phase::Waiting);
}

// The references must outlive the user's answer. send() meets this by keeping the values as locals
// in its own frame while it awaits this coroutine; the summary likewise lives in this frame until
// ask() is done.
QCoro::Task<bool> TronSendScreen::confirm(const QString& recipient, double amount,
                                          const tronTransfer::FeeCheck& fee) {
    ui::ConfirmationSummary summary(this, QStringLiteral("Подтвердите перевод"));
    summary.addRow(QStringLiteral("Кому"), WalletService::shortAddress(recipient));
    summary.addRow(QStringLiteral("Сумма"), amountText(amount) + QStringLiteral(" USDT"), true);
    tronTransfer::addFeeRows(summary.body(), fee);
    auto* warning = new QLabel(
        QStringLiteral("Транзакция будет отправлена в реальную сеть TRON и её невозможно отменить."));
    warning->setWordWrap(true);
    warning->setFont(ui::textFont(ui::type::small));
    ui::setRole(warning, ui::TextRole::Muted);
    summary.body()->addWidget(warning);
    co_return co_await summary.ask(QStringLiteral("Отправить"));
}

QCoro::Task<void> TronSendScreen::send() {
    // A click while an earlier send() is still under way ends here. The scope sits in the
    // coroutine's frame, so it covers the waits below as well.
    ui::OperationScope operation(this, m_operationRunning);
    if (!operation)
        co_return;
    // What the summary shows is what is sent: the fields are read here once and never again.
    const QString recipient = m_recipient->text().trimmed();
    const QString amountInput = m_amount->text().trimmed();
    const std::optional<QString> addressError = validateAddress(recipient);
    const std::optional<QString> amountError = validateAmount(amountInput, m_balance);
    // Both results are shown before the return, so two wrong fields are marked at once. The empty
    // string for a valid field removes an error left from the last try.
    m_recipient->setError(addressError.value_or(QString()));
    m_amount->setError(amountError.value_or(QString()));
    if (addressError || amountError)
        co_return;
    const double amount = *parseAmount(amountInput);

    // The screen may be destroyed during a wait, and this would then dangle. The QPointer turns
    // null instead, so test it after each co_await before touching a member.
    QPointer<TronSendScreen> self = this;
    setPhase(Phase::CheckingFee);
    const tronTransfer::FeeCheck fee = co_await tronTransfer::checkFee(m_sender, recipient, amount);
    if (!screenIsShown(self))
        co_return;
    // The button is no longer busy while the summary is open; m_operationRunning is what keeps a
    // second send() out in that time.
    setPhase(Phase::Idle);
    if (fee.refusal) {
        ui::showError(this, *fee.refusal);
        co_return;
    }
    const bool confirmed = co_await confirm(recipient, amount, fee);
    if (!screenIsShown(self) || !confirmed)
        co_return;

    // From here on isSending() is true. The key is read only now, after the confirmation, so a
    // declined transfer does not load it at all.
    setPhase(Phase::Sending);
    std::optional<QString> key;
    try {
        key = co_await TronWalletService::getPrivateKey();
    } catch (const std::exception&) {
        key.reset(); // a key that cannot be opened is as good as none here
    }
    if (!screenIsShown(self))
        co_return;
    if (!key || key->isEmpty()) {
        setPhase(Phase::Idle);
        ui::showError(this, QStringLiteral("Приватный ключ не найден"));
        co_return;
    }

    // Left before the chain decided, the user still hears how it ended, on the window.
    const QPointer<ui::RootView> root = ui::RootView::of(this);
    // Locals, not temporaries: g++ 12 destroys a temporary of a co_await's full expression twice.
    std::function<void()> waiting = [self] {
        // Called from inside sendAndFollow, after its broadcast has been awaited, by which time
        // the screen may be gone.
        if (screenIsShown(self))
            self->setPhase(Phase::Waiting);
    };
    // Moves the text out of key and then into the call, so that key does not hold it through the
    // long wait for the receipt.
    QString secret = std::exchange(*key, QString());
    const tronTransfer::Outcome outcome = co_await tronTransfer::sendAndFollow(
        m_sender, std::move(secret), recipient, amount, std::move(waiting));
    const QString sentText =
        QStringLiteral("✅ Отправлено! TxID: ") + outcome.txid.left(12) + QStringLiteral("...");
    // The user has left: the phase and the signal no longer matter, and the message goes to the
    // window if that still exists.
    if (!screenIsShown(self)) {
        if (root)
            tronTransfer::announce(root, outcome, sentText);
        co_return;
    }
    setPhase(Phase::Idle);
    // A refused transfer changed no balance, and the confirmed and open ones tell the opener
    // through pop(true) below, so the signal is for this ending alone.
    if (outcome.end == tronTransfer::End::FailedOnChain)
        Q_EMIT balancesChanged();
    // Announced before the pop, while this screen still sits in the window whose message bar is
    // used. After a refusal or a failure on chain the screen stays open with its fields as typed.
    tronTransfer::announce(this, outcome, sentText);
    // Confirmed or still open, the transfer is out of the user's hands: no second one from here.
    if (outcome.end == tronTransfer::End::Confirmed || outcome.end == tronTransfer::End::Open)
        ui::Navigator::of(this)->pop(true);
}
