#pragma once

#include <QString>

class QWidget;

// The screens that one screen hands over to or opens are built through these functions, so a
// screen does not need the headers (and the dependencies) of the screens it leads to. The route
// "/" (root_route), the splash, the seed and the home screen use them.

// The screen behind the route "/": the splash screen, which routes on to home or seed.
QWidget* createSplashScreen();

// The hub that follows a stored wallet.
QWidget* createHomeScreen();
// One step of loading what the home screen's first build needs; whether steps remain.
bool prepareHomeScreen(int step);

// What the home screen opens.
QWidget* createSendScreen(const QString& address, double balance);
QWidget* createBuyScreen();
QWidget* createSellScreen(const QString& address, double balance);
QWidget* createHistoryScreen(const QString& address);
QWidget* createTronWalletScreen();
// The address book to keep (not to pick a recipient from).
QWidget* createContactsScreen();
// The wallet list; its result is true when it changed the current wallet.
QWidget* createWalletsScreen();
