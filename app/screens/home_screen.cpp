/*
 * Shows the wallet's balance, address, actions and network figures, and keeps them current with a
 * repeating load. The constructor builds the widgets; after that loadWallet writes the state into
 * member fields and render copies the fields into the widgets. The first load, the delayed update
 * check and the refresh timer start together, from a zero timer or the first show event, whichever
 * comes earlier. The screen can go away while a coroutine waits, so loadWallet and showResetDialog
 * hold a QPointer and test it before going on. Action buttons pass through open, which decides
 * whether to load again.
 */
#include "app/screens/home_screen.h"

#include "app/platform/assets.h"
#include "app/screens/home_screen/home_parts.h"
#include "app/screens/screen_factory.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/update_flow.h"
#include "app/services/api_service.h"
#include "app/services/push_notification_service.h"
#include "app/services/wallet_service.h"
#include "app/ui/card.h"
#include "app/ui/clickable_row.h"
#include "app/ui/detach.h"
#include "app/ui/dialogs.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/png_image.h"
#include "app/ui/progress_circle.h"
#include "app/ui/qr_view.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmapCache>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Shared by all home screens of the process. The constructor copies this value into its timer, so
// a change reaches screens built afterwards and leaves running ones as they are.
int g_refreshIntervalMs = HomeScreen::kRefreshIntervalMs;
int g_updateCheckDelayMs = HomeScreen::kUpdateCheckDelayMs;

// Stands for the chain name until a load supplies one, and for the address while there is none.
const QString kNoValue = QStringLiteral("—");
const QString kNoConnection = QStringLiteral("Нет связи");
const QString kMask = QStringLiteral("••••••");
const QString kAddressCopied = QStringLiteral("Адрес скопирован");
const QColor kLeaveRed = ui::colors::danger;

// A step of the load found a document without the value it needs.
struct UnreadableDocument : std::exception {};

// A figure the load needs and the node did not send.
template <typename T> T required(const std::optional<T>& value) {
    // Throwing sends an absent figure down the same path as a failed request: the catch block in
    // loadWallet stops the remaining steps and shows the no-connection badge. A figure of zero is
    // present and passes.
    if (!value)
        throw UnreadableDocument{};
    return *value;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    ui::setRole(line, QStringLiteral("divider"));
    return line;
}

} // namespace

HomeScreen::HomeScreen(QWidget* parent)
    : QWidget(parent)
    , m_chain(kNoValue)
    , m_refreshTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("screen"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    m_refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    m_refreshTimer->setInterval(g_refreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // A tick that finds the screen not shown is skipped, and the timer keeps running for the
        // next one. The silent load leaves the current page in view instead of switching to the
        // loading circle.
        if (screenIsShown(QPointer<HomeScreen>(this)))
            ui::detach(loadWallet(/*silent=*/true));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTitleBar();
    layout->addWidget(m_titleBar);

    m_body = new QStackedWidget(this);
    auto* loadingPage = new QWidget(m_body);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(new ui::ProgressCircle(36, 3, ui::colors::accent, loadingPage), 0,
                             Qt::AlignCenter);
    // The order of these two calls fixes the page numbers that render relies on: 0 is the loading
    // circle, 1 the cards.
    m_body->addWidget(loadingPage);
    m_body->addWidget(buildContent());
    layout->addWidget(m_body, 1);
    // Writes to the badge, the balance card and the network card, so it has to come after
    // buildTitleBar and buildContent have created their widgets.
    render();
    // Loads start once the screen is in place, shown or not: a wallet started straight into the
    // notification area keeps its window hidden and is still current when the user opens it. (After
    // the cards are laid out: a load that ends at once shows them.)
    QTimer::singleShot(0, this, [this] {
        // The exchange sets the flag and returns its old value, so startUp runs once whether this
        // timer or showEvent gets here first.
        if (!std::exchange(m_started, true))
            startUp();
    });
}

HomeScreen::~HomeScreen() = default;

namespace {

// The logo as decoded from its file. Preparation leaves it in the pixmap cache and the build takes
// it out again: the screen keeps only its scaled copy, and the full-size image is not kept for good.
QPixmap logoPixmap(bool take) {
    const QString key = QStringLiteral("vrnt-home-logo");
    QPixmap pixmap;
    // A miss is normal: preparation may not have run, or the cache may have evicted the image. The
    // file is then decoded on the spot.
    if (QPixmapCache::find(key, &pixmap)) {
        if (take)
            QPixmapCache::remove(key);
        return pixmap;
    }
    pixmap = ui::pngPixmap(Assets::path(QStringLiteral("assets/vrnt.png")));
    // Stored for preparation alone. A build that had to decode the image itself leaves the cache
    // untouched.
    if (!take)
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

// Does the slow one-time work ahead of the build, one piece per call, with step counting up from
// 0. True means another step follows, so step 0 returns true and step 1 ends the series.
// QPixmapCache works only on the main thread, so this must be called there.
bool HomeScreen::prepare(int step) {
    switch (step) {
    case 0:
        // Registering the icon face makes Qt read its font database again.
        ui::Icons::family();
        return true;
    case 1:
        logoPixmap(false);
        return false;
    default:
        return false;
    }
}

void HomeScreen::setRefreshIntervalMs(int ms) {
    // Takes effect for screens constructed after the call.
    g_refreshIntervalMs = ms;
}

void HomeScreen::setUpdateCheckDelayMs(int ms) {
    // Read when startUp runs, not at construction, so a screen that is built but not yet started
    // still picks up the new delay.
    g_updateCheckDelayMs = ms;
}

void HomeScreen::buildTitleBar() {
    m_titleBar = new ui::TitleBar(QString(), this);
    m_titleBar->setBackVisible(false);
    auto* title = new QWidget(m_titleBar);
    auto* row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* name = ui::label(QStringLiteral("Varnet"), ui::TextRole::Title,
                           ui::textFont(ui::type::title, QFont::DemiBold, 1.2), title);
    name->setObjectName(QStringLiteral("titleText"));
    m_badge = new QLabel(title);
    m_badge->setObjectName(QStringLiteral("chainBadge"));
    m_badge->setFont(ui::textFont(ui::type::caption, QFont::DemiBold));
    // The fixed policy holds the badge to its size hint, so its background hugs the text however
    // wide the title bar is.
    m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_titleBar->setTitleWidget(title);
    m_titleBar->addAction(ui::Icon::Refresh, QStringLiteral("Обновить"),
                          [this] { ui::detach(loadWallet()); });
    m_titleBar->addAction(ui::Icon::Logout, QStringLiteral("Выйти из кошелька"),
                          [this] { ui::detach(showResetDialog()); });
}

QWidget* HomeScreen::buildContent() {
    m_scroll = new ui::RefreshScrollArea(m_body);
    connect(m_scroll, &ui::RefreshScrollArea::refreshRequested, this, [this] { ui::detach(loadWallet()); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(16);
    column->addWidget(buildBalanceCard(content));
    column->addWidget(buildActions(content));
    column->addWidget(buildNetworkCard(content));
    column->addStretch(1);
    // Laying the cards out in the scroll area (each widget's polish and size hint) is the larger part
    // of the build: it waits for the next pass of the event loop, so that routing here and the first
    // paint stay within a frame each. The loading page is on view meanwhile.
    content->setParent(m_scroll->viewport());
    // Until setWidget takes the content over, the viewport is its parent and deletes it if the
    // screen is closed early. The timer is bound to this, so in that case the lambda does not run
    // with dangling pointers.
    QTimer::singleShot(0, this, [this, content] { m_scroll->setWidget(content); });
    return m_scroll;
}

QWidget* HomeScreen::buildBalanceCard(QWidget* parent) {
    auto* card = new ui::Card(parent, ui::colors::featureSurface, ui::colors::featureBorder, 1, 20);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);

    auto* logo = new QLabel(card);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAccessibleName(QStringLiteral("VRNT"));
    // Takes the prepared image out of the cache, so a home screen built later without new
    // preparation decodes the file again.
    const QPixmap pixmap = logoPixmap(true);
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels and then tagged with the ratio, so the logo is sharp on dense
    // displays: at a ratio of 1.5 a square image becomes 96 by 96 pixels and still occupies 64 by
    // 64 in the layout.
    QPixmap scaled = pixmap.scaled(QSize(64, 64) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    logo->setPixmap(scaled);
    logo->setFixedSize(64, 64);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto* heading = new QHBoxLayout;
    heading->addWidget(
        ui::label(QStringLiteral("Баланс"), ui::TextRole::Muted, ui::textFont(ui::type::base), card));
    heading->addStretch(1);
    m_eye = ui::iconButton(ui::Icon::Visibility, QString(), ui::colors::textMuted, card, 20);
    // Hiding changes the display alone. m_balance keeps its value, so showing it again needs no
    // request, and a load that ends meanwhile leaves the mask in place.
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_balanceVisible = !m_balanceVisible;
        render();
    });
    heading->addWidget(m_eye);
    layout->addLayout(heading);

    auto* amount = new QHBoxLayout;
    amount->setSpacing(8);
    m_balanceLabel =
        ui::label(QString(), ui::TextRole::Amount, ui::textFont(ui::type::balance, QFont::Bold), card);
    m_balanceLabel->setObjectName(QStringLiteral("balanceValue"));
    // What can be selected is the label's text, so while the balance is hidden a selection yields
    // the mask and not the figure.
    m_balanceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    amount->addWidget(m_balanceLabel, 0, Qt::AlignBaseline);
    amount->addWidget(ui::label(QStringLiteral("VRNT"), ui::TextRole::Muted,
                                ui::textFont(ui::type::heading, QFont::Medium), card),
                      0, Qt::AlignBaseline);
    amount->addStretch(1);
    layout->addLayout(amount);

    auto* addressLine =
        new ui::ClickableRow(QStringLiteral("Копировать адрес"), ui::colors::background, 10, card);
    auto* line = new QHBoxLayout(addressLine);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);
    line->addWidget(ui::iconLabel(ui::Icon::Wallet, ui::colors::textMuted, 18, addressLine));
    m_addressLabel = ui::label(QString(), ui::TextRole::Soft, ui::monoFont(ui::type::note), addressLine);
    m_addressLabel->setObjectName(QStringLiteral("addressText"));
    line->addWidget(m_addressLabel);
    line->addStretch(1);
    line->addWidget(ui::iconLabel(ui::Icon::Copy, ui::colors::accent, 18, addressLine));
    addressLine->makeChildrenTransparent();
    connect(addressLine, &QAbstractButton::clicked, this, &HomeScreen::copyAddress);
    layout->addWidget(addressLine);
    return card;
}

QWidget* HomeScreen::buildActions(QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    struct Action {
        ui::Icon icon;
        QString label;
        std::function<void()> run;
    };
    // The outer list holds the rows, the inner lists their buttons from left to right. The lambdas
    // capture this and read m_address and m_balance when clicked, so an opened screen receives the
    // values of the latest load, not those from the time of the build. Without an address they
    // pass an empty string.
    const QList<QList<Action>> table{
        {{ui::Icon::ArrowUpward, QStringLiteral("Отправить"),
          [this] {
              ui::detach(open(createSendScreen(m_address.value_or(QString()), m_balance), Reload::Always));
          }},
         {ui::Icon::ArrowDownward, QStringLiteral("Купить"),
          [this] { ui::detach(open(createBuyScreen())); }}},
        {{ui::Icon::ArrowUpward, QStringLiteral("Продать"),
          [this] {
              ui::detach(open(createSellScreen(m_address.value_or(QString()), m_balance), Reload::Always));
          }},
         {ui::Icon::Contacts, QStringLiteral("Контакты"),
          [this] { ui::detach(open(createContactsScreen())); }},
         {ui::Icon::QrCode, QStringLiteral("Мой QR"), [this] { ui::detach(showQrDialog()); }}},
        {{ui::Icon::History, QStringLiteral("История"),
          [this] { ui::detach(open(createHistoryScreen(m_address.value_or(QString())))); }},
         {ui::Icon::Wallet, QStringLiteral("Кошельки"),
          [this] { ui::detach(open(createWalletsScreen(), Reload::WhenChanged)); }}},
        {{ui::Icon::CurrencyExchange, QStringLiteral("TRON-кошелёк"),
          [this] { ui::detach(open(createTronWalletScreen())); }}},
    };
    for (const QList<Action>& actions : table) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (const Action& action : actions) {
            auto* button = new home::ActionButton(action.icon, action.label, block);
            // The connection stores its own copy of the function, so it outlives the local table.
            connect(button, &QAbstractButton::clicked, this, action.run);
            // Equal stretch shares the width within a row: three buttons get about a third each, a
            // single one fills the row.
            row->addWidget(button, 1);
        }
        rows->addLayout(row);
    }
    return block;
}

QWidget* HomeScreen::buildNetworkCard(QWidget* parent) {
    auto* card = new ui::Card(parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(2);
    layout->addWidget(ui::label(QStringLiteral("Сеть"), ui::TextRole::Title,
                                ui::textFont(ui::type::heading, QFont::DemiBold), card));
    layout->addSpacing(6);
    // These four rows hold fixed text. The supply and address rows below start empty and get their
    // values from render.
    layout->addWidget(new home::InfoRow(QStringLiteral("Сеть"), QStringLiteral("Varnet"), card));
    layout->addWidget(new home::InfoRow(QStringLiteral("Токен"), QStringLiteral("VRNT"), card));
    layout->addWidget(new home::InfoRow(QStringLiteral("Газ"), QStringLiteral("1 VRNT"), card));
    layout->addWidget(new home::InfoRow(QStringLiteral("Курс"), QStringLiteral("1 USDT = 10 VRNT"), card));
    layout->addSpacing(4);
    layout->addWidget(divider(card));
    layout->addSpacing(4);
    m_supplyRow = new home::InfoRow(QStringLiteral("Всего выпущено"), QString(), card);
    m_supplyRow->setObjectName(QStringLiteral("totalSupply"));
    layout->addWidget(m_supplyRow);
    m_addressesRow = new home::InfoRow(QStringLiteral("Адресов в сети"), QString(), card);
    m_addressesRow->setObjectName(QStringLiteral("totalAddresses"));
    layout->addWidget(m_addressesRow);

    // Groups the divider with the coverage row, so that render hides or shows both with one call.
    m_coverageBlock = new QWidget(card);
    auto* block = new QVBoxLayout(m_coverageBlock);
    block->setContentsMargins(0, 4, 0, 0);
    block->setSpacing(4);
    block->addWidget(divider(m_coverageBlock));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    row->addWidget(ui::label(QStringLiteral("Обеспечение USDT"), ui::TextRole::Muted,
                             ui::textFont(ui::type::base), m_coverageBlock));
    row->addStretch(1);
    m_coverageIcon = new ui::IconLabel(m_coverageBlock);
    m_coverageIcon->setObjectName(QStringLiteral("coverageIcon"));
    m_coverageIcon->setFont(ui::Icons::font(16));
    m_coverageIcon->setFixedSize(16, 16);
    row->addWidget(m_coverageIcon);
    m_coverageText = new QLabel(m_coverageBlock);
    m_coverageText->setObjectName(QStringLiteral("coverageText"));
    m_coverageText->setFont(ui::textFont(ui::type::base, QFont::DemiBold));
    row->addWidget(m_coverageText);
    block->addLayout(row);
    layout->addWidget(m_coverageBlock);
    return card;
}

// Copies the whole state into the widgets and changes no state itself, so it can be called after
// any change of a field. loadWallet calls it after nearly every step, which lets figures appear as
// they arrive.
void HomeScreen::render() {
    // An exact match is needed for the success colour. The initial dash, the no-connection text
    // and any other chain name get the error colour.
    const bool varnet = m_chain == QLatin1String("Varnet");
    m_badge->setText(m_chain);
    m_badge->setAccessibleName(m_chain);
    ui::setRole(m_badge, varnet ? ui::TextRole::Success : ui::TextRole::Error);
    ui::preferEmojiFont(m_badge, m_chain);

    // Fields are written to the widgets even while the loading page is in front, so the cards are
    // already filled when they come into view.
    m_body->setCurrentIndex(m_loading ? 0 : 1);

    m_balanceLabel->setText(m_balanceVisible ? WalletService::formatBalance(m_balance) : kMask);
    const QString eyeName =
        m_balanceVisible ? QStringLiteral("Скрыть баланс") : QStringLiteral("Показать баланс");
    m_eye->setIcon(ui::Icons::icon(m_balanceVisible ? ui::Icon::Visibility : ui::Icon::VisibilityOff,
                                   ui::colors::textMuted, 20));
    m_eye->setToolTip(eyeName);
    m_eye->setAccessibleName(eyeName);
    m_addressLabel->setText(m_address ? WalletService::shortAddress(*m_address) : kNoValue);

    m_supplyRow->setValue(WalletService::formatBalance(m_totalSupply) + QStringLiteral(" VRNT"));
    m_addressesRow->setValue(QString::number(m_totalAddresses));
    m_coverageBlock->setVisible(m_coveragePercent.has_value());
    if (m_coveragePercent) {
        // The percentage is known one step before the flag. In between, and on the first load, a
        // missing flag counts as not backed and the row shows the partial look.
        const bool backed = m_fullyBacked.value_or(false);
        const QString role = backed ? QStringLiteral("backed") : QStringLiteral("partial");
        m_coverageIcon->setIcon(backed ? ui::Icon::Verified : ui::Icon::Info);
        m_coverageIcon->setProperty("fullyBacked", backed);
        ui::setRole(m_coverageIcon, role);
        m_coverageText->setText(home::coverageText(*m_coveragePercent));
        ui::setRole(m_coverageText, role);
    }
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Covers a screen shown before the zero timer fires. Later shows find the flag set and start
    // nothing.
    if (!std::exchange(m_started, true))
        startUp();
}

void HomeScreen::startUp() {
    ui::detach(loadWallet());
    checkUpdate();
    // The first tick comes one full interval after the load started above.
    m_refreshTimer->start();
}

// Reads the address, then balance, version, statistics and reserve one after another. Each wait
// can outlast the screen, so every co_await is followed by a screenIsShown test before a member is
// touched; a new step needs the same test.
QCoro::Task<void> HomeScreen::loadWallet(bool silent) {
    QPointer<HomeScreen> self = this;
    if (!silent) {
        // A load asked for openly puts the loading circle in front until the end of this method.
        m_loading = true;
        render();
    }
    const std::optional<QString> address = co_await WalletService::getAddress();
    if (!screenIsShown(self))
        co_return;
    m_address = address;
    render();
    // Without an address the network steps are skipped, and the figures already on the cards stay.
    if (address) {
        // Detached, so the balance does not wait for the registration. Silent loads leave it out,
        // which keeps the refresh timer from repeating it at every tick.
        if (!silent)
            ui::detach(PushNotificationService::registerToken(*address));
        // One guarded block: the first step that fails marks the network unreachable and skips the
        // rest; what earlier steps wrote stays.
        try {
            // If this succeeds and getVersion then fails, the new balance stays on the card, the
            // statistics and reserve are not requested, and the badge reports no connection.
            const double balance = co_await ApiService::getBalance(*address);
            if (!screenIsShown(self))
                co_return;
            m_balance = balance;
            render();

            const VersionMap version = co_await ApiService::getVersion();
            if (!screenIsShown(self))
                co_return;
            m_chain = version.chain;
            render();

            const NetworkStats stats = co_await ApiService::getStats();
            if (!screenIsShown(self))
                co_return;
            // Stored and rendered before the address count is checked, so a reply with a supply
            // but no count still updates the supply row before the failure is reported.
            m_totalSupply = required(stats.totalSupply);
            render();
            m_totalAddresses = required(stats.totalAddresses);
            render();

            const std::optional<Reserve> reserve = co_await ApiService::getReserve();
            if (!screenIsShown(self))
                co_return;
            // No reserve is not an error: the chain name stays, and so does whatever the coverage
            // row held. It remains hidden if no percentage has ever arrived.
            if (reserve) {
                m_coveragePercent = required(reserve->coveragePercent);
                render();
                // The percentage is on view by now. An unreadable flag ends the load as a failure
                // and leaves m_fullyBacked at its earlier value.
                if (!reserve->fullyBackedReadable)
                    throw UnreadableDocument{};
                m_fullyBacked = reserve->fullyBacked;
            }
        } catch (const std::exception&) {
            // The exception can come out of a wait during which the screen went away, so the test
            // is repeated before m_chain is written.
            if (!screenIsShown(self))
                co_return;
            m_chain = kNoConnection;
        }
    }
    if (!screenIsShown(self))
        co_return;
    // Reached after success, after a failed step and without an address, so the loading circle
    // gives way to the cards in each of these cases.
    m_loading = false;
    render();
}

void HomeScreen::checkUpdate() {
    // A timer of the screen's own rather than a coroutine asleep: a screen closed, or a program
    // ended, before the delay leaves nothing suspended (and never freed) behind it.
    QTimer::singleShot(g_updateCheckDelayMs, this, [this] {
        // The delay gives the user time to leave this screen, so whether it is shown is tested
        // when the timer fires and not when it is set.
        if (screenIsShown(QPointer<HomeScreen>(this)))
            ui::detach(checkForUpdateAndOffer(this), "the update check");
    });
}

void HomeScreen::copyAddress() {
    if (!m_address)
        return;
    // Copies the full address, although the card displays its shortened form.
    QGuiApplication::clipboard()->setText(*m_address);
    ui::showMessage(this, kAddressCopied, ui::colors::neutralBar, 2000);
}

QCoro::Task<void> HomeScreen::showQrDialog() {
    // A copy taken at opening time: the QR code, the text and the copy action stay on one address
    // even if a load changes m_address while the dialog is open.
    const QString address = m_address.value_or(QString());
    auto* dialog = new ui::Dialog(this, QStringLiteral("Мой адрес"));
    dialog->setTitleColor(ui::colors::accent);
    dialog->setTitleCentered(true);

    auto* frame = new QFrame(dialog->panel());
    frame->setObjectName(QStringLiteral("qrFrame"));
    // The 200 pixel code plus a 12 pixel margin on both sides makes 224; the three numbers have to
    // change together.
    frame->setFixedSize(224, 224);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(12, 12, 12, 12);
    frameLayout->addWidget(new ui::QrView(address, 200, frame));
    dialog->body()->addWidget(frame, 0, Qt::AlignHCenter);

    auto* chip =
        new ui::ClickableRow(QStringLiteral("Копировать адрес"), ui::colors::background, 10, dialog->panel());
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(10, 8, 10, 8);
    chipLayout->setSpacing(6);
    chipLayout->addWidget(ui::iconLabel(ui::Icon::Copy, ui::colors::accent, 16, chip));
    auto* full = ui::label(address, ui::TextRole::Soft, ui::monoFont(ui::type::micro), chip);
    full->setObjectName(QStringLiteral("fullAddress"));
    full->setWordWrap(true);
    chipLayout->addWidget(full, 1);
    chip->makeChildrenTransparent();
    // With the dialog as context the connection ends with it, so the captured pointer is not used
    // after the dialog is gone.
    connect(chip, &QAbstractButton::clicked, dialog, [this, dialog, address] {
        QGuiApplication::clipboard()->setText(address);
        // Closes the dialog first, so the message appears over the home screen.
        dialog->done({});
        ui::showMessage(this, kAddressCopied);
    });
    dialog->body()->addWidget(chip);
    dialog->addAction(QStringLiteral("Закрыть"), QVariant(), ui::colors::accent);
    // Nothing of the screen is used after this wait, which is why no QPointer is held here.
    co_await dialog->exec();
}

QCoro::Task<void> HomeScreen::showResetDialog() {
    QPointer<HomeScreen> self = this;
    ui::ConfirmOptions options;
    options.title = QStringLiteral("Выйти из кошелька?");
    options.text =
        QStringLiteral("Убедитесь что сохранили сид-фразу. Без неё восстановить кошелёк невозможно.");
    options.confirmText = QStringLiteral("Выйти");
    options.confirmColor = kLeaveRed;
    const bool leave = co_await ui::confirm(this, options);
    // The screen may have gone while the question was open. In that case even a confirmed answer
    // deletes nothing.
    if (!leave || !screenIsShown(self))
        co_return;
    try {
        co_await WalletService::deleteWallet();
    } catch (const std::exception& error) {
        // The wallet is still stored: staying on the home screen is the truth.
        if (screenIsShown(self))
            ui::showError(this, QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // The deletion is a wait as well, so the screen is tested again before its navigator is looked
    // up.
    if (!screenIsShown(self))
        co_return;
    if (ui::Navigator* nav = ui::Navigator::of(this))
        nav->resetTo(QStringLiteral("/"));
}

// Opens a screen over this one, waits for its result and reloads the wallet according to the
// reload argument.
QCoro::Task<void> HomeScreen::open(QWidget* screen, Reload reload) {
    const std::optional<QVariant> result = co_await ui::Navigator::openOver(this, screen);
    // Without a result the coroutine ends before it touches this again.
    if (!result)
        co_return;
    // Requires a real boolean true. The type test matters because toBool would also turn a
    // non-zero number or most non-empty strings into true.
    const bool changed = result->typeId() == QMetaType::Bool && result->toBool();
    // Always reloads on any result, even false. WhenChanged reloads on true alone, so closing the
    // wallet list with false keeps the figures and sends no requests.
    if (reload == Reload::Always || (reload == Reload::WhenChanged && changed))
        ui::detach(loadWallet());
}
