#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QPropertyAnimation;

namespace ui {
class QrView;
class RefreshScrollArea;
} // namespace ui

// The TRON wallet: creates it once (showing its phrase once), then shows the USDT and TRX balances,
// the address as text and QR code, and leads to the USDT send screen.
class TronWalletScreen : public QWidget {
    Q_OBJECT
public:
    explicit TronWalletScreen(QWidget* parent = nullptr);

    bool hasWallet() const { return m_hasWallet; }
    bool isLoading() const { return m_loading; }
    QString address() const { return m_address.value_or(QString()); }
    // Absent when the last load could not read them.
    std::optional<double> usdtBalance() const { return m_usdt; }
    std::optional<double> trxBalance() const { return m_trx; }
    // The wallet view's scroll area (the "Получить" button scrolls it to its end).
    ui::RefreshScrollArea* scrollArea() const { return m_scroll; }

private:
    QCoro::Task<void> init();
    QCoro::Task<void> loadBalances();
    QCoro::Task<void> createWallet();
    QCoro::Task<void> showSeedPhraseDialog(const QString& phrase);
    QCoro::Task<void> openSend();
    void copyAddress();
    void scrollToEnd();
    QWidget* buildCreateWalletView();
    QWidget* buildWalletView();
    void render();

    bool m_loading = true;
    bool m_hasWallet = false;
    std::optional<QString> m_address;
    std::optional<double> m_usdt = 0.0;
    std::optional<double> m_trx = 0.0;
    bool m_balancesStale = false; // the send screen saw a transfer burn its fee

    QToolButton* m_refresh = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_createView = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_walletView = nullptr;
    ui::RefreshScrollArea* m_scroll = nullptr;
    QLabel* m_usdtLabel = nullptr;
    QLabel* m_trxLabel = nullptr;
    QLabel* m_addressLabel = nullptr;
    ui::QrView* m_qr = nullptr;
    QPropertyAnimation* m_scrollAnimation = nullptr;
};
