#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace tronTransfer {
struct FeeCheck;
} // namespace tronTransfer

namespace ui {
class PrimaryButton;
class TextField;
} // namespace ui

// Buys VRNT with USDT at 10 VRNT per USDT: automatically from the TRON wallet held here (a USDT
// transfer to the operator's deposit address), or by hand from any wallet to the address shown as
// text and QR code. A converter tells what an amount buys. Nothing of a purchase goes to the Varnet
// nodes: an outside gateway credits the VRNT.
class BuyScreen : public QWidget {
    Q_OBJECT
public:
    explicit BuyScreen(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool hasTronWallet() const { return m_hasWallet; }
    bool isBuying() const { return m_phase == Phase::Sending || m_phase == Phase::Waiting; }

private:
    enum class Phase {
        Idle,
        Checking, // the balance or the fee is being read
        Sending,  // signed and on its way to the network
        Waiting,  // the network has it: its receipt is awaited
    };

    QWidget* buildAutomaticCard();
    QWidget* buildInformationCard();
    QWidget* buildInstructionsCard();
    QWidget* buildConverterCard();
    QWidget* buildDepositView();
    void render();
    void setPhase(Phase phase);

    QCoro::Task<void> checkTronWallet();
    // Reads the wallet's USDT into m_usdtBalance; the reason when it could not be read.
    QCoro::Task<QString> readBalance();
    void onConvertInput(const QString& text);
    void swapDirection();
    QCoro::Task<void> buyVrnt();
    QCoro::Task<bool> confirmPurchase(double usdt, const tronTransfer::FeeCheck& fee);
    void copyAddress();

    QString m_depositAddress;
    bool m_usdtToVrnt = true;
    QString m_convertResult;
    bool m_loading = true;
    bool m_hasWallet = false;
    Phase m_phase = Phase::Idle;
    bool m_operationRunning = false;           // a summary is open or a purchase is under way
    std::optional<double> m_usdtBalance = 0.0; // absent when it could not be read
    std::optional<QString> m_tronAddress;

    QWidget* m_automaticCard = nullptr;
    QWidget* m_informationCard = nullptr;
    QLabel* m_balanceLabel = nullptr;
    ui::TextField* m_purchaseField = nullptr;
    ui::PrimaryButton* m_buyButton = nullptr;
    QWidget* m_waiting = nullptr;
    QLabel* m_converterHeading = nullptr;
    ui::TextField* m_converterField = nullptr;
    QWidget* m_resultRows = nullptr;
    QLabel* m_resultLabel = nullptr;
};
