/*
 * Shows the wallet list as one of two stacked pages: a spinner, or the cards with the add button
 * below them. The coroutines read addresses, active index and balances from the services into the
 * view state, and render alone turns that state into cards, so a change of state shows only after
 * a call to render. The screen may go away while a coroutine waits, which is why the loading,
 * adding and switching steps check screenIsShown before they touch members again. Choosing a card
 * stores the new index first and then closes the screen.
 */
#include "app/screens/wallets_screen.h"

#include "app/platform/log.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/wallets_screen/wallet_card.h"
#include "app/services/api_service.h"
#include "app/services/wallet_service.h"
#include "app/ui/detach.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/progress_circle.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kAddLabel = QStringLiteral("Добавить кошелёк");
const QString kAddingLabel = QStringLiteral("Добавляем...");

} // namespace

// The full-width gold button with a plus sign; while an add runs it reads "Добавляем...", shows a
// small black spinner where the plus was and takes no clicks.
class WalletsAddButton : public QPushButton {
public:
    explicit WalletsAddButton(QWidget* parent)
        : QPushButton(parent)
        , m_plus(ui::iconLabel(ui::Icon::Add, ui::colors::onAccent, 22, this))
        , m_spinner(new ui::ProgressCircle(18, 2, ui::colors::onAccent, this))
        , m_label(new QLabel(kAddLabel, this)) {
        setObjectName(QStringLiteral("primary"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(ui::kButtonHeight);
        setAccessibleName(kAddLabel);
        m_label->setFont(ui::textFont(ui::type::heading, QFont::DemiBold));
        ui::setRole(m_label, ui::TextRole::OnAccent);
        // The icon, spinner and text lie on top of the button. Mouse events have to pass through
        // them, so that the whole surface acts as one button.
        for (QWidget* part : {static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_spinner),
                              static_cast<QWidget*>(m_label)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(m_plus);
        row->addWidget(m_spinner);
        row->addWidget(m_label);
        row->addStretch(1);
        // A hidden widget takes no room in the layout, so plus and spinner share one place and the
        // row stays centred between its two stretches.
        m_spinner->hide();
    }

    // Disabling stops the keyboard as well as the mouse. The button has no text of its own, only a
    // child label, so its accessible name has to be renewed whenever the label changes.
    void setBusy(bool busy) {
        setEnabled(!busy);
        m_plus->setVisible(!busy);
        m_spinner->setVisible(busy);
        m_label->setText(busy ? kAddingLabel : kAddLabel);
        setAccessibleName(m_label->text());
    }

    QString label() const { return m_label->text(); }

private:
    QLabel* m_plus;
    ui::ProgressCircle* m_spinner;
    QLabel* m_label;
};

WalletsScreen::WalletsScreen(QWidget* parent)
    : QWidget(parent)
    , m_titleBar(new ui::TitleBar(QStringLiteral("Мои кошельки"), this))
    , m_body(new QStackedWidget(this))
    , m_scroll(new QScrollArea(this))
    , m_list(new QVBoxLayout)
    , m_addButton(new WalletsAddButton(this)) {
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Refresh stays available while a load runs; a second load writes into the same state.
    m_titleBar->addAction(ui::Icon::Refresh, QStringLiteral("Обновить"), [this] { ui::detach(reload()); });
    column->addWidget(m_titleBar);

    auto* loadingPage = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(new ui::ProgressCircle(36, 3, ui::colors::accent, loadingPage), 0,
                             Qt::AlignCenter);
    // This page must be added first: render selects the pages by number, 0 for the spinner and 1
    // for the list.
    m_body->addWidget(loadingPage);

    auto* listPage = new QWidget(m_body);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(16, 8, 16, 16);
    listLayout->setSpacing(12);
    m_scroll->setParent(listPage);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from card to card, and the list follows
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAccessibleName(QStringLiteral("Список кошельков"));
    auto* listContent = new QWidget(m_scroll);
    listContent->setLayout(m_list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    // Stays the last item of the list: render inserts the cards before it, and it takes up the
    // spare height so that a few cards sit at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(listContent);
    listLayout->addWidget(m_scroll, 1);
    m_addButton->setParent(listPage);
    listLayout->addWidget(m_addButton);
    connect(m_addButton, &QPushButton::clicked, this, [this] { ui::detach(addWallet()); });
    m_body->addWidget(listPage);
    column->addWidget(m_body, 1);

    // Both calls come last because render uses the widgets created above. m_loading starts as
    // true, so the spinner is what shows first.
    render();
    ui::detach(reload());
}

WalletsScreen::~WalletsScreen() = default;

QCoro::Task<void> WalletsScreen::loadWallets() {
    QPointer<WalletsScreen> self = this;
    m_loading = true;
    render();
    const QStringList addresses = co_await WalletService::getAllAddresses();
    if (!screenIsShown(self))
        co_return;
    const int active = co_await WalletService::getActiveIndex();
    if (!screenIsShown(self))
        co_return;
    // Assigned only after both reads have succeeded and with no wait in between, so list and index
    // come from the same load and a failure keeps the old pair. The loop below walks the local
    // list, because an overlapping load may replace m_addresses while this one waits.
    m_addresses = addresses;
    m_activeIndex = active;
    // One after the other: a node is never asked about more than one address at a time.
    for (const QString& address : addresses) {
        double balance = 0;
        try {
            balance = co_await ApiService::getBalance(address);
        } catch (const std::exception&) {
            // Caught inside the loop, so one address that cannot be read does not keep the others
            // from getting their balance.
            balance = 0;
        }
        if (!screenIsShown(self))
            co_return;
        // Keyed by address, not by position, so a balance still finds its card when the list has
        // changed in the meantime.
        m_balances.insert(address, balance);
    }
    m_loading = false;
    render();
}

// Uses no member after the wait, so it needs no screen check of its own.
QCoro::Task<void> WalletsScreen::reload() {
    try {
        co_await loadWallets();
    } catch (const std::exception& error) {
        // Without the list there is nothing to show; the spinner stays and refresh can retry.
        qCWarning(lcWallet).noquote() << "cannot read the wallet list:" << error.what();
    }
}

QCoro::Task<void> WalletsScreen::addWallet() {
    if (m_adding)
        co_return;
    QPointer<WalletsScreen> self = this;
    // Set before the first wait, so a second call that comes while this one is suspended returns
    // at the check above and cannot add another wallet.
    m_adding = true;
    render();
    try {
        co_await WalletService::addWallet();
        if (!screenIsShown(self))
            co_return;
        co_await loadWallets();
        if (!screenIsShown(self))
            co_return;
        // The count comes from the list just reloaded: with three addresses in it the message
        // names wallet #3.
        showSuccess(QStringLiteral("Кошелёк #%1 добавлен").arg(m_addresses.size()));
    } catch (const std::exception& error) {
        if (!screenIsShown(self))
            co_return;
        showError(QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
    }
    // Reached after success and after a reported error alike, so the button can be used again in
    // both cases.
    m_adding = false;
    render();
}

QCoro::Task<void> WalletsScreen::switchWallet(int index) {
    QPointer<WalletsScreen> self = this;
    try {
        co_await WalletService::setActiveWallet(index);
    } catch (const std::exception& error) {
        // Nothing was switched: the screen stays as it is and says why.
        if (screenIsShown(self))
            showError(QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!screenIsShown(self))
        co_return;
    // Changed only once the store has accepted the index. Indexes count from 0 and the texts from
    // 1, so index 0 is announced as wallet #1.
    m_activeIndex = index;
    render();
    showSuccess(QStringLiteral("Активен кошелёк #%1").arg(index + 1));
    // Closing comes last, as nothing may use the screen after it. Without a navigator the screen
    // stays open with the new card marked.
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        navigator->pop(true);
}

void WalletsScreen::copyAddress(const QString& address) {
    QGuiApplication::clipboard()->setText(address);
    ui::showMessage(this, QStringLiteral("Адрес скопирован"));
}

void WalletsScreen::showSuccess(const QString& text) {
    ui::showSuccess(this, text);
}

void WalletsScreen::showError(const QString& text) {
    ui::showError(this, text);
}

// Brings the widgets in line with the state and can be called at any time. Cards are rebuilt only
// when the addresses or their order differ; otherwise the existing ones are updated in place,
// which keeps keyboard focus. Going from two addresses to three rebuilds all of them.
void WalletsScreen::render() {
    bool sameList = m_cards.size() == m_addresses.size();
    for (int i = 0; sameList && i < m_cards.size(); ++i)
        sameList = m_cards.at(i)->address() == m_addresses.at(i);
    if (!sameList) {
        // deleteLater: render can run from a card's own click.
        for (WalletCard* card : std::as_const(m_cards)) {
            // The card itself lives on until the event loop deletes it, so it has to leave the
            // layout and the view now, or old and new cards would show together.
            m_list->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
        m_cards.clear();
        for (int i = 0; i < m_addresses.size(); ++i) {
            auto* card = new WalletCard(i, m_addresses.at(i));
            // The position is captured by value and stays right for the card's lifetime, since a
            // changed list gets new cards.
            connect(card, &WalletCard::clicked, this, [this, i] { ui::detach(switchWallet(i)); });
            connect(card, &WalletCard::copyRequested, this, &WalletsScreen::copyAddress);
            // This also gives the card its parent, which must happen before show(): a widget
            // without a parent would open as a window of its own.
            m_list->insertWidget(i, card);
            // Shown now, not on the layout's queued show, so a list that appears is complete.
            card->show();
            m_cards.append(card);
        }
    }
    for (WalletCard* card : std::as_const(m_cards)) {
        card->setActive(card->index() == m_activeIndex);
        // An address whose balance has not been read yet shows as 0.
        card->setBalance(m_balances.value(card->address(), 0.0));
    }
    m_addButton->setBusy(m_adding);
    m_body->setCurrentIndex(m_loading ? 0 : 1);
}
