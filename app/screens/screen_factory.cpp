/*
 * Creates screens and hands them back as plain QWidget pointers, so a caller needs none of the
 * concrete classes. No parent is passed to the new screens, so whoever receives one has to place
 * it under an owner.
 */
#include "app/screens/screen_factory.h"

#include "app/screens/buy_screen.h"
#include "app/screens/contacts_screen.h"
#include "app/screens/history_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/sell_screen.h"
#include "app/screens/send_screen.h"
#include "app/screens/splash_screen.h"
#include "app/screens/tron_wallet_screen.h"
#include "app/screens/wallets_screen.h"

QWidget* createSplashScreen() {
    return new SplashScreen;
}

QWidget* createHomeScreen() {
    return new HomeScreen;
}

bool prepareHomeScreen(int step) {
    return HomeScreen::prepare(step);
}

// The balance goes in by value, so a later refresh in the caller does not change this argument.
QWidget* createSendScreen(const QString& address, double balance) {
    return new SendScreen(address, balance);
}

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

QWidget* createContactsScreen() {
    return new ContactsScreen(/*pickMode=*/false);
}

QWidget* createWalletsScreen() {
    return new WalletsScreen;
}
