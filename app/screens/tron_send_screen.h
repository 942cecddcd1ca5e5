#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace tronTransfer {
struct FeeCheck;
} // namespace tronTransfer

namespace ui {
class PrimaryButton;
class TextField;
} // namespace ui

// Sends USDT (TRC-20) from the TRON wallet to a typed TRON address: both inputs checked together, the
// network fee, a confirmation, then the signed transfer followed to its receipt. Closes answering
// true once the chain confirmed the transfer or its outcome is still open.
class TronSendScreen : public QWidget {
    Q_OBJECT
public:
    // `balance` is the USDT the wallet screen read; absent when it could not be read.
    TronSendScreen(const QString& address, std::optional<double> balance, QWidget* parent = nullptr);

    static std::optional<QString> validateAddress(const QString& trimmed);
    // An unknown balance refuses no amount: the chain itself refuses what the wallet does not hold.
    static std::optional<QString> validateAmount(const QString& trimmed, std::optional<double> balance);

    bool isSending() const { return m_phase == Phase::Sending || m_phase == Phase::Waiting; }

Q_SIGNALS:
    // A transfer failed on chain and burnt its fee: the wallet's balances are no longer what it read.
    void balancesChanged();

private:
    enum class Phase {
        Idle,
        CheckingFee, // the fee and the TRX balance are being read
        Sending,     // signed and on its way to the network
        Waiting,     // the network has it: its receipt is awaited
    };

    QCoro::Task<void> send();
    QCoro::Task<bool> confirm(const QString& recipient, double amount, const tronTransfer::FeeCheck& fee);
    void setPhase(Phase phase);
    void render();

    QString m_sender;
    std::optional<double> m_balance;
    Phase m_phase = Phase::Idle;
    bool m_operationRunning = false; // a summary is open or a transfer is under way

    ui::TextField* m_recipient = nullptr;
    ui::TextField* m_amount = nullptr;
    QWidget* m_waiting = nullptr;
    ui::PrimaryButton* m_sendButton = nullptr;
};
