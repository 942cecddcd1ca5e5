/*
 * Creates the facilities and hands them to the engine by unique_ptr, each under its registration
 * name, while the engine's facility table takes the pointer that adopt returns. Names are matched
 * by position, so a change to the list's order must be made in both functions.
 */
#include "host/facility_registration.h"

#include "engine/qt/simple_facilities.h"
#include "engine/qt/system_tray_facility.h"
#include "host/local_notifications_facility.h"
#include "host/ui_engine.h"
#include "host/window_manager_facility.h"

namespace host {

QStringList facilityNames() {
    return {QStringLiteral("messaging_core"), QStringLiteral("local_notifications"),
            QStringLiteral("screen_info"),    QStringLiteral("system_tray"),
            QStringLiteral("url_launcher"),   QStringLiteral("window_manager")};
}

void RegisterFacilities(UiEngine& engine, Win32Window& window) {
    const QStringList names = facilityNames();
    engine::Facilities& facilities = engine.facilities();
    facilities.messaging = engine.adopt(names[0], std::make_unique<engine::QtMessagingCore>());
    facilities.notifications = engine.adopt(names[1], std::make_unique<QtLocalNotifications>());
    facilities.screen = engine.adopt(names[2], std::make_unique<engine::QtScreenInfo>());
    facilities.tray = engine.adopt(names[3], std::make_unique<engine::QtSystemTray>());
    facilities.urls = engine.adopt(names[4], std::make_unique<engine::QtUrlLauncher>());
    // EngineWindow casts this entry back to QtWindowManager; with another type there, close
    // requests would not be intercepted and BringToFront would do nothing.
    facilities.window = engine.adopt(names[5], std::make_unique<QtWindowManager>(window));
}

} // namespace host
