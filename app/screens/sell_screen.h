#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace ui {
class PrimaryButton;
class TextField;
} // namespace ui

// Sells VRNT for USDT at 10 VRNT per USDT: a redemption request to the Varnet nodes, which take the
// VRNT and pay the USDT to a TRON address (the wallet's own by default). Closes answering true after
// a sale.
class SellScreen : public QWidget {
    Q_OBJECT
public:
    SellScreen(const QString& address, double balance, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }

private:
    QCoro::Task<void> loadSavedTronAddress();
    void toggleOwnAddress();
    void pasteAddress();
    void showTronAddress(const QString& address);
    void updatePreview();
    QCoro::Task<void> sell();
    QCoro::Task<bool> confirmSale(double amount, double usdt, const QString& tronAddress);
    void showError(const QString& text);
    void render();

    const QString m_address;
    const double m_balance;
    bool m_busy = false;
    bool m_operationRunning = false; // a summary is open or a sale is under way
    QString m_preview = QStringLiteral("0.00");
    bool m_useMyAddress = false;
    std::optional<QString> m_savedTronAddress;

    ui::TextField* m_amountField = nullptr;
    ui::TextField* m_tronField = nullptr;
    QLabel* m_previewLabel = nullptr;
    QPushButton* m_addressLink = nullptr;
    ui::PrimaryButton* m_sellButton = nullptr;
};
