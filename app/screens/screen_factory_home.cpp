/*
 * Creates the home screen without a parent, as a plain QWidget.
 */
#include "app/screens/home_screen.h"
#include "app/screens/screen_factory.h"

QWidget* createHomeScreen() {
    return new HomeScreen;
}
