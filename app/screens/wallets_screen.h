#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class WalletCard;
class WalletsAddButton;

namespace ui {
class TitleBar;
}

// The addresses derived from the stored mnemonic, each with its balance; opened on top of home.
// A tap on a card makes that address active and closes the screen with the result true.
class WalletsScreen : public QWidget {
    Q_OBJECT
public:
    explicit WalletsScreen(QWidget* parent = nullptr);
    ~WalletsScreen() override;

    bool isLoading() const { return m_loading; }
    bool isAdding() const { return m_adding; }
    int activeIndex() const { return m_activeIndex; }
    QStringList addresses() const { return m_addresses; }
    // The cards in index order.
    QList<WalletCard*> cards() const { return m_cards; }

private:
    // Reads the list, the active index and every balance; a failed balance read counts as 0.
    // Failures of the wallet store itself go to the caller.
    QCoro::Task<void> loadWallets();
    // loadWallets for the start and the refresh action, which have nobody to pass a failure to.
    QCoro::Task<void> reload();
    QCoro::Task<void> addWallet();
    QCoro::Task<void> switchWallet(int index);
    void copyAddress(const QString& address);
    void showSuccess(const QString& text);
    void showError(const QString& text);
    void render();

    // View state.
    QStringList m_addresses;
    QHash<QString, double> m_balances;
    int m_activeIndex = 0;
    bool m_loading = true;
    bool m_adding = false;

    // Widgets.
    ui::TitleBar* m_titleBar;
    QStackedWidget* m_body;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QList<WalletCard*> m_cards;
    WalletsAddButton* m_addButton;
};
