#pragma once

#include <QAbstractButton>

class QLabel;
class QPushButton;

// One address of the wallets screen: badge, name, short address, balance. A click on the card
// is a switch to it; a click on the short address is a copy only (copyRequested).
class WalletCard : public QAbstractButton {
    Q_OBJECT
public:
    WalletCard(int index, const QString& address, QWidget* parent = nullptr);

    int index() const { return m_index; }
    QString address() const { return m_address; }
    bool isActive() const { return m_active; }
    QString balanceText() const;
    QPushButton* addressButton() const { return m_addressButton; }

    void setActive(bool active);
    void setBalance(double balance);

    QSize sizeHint() const override;

Q_SIGNALS:
    void copyRequested(const QString& address);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void describe();

    int m_index;
    QString m_address;
    bool m_active = false;
    QLabel* m_badge;
    QLabel* m_name;
    QLabel* m_activeLabel;
    QPushButton* m_addressButton;
    QLabel* m_balance;
    QLabel* m_unit;
};
