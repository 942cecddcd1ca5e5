#include "app/screens/screen_factory_extra.h"

#include "app/ui/theme.h"
#include "app/ui/title_bar.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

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
    Q_UNUSED(home);
    // No update service yet: the check finds nothing to offer.
    qInfo().noquote() << QStringLiteral("🔄 Проверка обновлений...");
    qInfo().noquote() << QStringLiteral("🔄 Результат: null");
    co_return;
}
