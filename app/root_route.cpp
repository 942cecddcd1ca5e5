#include "app/varnet_app.h"

#include "app/screens/screen_factory.h"

// The route "/": the splash screen, which routes on to the home or the seed screen.
QWidget* VarnetApp::createRootRoute() {
    return createSplashScreen();
}
