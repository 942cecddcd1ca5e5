#pragma once

// The history tests' dates: days of March 2025, and the zone they run in, UTC+3 without daylight
// saving (TZ=MSK-3, which ctest sets: tests/unit/history.cmake), so that local dates and times are
// the same on every machine.

#include <QDateTime>

namespace history_fixture {

// A moment of March 2025 in local time.
QDateTime local(int day, int hour, int minute = 0);
// A moment of March 2025 in UTC.
QDateTime utc(int day, int hour, int minute = 0);
// True when the process runs in the tests' zone; from initTestCase():
//     QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)");
bool inTestZone();

} // namespace history_fixture
