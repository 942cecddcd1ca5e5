#include "app/varnet_app.h"

#include "app/ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

// PLACEHOLDER until the splash screen lands: the route "/" will be `new SplashScreen`. Until
// then a plain screen in the theme's colours with the wallet's name in gold.
QWidget* VarnetApp::createRootRoute() {
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("screen"));
    screen->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(screen);
    auto* title = new QLabel(kTitle, screen);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(ui::textFont(28, QFont::DemiBold, 1.2));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(ui::colors::gold)));
    title->setAccessibleName(kTitle);
    layout->addWidget(title);
    return screen;
}
