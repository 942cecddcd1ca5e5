#include "app/screens/screen_factory_extra.h"

#include "app/screens/screen_lifetime.h"
#include "app/services/update_service.h"
#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

namespace {

// A stand-in for a screen that does not exist yet: its title, the back arrow and "Скоро".
QWidget* placeholderScreen(const QString& title) {
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("placeholderScreen"));
    screen->setProperty("placeholderTitle", title);
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::TitleBar(title, screen));
    auto* soon = new QLabel(QStringLiteral("Скоро"), screen);
    soon->setAlignment(Qt::AlignCenter);
    soon->setFont(ui::textFont(16));
    soon->setStyleSheet(QStringLiteral("color: #888888;"));
    layout->addWidget(soon, 1);
    return screen;
}

} // namespace

QWidget* createBuyScreen() {
    return placeholderScreen(QStringLiteral("Купить VRNT"));
}

QWidget* createSellScreen(const QString& address, double balance) {
    Q_UNUSED(address);
    Q_UNUSED(balance);
    return placeholderScreen(QStringLiteral("Продать VRNT"));
}

QWidget* createHistoryScreen(const QString& address) {
    Q_UNUSED(address);
    return placeholderScreen(QStringLiteral("История"));
}

QWidget* createTronWalletScreen() {
    return placeholderScreen(QStringLiteral("TRON-кошелёк"));
}

QCoro::Task<void> checkForUpdateAndOffer(QWidget* home) {
    QPointer<QWidget> self = home;
    // Diagnostics for the developer only, straight to standard error whatever Qt's handler does.
    const auto debugLine = [](const QString& line) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        std::fflush(stderr);
    };
    debugLine(QStringLiteral("🔄 Проверка обновлений..."));
    const std::optional<UpdateOffer> offer = co_await UpdateService::checkForUpdate();
    debugLine(QStringLiteral("🔄 Результат: ") + (offer ? offer->toString() : QStringLiteral("null")));
    if (!offer || !screenIsShown(self))
        co_return;
    co_await UpdateService::showUpdateDialog(self, *offer);
}
