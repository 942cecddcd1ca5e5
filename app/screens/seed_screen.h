#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class WordField;

namespace ui {
class PrimaryButton;
}

// Creating a new twelve-word mnemonic or restoring one by typing it, with word suggestions from
// the BIP39 English list. On success the wallet is stored and the screen is replaced by home.
class SeedScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Create, Restore };
    static constexpr int kWordCount = 12;

    explicit SeedScreen(QWidget* parent = nullptr);
    ~SeedScreen() override;

    Mode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }
    // The list loaded from "assets/bip39_en.txt"; empty when the asset could not be read.
    const QStringList& wordList() const { return m_wordList; }
    // Field 1 to 12.
    WordField* wordField(int number) const;

private:
    void loadBip39Words();
    void generateNew();
    void onWordChanged(int field, const QString& text);
    void selectSuggestion(int field, const QString& word);
    void clearAll();
    QCoro::Task<void> confirm();

    void setMode(Mode mode);
    void focusAfter(int field);
    void render();

    // View state.
    Mode m_mode = Mode::Create;
    std::optional<QString> m_generated;
    bool m_busy = false;
    QString m_error;
    QStringList m_wordList;
    std::array<QStringList, kWordCount> m_suggestions;

    // Widgets.
    QPushButton* m_createTab;
    QPushButton* m_restoreTab;
    QFrame* m_notice;
    QScrollArea* m_scroll;
    std::array<WordField*, kWordCount> m_fields{};
    QLabel* m_errorLabel;
    ui::PrimaryButton* m_button;
};
