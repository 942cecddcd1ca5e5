/*
 * Creates four of the screens reached from the home screen and runs the update check on its
 * behalf. The check is a coroutine that suspends twice, first for the offer and then for the
 * dialog, and the home widget may go away in between.
 */
#include "app/screens/screen_factory_extra.h"

#include "app/screens/buy_screen.h"
#include "app/screens/history_screen.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/sell_screen.h"
#include "app/screens/tron_wallet_screen.h"
#include "app/services/update_service.h"

#include <QPointer>

#include <cstdio>
#include <optional>

QWidget* createBuyScreen() {
    return new BuyScreen;
}

QWidget* createSellScreen(const QString& address, double balance) {
    return new SellScreen(address, balance);
}

QWidget* createHistoryScreen(const QString& address) {
    return new HistoryScreen(address);
}

QWidget* createTronWalletScreen() {
    return new TronWalletScreen;
}

QCoro::Task<void> checkForUpdateAndOffer(QWidget* home) {
    // Guards against the widget being deleted during the await, when the raw pointer would dangle.
    QPointer<QWidget> self = home;
    // Diagnostics for the developer only, straight to standard error whatever Qt's handler does.
    const auto debugLine = [](const QString& line) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        std::fflush(stderr);
    };
    debugLine(QStringLiteral("🔄 Проверка обновлений..."));
    const std::optional<UpdateOffer> offer = co_await UpdateService::checkForUpdate();
    debugLine(QStringLiteral("🔄 Результат: ") + (offer ? offer->toString() : QStringLiteral("null")));
    // A home screen covered by another one still passes, because the test looks at stack
    // membership.
    if (!offer || !screenIsShown(self))
        co_return;
    co_await UpdateService::showUpdateDialog(self, *offer);
}
