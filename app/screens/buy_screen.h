#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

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
    bool isBuying() const { return m_buying; }

private:
    QWidget* buildAutomaticCard();
    QWidget* buildInformationCard();
    QWidget* buildInstructionsCard();
    QWidget* buildConverterCard();
    QWidget* buildDepositView();
    void render();

    QCoro::Task<void> checkTronWallet();
    void onConvertInput(const QString& text);
    void swapDirection();
    QCoro::Task<void> buyVrnt();
    QCoro::Task<bool> confirmPurchase(double usdt);
    void copyAddress();

    QString m_depositAddress;
    bool m_usdtToVrnt = true;
    QString m_convertResult;
    bool m_loading = true;
    bool m_hasWallet = false;
    bool m_buying = false;
    bool m_operationRunning = false; // a summary is open or a purchase is under way
    double m_usdtBalance = 0.0;
    std::optional<QString> m_tronAddress;

    QWidget* m_automaticCard = nullptr;
    QWidget* m_informationCard = nullptr;
    QLabel* m_balanceLabel = nullptr;
    ui::TextField* m_purchaseField = nullptr;
    ui::PrimaryButton* m_buyButton = nullptr;
    QLabel* m_converterHeading = nullptr;
    ui::TextField* m_converterField = nullptr;
    QWidget* m_resultRows = nullptr;
    QLabel* m_resultLabel = nullptr;
};
