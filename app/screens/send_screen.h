#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace ui {
class PrimaryButton;
class TextField;
} // namespace ui

namespace sending {
class ScannerView;
}

// Sends VRNT from the active address: recipient typed, picked from the address book or scanned,
// amount checked against the balance handed over (with the 1 VRNT fee), a confirmation summary, then
// the transfer. Closes after a transfer the network accepted.
class SendScreen : public QWidget {
    Q_OBJECT
public:
    SendScreen(const QString& address, double balance, QWidget* parent = nullptr);
    ~SendScreen() override;

    bool isScanning() const { return m_scanning; }
    bool isSending() const { return m_sending; }
    sending::ScannerView* scanner() const { return m_scanner; }

private:
    QWidget* buildForm();
    void render();

    QCoro::Task<void> send();
    QWidget* buildScanner();
    QCoro::Task<bool> confirm(const QString& recipient, double amount);
    QCoro::Task<void> pickContact();
    void setScanning(bool scanning);
    void onScanned(const QString& text);
    void closeScreen();

    // Arguments.
    QString m_sender;
    double m_balance;

    // View state (the two field texts live in their line edits).
    bool m_sending = false;
    bool m_operationRunning = false; // a summary is open or a transfer is under way
    bool m_scanning = false;
    std::optional<QString> m_addressError;
    std::optional<QString> m_amountError;
    // The transfer went through while another screen (the address book) lay on top.
    bool m_closeWhenOnTop = false;

    QStackedWidget* m_body = nullptr;
    ui::TextField* m_recipient = nullptr;
    ui::TextField* m_amount = nullptr;
    ui::PrimaryButton* m_sendButton = nullptr;
    QWidget* m_scannerPage = nullptr;
    sending::ScannerView* m_scanner = nullptr;
};
