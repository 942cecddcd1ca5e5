#pragma once

#include "engine/facilities.h"

#include <QObject>

namespace host {

// The local-notifications facility: desktop notifications through the freedesktop notification
// service on the session bus, and the desktop's alert sound. Neither ever blocks the UI thread,
// and a failure is silent.
class QtLocalNotifications final : public QObject, public engine::LocalNotifications {
    Q_OBJECT
public:
    bool show(const QString& title, const QString& message) override;
    void playAlertSound() override;
};

} // namespace host
