#include "tests/common/screen_test.h"

#include "app/platform/sealed_storage.h"
#include "app/services/http_client.h"

#include <QTest>

namespace gui {

ScreenTest::ScreenTest() {
    // The key file stands in for the Secret Service, which a test machine may not have.
    SealedStorage::useKeyFileOnly(m_keys.path());
}

void ScreenTest::setUp(Network network) {
    QVERIFY(m_keys.isValid());
    m_settings.emplace();
    switch (network) {
    case Network::Devnet:
        m_devnet.emplace();
        useConfig(m_devnet->config());
        break;
    case Network::Refused: {
        Config config = Config::defaults();
        const QString refused = QStringLiteral("http://127.0.0.1:1");
        config.nodes = {refused, refused, refused};
        useConfig(config);
        break;
    }
    case Network::Unchanged:
        break;
    }
}

void ScreenTest::tearDown() {
    m_window.reset();
    // Loads of the closed screens may still be walking the node list; let them end before the
    // configuration they read is swapped back. (A generous bound: under wine on a loaded machine a
    // walk over nodes that do not answer takes longer than QTest's default five seconds.)
    QTRY_COMPARE_WITH_TIMEOUT(HttpClient::inFlight(), 0, 30000);
    m_config.reset();
    m_settings.reset();
    m_devnet.reset();
}

void ScreenTest::useConfig(const Config& config) {
    m_config.reset(); // the earlier one first, so that the new one saves the original
    m_config.emplace(config);
}

TestWindow& ScreenTest::openWindow(ui::RootView::RouteFactory rootRoute) {
    m_window.reset();
    return m_window.emplace(std::move(rootRoute));
}

} // namespace gui
