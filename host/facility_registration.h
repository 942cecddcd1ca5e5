#pragma once

#include <QStringList>

namespace host {

class UiEngine;
class Win32Window;

// Registers the six facilities with the engine in their fixed order: messaging core, local
// notifications, screen information, system tray, URL launcher, window manager.
void RegisterFacilities(UiEngine& engine, Win32Window& window);

// The registration names, in registration order.
QStringList facilityNames();

} // namespace host
