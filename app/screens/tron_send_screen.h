#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace ui {
class PrimaryButton;
class TextField;
} // namespace ui

// Sends USDT (TRC-20) from the TRON wallet to a typed TRON address: both inputs checked together, a
// confirmation, then the signed transfer. Closes answering true after a transfer the network took.
class TronSendScreen : public QWidget {
    Q_OBJECT
public:
    TronSendScreen(const QString& address, double balance, QWidget* parent = nullptr);

    static std::optional<QString> validateAddress(const QString& trimmed);
    static std::optional<QString> validateAmount(const QString& trimmed, double balance);

    bool isSending() const { return m_sending; }

private:
    QCoro::Task<void> send();
    QCoro::Task<bool> confirm(const QString& recipient, double amount);
    void render();

    QString m_sender;
    double m_balance;
    bool m_sending = false;
    bool m_operationRunning = false; // a summary is open or a transfer is under way

    ui::TextField* m_recipient = nullptr;
    ui::TextField* m_amount = nullptr;
    ui::PrimaryButton* m_sendButton = nullptr;
};
