#pragma once

class QWidget;

// Screens that are reached by replacing the current one are built through these functions, so a
// screen does not need the headers (and the dependencies) of the screens it hands over to.

// The screen behind the route "/": the splash screen, which routes on to home or seed.
QWidget* createSplashScreen();

// The hub that follows a stored wallet.
QWidget* createHomeScreen();
