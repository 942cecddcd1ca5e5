#include "app/screens/screen_factory.h"

#include <QLabel>
#include <QVBoxLayout>

// PLACEHOLDER until the home screen lands: an empty screen named "homeScreen", so the hand-over
// from the splash and seed screens can already be driven and checked. Replace the body with
// `return new HomeScreen;` once app/screens/home_screen.h exists.
QWidget* createHomeScreen() {
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("homeScreen"));
    screen->setAccessibleName(QStringLiteral("VRNT Wallet"));
    auto* layout = new QVBoxLayout(screen);
    auto* label = new QLabel(QStringLiteral("VRNT Wallet"), screen);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #D4AF37;"));
    layout->addWidget(label);
    return screen;
}
