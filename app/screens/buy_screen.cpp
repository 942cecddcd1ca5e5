/*
 * Lets the user buy VRNT with USDT on TRON, either by a transfer from the app's own wallet or by
 * paying the shown deposit address by hand, with a converter to work out amounts. The constructor
 * builds the widgets once; render() then writes their state from the members, so handlers change
 * members and call render(). checkTronWallet() picks the card at the top and reads the balance,
 * and buyVrnt() runs the purchase: amount, balance, fee, confirmation, key, sending. These
 * coroutines can outlive the visible screen, so after a co_await they ask screenIsShown() before
 * they use a member again.
 */
#include "app/screens/buy_screen.h"

#include "app/platform/config.h"
#include "app/screens/exchange/exchange_parts.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/tron/transfer_steps.h"
#include "app/screens/tron/transfer_views.h"
#include "app/services/amount.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/card.h"
#include "app/ui/confirm_row.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/operation_scope.h"
#include "app/ui/qr_view.h"
#include "app/ui/root_view.h"
#include "app/ui/text_field.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <functional>
#include <utility>

namespace {

// The limit is inclusive: buyVrnt() refuses 9.99 and lets 10 through. The field's hint, the first
// instruction step and the refusal message spell out the 10 by hand, so they must change together
// with this number.
constexpr double kMinimumUsdt = 10.0;
constexpr int kQrSize = 220;

// Used twice: in place of the QR code when no address is configured, and as the refusal when an
// automatic purchase is tried in that state.
const QString kNoDepositAddress =
    QStringLiteral("Адрес для покупки не настроен — покупка VRNT сейчас недоступна");

// Labels wrap by default so that long sentences fit a narrow window. Those that share a row with
// other widgets and must stay on one line turn wrapping off after the call.
QLabel* textLabel(const QString& text, QWidget* parent, int px, ui::TextRole role,
                  QFont::Weight weight = QFont::Normal) {
    QLabel* label = ui::label(text, role, parent);
    label->setWordWrap(true);
    label->setFont(ui::textFont(px, weight));
    ui::preferEmojiFont(label, text);
    return label;
}

// A numbered step of the instructions: the number in a small gold disc beside the text.
QWidget* instructionStep(const QString& number, const QString& text, QWidget* parent) {
    // The badge is pinned to the top so that the number stays beside the first line when the text
    // wraps; the text's stretch of 1 gives it the rest of the width.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* badge = new QLabel(number, row);
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(ui::textFont(ui::type::small, QFont::Bold));
    ui::setRole(badge, QStringLiteral("stepNumber"));
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(textLabel(text, row, 13, ui::TextRole::Soft), 1);
    return row;
}

// The converter's result: two decimals only when there is a fraction.
QString convertedText(double value) {
    // 50 gives "50", 2.5 gives "2.50" and 10/3 gives "3.33". The test is on the exact value,
    // before rounding, so 0.004 counts as a fraction and reads "0.00".
    return value == std::trunc(value) ? QString::number(value, 'f', 0) : QString::number(value, 'f', 2);
}

} // namespace

// The deposit address is copied in the initialiser list because buildDepositView() and the
// purchase both read it later. A change of the configuration while this screen is open does not
// reach it.
BuyScreen::BuyScreen(QWidget* parent)
    : QWidget(parent)
    , m_depositAddress(Config::current().depositAddress) {
    setObjectName(QStringLiteral("screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ui::TitleBar(QStringLiteral("Купить VRNT"), this));

    // Everything that scrolls goes into this widget. The cards are built with the screen as
    // parent, and adding them to this column moves them under `content`, so they scroll with it;
    // the title bar stays outside.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(16);

    m_automaticCard = buildAutomaticCard();
    m_informationCard = buildInformationCard();
    column->addWidget(m_automaticCard);
    column->addWidget(m_informationCard);

    auto* dividerRow = new QHBoxLayout;
    dividerRow->setSpacing(10);
    // Each call makes a new rule, since a widget can sit in only one place of a layout. Both get a
    // stretch of 1 and so share equally the width that the unwrapped text between them leaves.
    auto line = [content] {
        auto* rule = new QFrame(content);
        rule->setFixedHeight(1);
        rule->setObjectName(QStringLiteral("divider"));
        ui::setRole(rule, QStringLiteral("divider"));
        return rule;
    };
    dividerRow->addWidget(line(), 1);
    auto* manual = textLabel(QStringLiteral("Или переведите вручную"), content, 13, ui::TextRole::Muted);
    manual->setWordWrap(false);
    dividerRow->addWidget(manual);
    dividerRow->addWidget(line(), 1);
    column->addLayout(dividerRow);

    column->addWidget(buildInstructionsCard());
    column->addWidget(buildConverterCard());
    column->addWidget(buildDepositView());

    auto* warning = new ui::Card(content, ui::colors::warningSurface, ui::colors::warningBorder, 1, 12);
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(14, 12, 14, 12);
    warningRow->setSpacing(10);
    warningRow->addWidget(ui::iconLabel(ui::Icon::Warning, ui::colors::warning, 20, warning), 0,
                          Qt::AlignTop);
    warningRow->addWidget(
        textLabel(QStringLiteral("Отправляйте только USDT в сети TRC-20. Другие токены и сети не "
                                 "поддерживаются."),
                  warning, 13, ui::TextRole::Warning),
        1);
    column->addWidget(warning);
    // Takes up the spare height of a tall window, so the cards keep their own height instead of
    // being spread apart.
    column->addStretch(1);

    layout->addWidget(exchange::scrollBody(this, content), 1);
    // Must come after all the build calls: render() dereferences the labels, cards and fields that
    // they store in members.
    render();
    // A QCoro task starts running at once, up to its first real suspension, so the check may
    // already call render() before the constructor returns. That is why it is the last step.
    ui::detach(checkTronWallet());
}

// Builds the one-tap purchase and stores the widgets that render() and buyVrnt() work on. The
// balance label starts empty and is filled by the first render().
QWidget* BuyScreen::buildAutomaticCard() {
    auto* card = new ui::Card(this, ui::colors::surface, ui::colors::accent, 1, 16);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    // The emoji takes its own label: with the colour emoji face first, the spaces of the words after
    // it would be drawn in that face's much wider space.
    QLabel* bolt = textLabel(QStringLiteral("⚡"), card, 16, ui::TextRole::Title);
    bolt->setAccessibleName(QStringLiteral("⚡ Купить автоматически"));
    heading->addWidget(bolt);
    QLabel* title =
        textLabel(QStringLiteral("Купить автоматически"), card, 16, ui::TextRole::Title, QFont::Bold);
    title->setWordWrap(false);
    heading->addWidget(title, 1);
    m_balanceLabel = textLabel(QString(), card, 14, ui::TextRole::Body, QFont::DemiBold);
    m_balanceLabel->setWordWrap(false);
    m_balanceLabel->setTextFormat(Qt::PlainText);
    heading->addWidget(m_balanceLabel);
    column->addLayout(heading);
    column->addWidget(textLabel(QStringLiteral("Списание с вашего TRON-кошелька в этом приложении"), card, 13,
                                ui::TextRole::Muted));

    const QString hint = QStringLiteral("Сумма USDT (мин. 10)");
    m_purchaseField = new ui::TextField(QString(), card);
    m_purchaseField->setHint(hint);
    m_purchaseField->edit()->setAccessibleName(hint);
    // Only a hint for on-screen keyboards; a hardware keyboard or a paste can still put any text
    // here. The check of the amount is therefore done by parseAmount() in buyVrnt().
    m_purchaseField->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(m_purchaseField);

    m_buyButton = new ui::PrimaryButton(QStringLiteral("Купить VRNT"), card);
    // Each click starts a coroutine of its own that nobody waits for. A second one started during
    // a purchase ends at the operation scope on top of buyVrnt().
    connect(m_buyButton, &QPushButton::clicked, this, [this] { ui::detach(buyVrnt()); });
    column->addWidget(m_buyButton);
    m_waiting = tronTransfer::waitingLine(card);
    column->addWidget(m_waiting);
    return card;
}

// The counterpart of the automatic card: render() shows it once loading has ended without a usable
// wallet, so the two are not visible together.
QWidget* BuyScreen::buildInformationCard() {
    auto* card = new ui::Card(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    row->addWidget(ui::iconLabel(ui::Icon::Info, ui::colors::accent, 20, card), 0, Qt::AlignTop);
    row->addWidget(textLabel(QStringLiteral("Создайте TRON-кошелёк в приложении для автоматической покупки "
                                            "одним нажатием"),
                             card, 13, ui::TextRole::Soft),
                   1);
    return card;
}

QWidget* BuyScreen::buildInstructionsCard() {
    auto* card = new ui::Card(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    column->addWidget(
        textLabel(QStringLiteral("Как купить VRNT"), card, 16, ui::TextRole::Body, QFont::Bold));
    // The minimum and the rate in these steps are fixed text, while the converter takes its rate
    // from exchange::rateText() and kVrntPerUsdt. A change of either value has to be repeated
    // here.
    column->addWidget(instructionStep(
        QStringLiteral("1"), QStringLiteral("Отправьте минимум 10 USDT (TRC-20) на адрес ниже"), card));
    column->addWidget(instructionStep(
        QStringLiteral("2"), QStringLiteral("Gateway автоматически начислит VRNT на ваш адрес"), card));
    column->addWidget(instructionStep(
        QStringLiteral("3"), QStringLiteral("Курс: 1 USDT = 10 VRNT. Начисление до 24 часов."), card));
    return card;
}

// Heading, unit suffix and result are left empty here because they depend on the direction;
// render() writes them. Typing goes through onConvertInput(), the button through swapDirection().
QWidget* BuyScreen::buildConverterCard() {
    auto* card = new ui::Card(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 12, 12, 16);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    m_converterHeading = textLabel(QString(), card, 15, ui::TextRole::Body, QFont::DemiBold);
    heading->addWidget(m_converterHeading, 1);
    QToolButton* swap =
        ui::iconButton(ui::Icon::SwapVert, QStringLiteral("Сменить направление"), ui::colors::accent, card);
    connect(swap, &QToolButton::clicked, this, &BuyScreen::swapDirection);
    heading->addWidget(swap);
    column->addLayout(heading);

    m_converterField = new ui::TextField(QString(), card);
    m_converterField->setHint(QStringLiteral("0"));
    m_converterField->edit()->setAccessibleName(QStringLiteral("Сумма для расчёта"));
    m_converterField->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textChanged also fires when code changes the text, unlike textEdited, so the clear() in
    // swapDirection() comes through onConvertInput() as well.
    connect(m_converterField->edit(), &QLineEdit::textChanged, this, &BuyScreen::onConvertInput);
    column->addWidget(m_converterField);

    m_resultRows = new QWidget(card);
    auto* resultColumn = new QVBoxLayout(m_resultRows);
    // The card's right margin is 12 against 18 on the left; the 6 added here brings the result's
    // right edge to 18 too.
    resultColumn->setContentsMargins(0, 0, 6, 0);
    resultColumn->setSpacing(6);
    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(textLabel(QStringLiteral("Получите:"), m_resultRows, 14, ui::TextRole::Muted));
    resultRow->addStretch(1);
    m_resultLabel = textLabel(QString(), m_resultRows, 18, ui::TextRole::Amount, QFont::Bold);
    m_resultLabel->setWordWrap(false);
    resultRow->addWidget(m_resultLabel);
    resultColumn->addLayout(resultRow);
    auto* rate =
        textLabel(QStringLiteral("Курс: ") + exchange::rateText(), m_resultRows, 12, ui::TextRole::Muted);
    rate->setAlignment(Qt::AlignCenter);
    resultColumn->addWidget(rate);
    column->addWidget(m_resultRows);
    return card;
}

QWidget* BuyScreen::buildDepositView() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (m_depositAddress.isEmpty()) {
        // Without a configured address there is nothing to pay to: say so instead of a code.
        auto* notice = new ui::Card(view, ui::colors::errorBar, ui::colors::errorBorder, 1, 12);
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(textLabel(kNoDepositAddress, notice, 13, ui::TextRole::Body), 1);
        column->addWidget(notice);
        return view;
    }
    // The code, the text under it and the clipboard all take the same m_depositAddress, so a payer
    // gets one address whichever way is used.
    auto* qr = new ui::QrView(m_depositAddress, kQrSize, view);
    qr->setFixedSize(kQrSize, kQrSize);
    qr->setAccessibleName(QStringLiteral("QR-код адреса ") + m_depositAddress);
    column->addWidget(qr, 0, Qt::AlignHCenter);

    auto* caption = textLabel(QStringLiteral("USDT TRC-20 адрес"), view, 13, ui::TextRole::Muted);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    auto* box = new exchange::ClickableCard(view, [this] { copyAddress(); });
    box->setAccessibleName(QStringLiteral("Копировать адрес"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    auto* address = new QLabel(m_depositAddress, box);
    address->setFont(ui::monoFont(ui::type::small));
    address->setWordWrap(true);
    ui::setRole(address, ui::TextRole::Body);
    // The label and the icon let mouse events through to the card beneath, so a click anywhere on
    // the box copies the address.
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(address, 1);
    QLabel* copyIcon = ui::iconLabel(ui::Icon::Copy, ui::colors::accent, 20, box);
    copyIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(copyIcon);
    column->addWidget(box);
    return view;
}

// Derives the visible state from the members alone, so it can be called at any time and as often
// as needed. While m_loading is set both top cards stay hidden, so neither flashes up before the
// wallet is known. It does not write the converter's text: that would fire textChanged and lead
// back here through onConvertInput().
void BuyScreen::render() {
    m_automaticCard->setVisible(!m_loading && m_hasWallet);
    m_informationCard->setVisible(!m_loading && !m_hasWallet);
    // A balance of 12.5 reads "12.50 USDT", and one that could not be read shows the unknown mark
    // instead of a zero. The rounding is for display only; buyVrnt() compares the unrounded
    // number.
    m_balanceLabel->setText(
        (m_usdtBalance ? QString::number(*m_usdtBalance, 'f', 2) : tronTransfer::kUnknownBalance) +
        QStringLiteral(" USDT"));
    m_balanceLabel->setAccessibleName(m_balanceLabel->text());
    m_buyButton->setBusy(m_phase != Phase::Idle);
    m_waiting->setVisible(m_phase == Phase::Waiting);

    const QString unit = m_usdtToVrnt ? QStringLiteral("USDT") : QStringLiteral("VRNT");
    m_converterHeading->setText(m_usdtToVrnt ? QStringLiteral("USDT → VRNT") : QStringLiteral("VRNT → USDT"));
    m_converterField->setSuffixText(unit);
    m_resultLabel->setText(m_convertResult);
    m_resultRows->setVisible(!m_convertResult.isEmpty());
}

// Runs once per screen. `self` becomes null when the widget is destroyed, which makes it usable
// after a co_await where `this` may already dangle. Only locals are written until the first
// screenIsShown() check.
QCoro::Task<void> BuyScreen::checkTronWallet() {
    QPointer<BuyScreen> self = this;
    bool stored = false;
    std::optional<QString> address;
    try {
        stored = co_await TronWalletService::hasWallet();
        if (stored)
            address = co_await TronWalletService::getAddress();
    } catch (const std::exception&) {
        stored = false; // an unreadable store reads as no wallet: the manual way still works
    }
    if (!screenIsShown(self))
        co_return;
    if (!stored) {
        m_loading = false;
        render();
        co_return;
    }
    // Set while m_loading is still true: readBalance() calls render() on its own, and the card
    // must not appear until the balance has been answered, well or badly.
    m_hasWallet = true;
    m_tronAddress = address;
    const QString unread = co_await readBalance();
    if (!screenIsShown(self))
        co_return;
    m_loading = false;
    render();
    // The empty optional marks the failure, not the returned text. A wallet without an address has
    // a balance of 0 by now and raises no message here.
    if (!m_usdtBalance)
        ui::showError(this, tronTransfer::unreadBalanceMessage({unread}));
}

// Stores the balance in m_usdtBalance and returns the reason when it could not be read. The
// returned string is also empty when the screen has gone, so callers check the screen first and
// then m_usdtBalance. A failed read replaces an earlier known balance with "unknown".
QCoro::Task<QString> BuyScreen::readBalance() {
    QPointer<BuyScreen> self = this;
    if (!m_tronAddress) {
        m_usdtBalance = 0.0;
        co_return QString();
    }
    const tronAnswers::Balance balance = co_await TronApiService::getUsdtBalance(*m_tronAddress);
    if (!screenIsShown(self))
        co_return QString();
    // Unknown stays unknown: a 0 here would refuse a purchase the wallet can pay.
    m_usdtBalance = balance.value;
    render();
    co_return balance.value ? QString() : balance.error;
}

// Phase changes go through here so that the button's busy state and the waiting line follow at
// once.
void BuyScreen::setPhase(Phase phase) {
    m_phase = phase;
    render();
}

// Text that is not a number empties the result, which makes render() hide the result rows. At 10
// VRNT per USDT, 5 USDT gives "50 VRNT" and, the other way, 25 VRNT gives "2.50 USDT". The
// purchase minimum is not applied here.
void BuyScreen::onConvertInput(const QString& text) {
    const std::optional<double> number = parseAmount(text);
    if (!number) {
        m_convertResult.clear();
    } else if (m_usdtToVrnt) {
        m_convertResult = convertedText(*number * exchange::kVrntPerUsdt) + QStringLiteral(" VRNT");
    } else {
        m_convertResult = convertedText(*number / exchange::kVrntPerUsdt) + QStringLiteral(" USDT");
    }
    render();
}

// The direction flips before the field is cleared, because clearing runs onConvertInput(), which
// reads it. An already empty field sends no signal, so the render() at the end is what updates
// heading and suffix in that case.
void BuyScreen::swapDirection() {
    m_usdtToVrnt = !m_usdtToVrnt;
    m_converterField->edit()->clear();
    m_convertResult.clear();
    render();
}

void BuyScreen::copyAddress() {
    QApplication::clipboard()->setText(m_depositAddress);
    ui::showMessage(this, QStringLiteral("Адрес скопирован"), ui::colors::neutralBar, 2000);
}

// Completes with the user's answer; the summary lives in the coroutine's frame until then. `fee`
// is a reference and is not copied into the frame, so the caller must keep it alive while it
// waits, as buyVrnt() does with its local. The VRNT line is rounded to whole units: 12.34 USDT at
// a rate of 10 is 123.4 and shows as 123.
QCoro::Task<bool> BuyScreen::confirmPurchase(double usdt, const tronTransfer::FeeCheck& fee) {
    ui::ConfirmationSummary summary(this, QStringLiteral("Подтвердите покупку"));
    summary.addRow(QStringLiteral("Списать"), amountText(usdt) + QStringLiteral(" USDT"));
    summary.addRow(
        QStringLiteral("Получите"),
        QString::number(std::round(usdt * exchange::kVrntPerUsdt), 'f', 0) + QStringLiteral(" VRNT"), true);
    tronTransfer::addFeeRows(summary.body(), fee);
    summary.body()->addSpacing(6);
    summary.body()->addWidget(exchange::irreversibleNote());
    co_return co_await summary.ask(QStringLiteral("Купить"));
}

QCoro::Task<void> BuyScreen::buyVrnt() {
    // A local of the coroutine, so it holds across the co_awaits and ends on whichever return is
    // taken. The busy button alone would not do: the phase is Idle while the confirmation is open.
    ui::OperationScope operation(this, m_operationRunning);
    if (!operation)
        co_return;
    // What the summary shows is what is sent: amount, sender and deposit address are taken here once.
    const std::optional<double> parsed = parseAmount(m_purchaseField->text());
    // Zero and negative amounts share the answer for unreadable text; a positive one below the
    // minimum, such as 5, gets the more precise message below.
    if (!parsed || *parsed <= 0) {
        ui::showMessage(this, QStringLiteral("Введите корректную сумму USDT"));
        co_return;
    }
    const double usdt = *parsed;
    if (usdt < kMinimumUsdt) {
        ui::showMessage(this, QStringLiteral("Минимальная сумма покупки — 10 USDT"));
        co_return;
    }
    QPointer<BuyScreen> self = this;
    if (!m_usdtBalance) {
        // Nothing is refused, nor sent, on a balance nobody has seen: it is asked for again first.
        setPhase(Phase::Checking);
        const QString unread = co_await readBalance();
        if (!screenIsShown(self))
            co_return;
        // Back to Idle before the result is looked at, so the button is free again on the error
        // path too.
        setPhase(Phase::Idle);
        if (!m_usdtBalance) {
            ui::showError(this, tronTransfer::unreadBalanceMessage({unread}));
            co_return;
        }
    }
    // By now the balance has a value, from earlier or from the read just above, so it can be
    // dereferenced. An amount equal to the whole balance passes.
    if (usdt > *m_usdtBalance) {
        ui::showMessage(this, QStringLiteral("Недостаточно USDT на TRON-кошельке"));
        co_return;
    }
    if (m_depositAddress.isEmpty()) {
        ui::showError(this, kNoDepositAddress);
        co_return;
    }
    if (!m_tronAddress)
        co_return; // a stored wallet without its address has nothing to pay from

    const QString sender = *m_tronAddress;
    const QString depositAddress = m_depositAddress;
    // The fee is checked before the question, so a transfer that would be refused is not offered
    // for confirmation, and the summary can show the fee.
    setPhase(Phase::Checking);
    const tronTransfer::FeeCheck fee = co_await tronTransfer::checkFee(sender, depositAddress, usdt);
    if (!screenIsShown(self))
        co_return;
    setPhase(Phase::Idle);
    if (fee.refusal) {
        ui::showError(this, *fee.refusal);
        co_return;
    }
    const bool confirmed = co_await confirmPurchase(usdt, fee);
    if (!screenIsShown(self) || !confirmed)
        co_return;

    // The private key is fetched only after the user has agreed; a refused or cancelled purchase
    // ends without opening it.
    setPhase(Phase::Sending);
    std::optional<QString> key;
    try {
        key = co_await TronWalletService::getPrivateKey();
    } catch (const std::exception&) {
        key.reset(); // a key that cannot be opened is as good as none
    }
    if (!screenIsShown(self))
        co_return;
    if (!key || key->isEmpty()) {
        setPhase(Phase::Idle);
        co_return;
    }

    // Left before the chain decided, the user still hears how it ended, on the window.
    const QPointer<ui::RootView> root = ui::RootView::of(this);
    // Locals, not temporaries: g++ 12 destroys a temporary of a co_await's full expression twice.
    std::function<void()> waiting = [self] {
        // May be called after the user has left, hence `self` and the check instead of a captured
        // `this`.
        if (screenIsShown(self))
            self->setPhase(Phase::Waiting);
    };
    // Takes the text out and leaves an empty string in `key`, so within this function `secret`
    // alone holds the private key until it is handed on.
    QString secret = std::exchange(*key, QString());
    const tronTransfer::Outcome outcome = co_await tronTransfer::sendAndFollow(
        sender, std::move(secret), depositAddress, usdt, std::move(waiting));
    // Built from locals before the screen is checked, because both the window's message and the
    // screen's own one need it.
    const QString sentText = QStringLiteral("✅ Отправлено ") + amountText(usdt) +
                             QStringLiteral(" USDT. VRNT начислится в течение 24 часов.");
    // From here the screen's members are off limits; only locals and `root` are used, and the
    // window may have gone as well.
    if (!screenIsShown(self)) {
        if (root)
            tronTransfer::announce(root, outcome, sentText);
        co_return;
    }
    // Done or still open, this purchase is out of the user's hands: the field is not left to repeat it.
    if (outcome.end == tronTransfer::End::Confirmed || outcome.end == tronTransfer::End::Open)
        m_purchaseField->edit()->clear();
    // The chain has settled the transfer in these two cases, so a new reading is meaningful; with
    // an open one it could still show the amount before the debit. If this read fails, the label
    // turns to unknown and the next purchase asks for the balance again.
    if (outcome.end == tronTransfer::End::Confirmed || outcome.end == tronTransfer::End::FailedOnChain) {
        setPhase(Phase::Checking);
        co_await readBalance();
        if (!screenIsShown(self))
            co_return;
    }
    // The button is released before the outcome is announced, so the screen is ready for another
    // purchase when the message appears.
    setPhase(Phase::Idle);
    tronTransfer::announce(this, outcome, sentText);
}
