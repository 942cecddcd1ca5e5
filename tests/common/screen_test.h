#pragma once

// The ground every screen test stands on, as a base class of the test object:
//     class TestHomeScreen : public gui::ScreenTest {
//         Q_OBJECT
//     private Q_SLOTS:
//         void init() { setUp(); }
//         void cleanup() { tearDown(); }
//         void loads() { m_devnet->ledger().mint(...); openWindow([] { return new HomeScreen; }); ... }
//     };
// A key folder of its own for the sealed secrets (for the life of the test program), and for each
// test function a private settings store, the network it asks for and the window it opens.

#include "tests/common/devnet_fixture.h"
#include "tests/common/gui_helpers.h"
#include "tests/common/test_env.h"

#include <QObject>
#include <QTemporaryDir>

#include <optional>

namespace gui {

class ScreenTest : public QObject {
protected:
    // What the wallet's configuration points at during a test function.
    enum class Network {
        Devnet,  // a devnet of its own on ephemeral ports (m_devnet)
        Refused, // three nodes that refuse every connection at once
        Unchanged,
    };

    ScreenTest();

    // From the test's init(): a private settings store and the network.
    void setUp(Network network = Network::Devnet);
    // From the test's cleanup(): the window closes, the requests still under way end (before the
    // configuration they read is put back), then the configuration, the settings and the devnet go.
    void tearDown();

    // Replaces the configuration until tearDown, which puts back the one from before setUp.
    void useConfig(const Config& config);
    // The window of this test function with the given screen as its route "/".
    TestWindow& openWindow(ui::RootView::RouteFactory rootRoute);
    QString keyFolder() const { return m_keys.path(); }

    std::optional<DevnetFixture> m_devnet;
    std::optional<ScopedSettings> m_settings;
    std::optional<TestWindow> m_window;

private:
    QTemporaryDir m_keys;
    std::optional<ScopedConfig> m_config;
};

} // namespace gui
