#pragma once

#include "app/ui/navigator.h"

#include <QPointer>
#include <QWidget>

// Whether a screen is still part of its navigator's stack (covered or not). A disposed screen is
// taken out of the stack at once but deleted only later, so a QPointer alone would still see it
// alive for a moment; asynchronous steps must drop their outcome in that window too.
template <typename Screen> bool screenIsShown(const QPointer<Screen>& screen) {
    if (!screen)
        return false;
    const ui::Navigator* navigator = ui::Navigator::of(screen.data());
    return !navigator || navigator->indexOf(screen.data()) >= 0;
}
