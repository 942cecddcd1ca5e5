#pragma once

#include <QString>

class QWidget;

// Screens that the home screen opens but that are built elsewhere. Until a screen exists its
// factory returns a clearly marked stand-in; each body is swapped for the real screen as it lands,
// so the home screen never changes for it.
QWidget* createBuyScreen();
QWidget* createSellScreen(const QString& address, double balance);
QWidget* createHistoryScreen(const QString& address);
QWidget* createTronWalletScreen();
