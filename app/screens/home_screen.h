#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace ui {
class IconLabel;
class RefreshScrollArea;
class TitleBar;
} // namespace ui

namespace home {
class InfoRow;
}

// The main screen of an existing wallet: balance and address of the active VRNT address, the
// network's state and statistics, and the hub that opens every other screen. It refreshes itself
// silently on a timer and is where the user leaves the wallet.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 10000;
    static constexpr int kUpdateCheckDelayMs = 2000;

    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    // Periods for screens created afterwards; tests shorten them instead of waiting.
    static void setRefreshIntervalMs(int ms);
    static void setUpdateCheckDelayMs(int ms);

    // Loads one part of what the first build of the screen would otherwise load in the same pass
    // (the icon face, the logo), so that a screen waiting before it (the splash) can spread that
    // work over several passes of the event loop. Returns whether steps remain; step 0 comes first.
    // The text faces are left to the build: faces loaded ahead were kept beside the build's own.
    static bool prepare(int step);

    QTimer* refreshTimer() const { return m_refreshTimer; }

    // The view state, read-only.
    const std::optional<QString>& address() const { return m_address; }
    double balance() const { return m_balance; }
    bool isLoading() const { return m_loading; }
    bool isBalanceVisible() const { return m_balanceVisible; }
    QString chain() const { return m_chain; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTitleBar();
    QWidget* buildContent();
    QWidget* buildBalanceCard(QWidget* parent);
    QWidget* buildActions(QWidget* parent);
    QWidget* buildNetworkCard(QWidget* parent);
    void render();

    void startUp();
    QCoro::Task<void> loadWallet(bool silent = false);
    void checkUpdate();
    void copyAddress();
    QCoro::Task<void> showQrDialog();
    QCoro::Task<void> showResetDialog();

    // Opens another screen over this one; on its return the wallet is loaded again when `reload`
    // says the screen may have changed it: always (a transfer may have been sent), or only when it
    // answered true (the wallet list changed the current wallet).
    enum class Reload { Never, Always, WhenChanged };
    QCoro::Task<void> open(QWidget* screen, Reload reload = Reload::Never);

    // View state.
    std::optional<QString> m_address;
    double m_balance = 0;
    bool m_loading = true;
    bool m_balanceVisible = true;
    QString m_chain;
    double m_totalSupply = 0;
    qint64 m_totalAddresses = 0;
    std::optional<double> m_coveragePercent;
    std::optional<bool> m_fullyBacked;
    QTimer* m_refreshTimer;
    bool m_started = false;

    // Widgets that render() keeps in line with the state.
    ui::TitleBar* m_titleBar = nullptr;
    QLabel* m_badge = nullptr;
    QStackedWidget* m_body = nullptr;
    ui::RefreshScrollArea* m_scroll = nullptr;
    QToolButton* m_eye = nullptr;
    QLabel* m_balanceLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
    home::InfoRow* m_supplyRow = nullptr;
    home::InfoRow* m_addressesRow = nullptr;
    QWidget* m_coverageBlock = nullptr;
    ui::IconLabel* m_coverageIcon = nullptr;
    QLabel* m_coverageText = nullptr;
};
