#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// Screens that the home screen opens but that are built elsewhere. Until a screen exists its
// factory returns a clearly marked stand-in; each body is swapped for the real screen as it lands,
// so the home screen never changes for it.
QWidget* createBuyScreen();
QWidget* createSellScreen(const QString& address, double balance);
QWidget* createHistoryScreen(const QString& address);
QWidget* createTronWalletScreen();

// The part of the home screen's update check that follows its delay: ask for update information
// and, when a newer version is offered and `home` is still shown, open the update dialog over it.
QCoro::Task<void> checkForUpdateAndOffer(QWidget* home);
