/*
 * Builds dates from day numbers, and recognises the zone by 12:00 UTC on 5 March reading as 15
 * hours locally.
 */
#include "tests/common/history_dates.h"

namespace history_fixture {

QDateTime local(int day, int hour, int minute) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute));
}

QDateTime utc(int day, int hour, int minute) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::UTC);
}

bool inTestZone() {
    return utc(5, 12).toLocalTime().time().hour() == 15;
}

} // namespace history_fixture
