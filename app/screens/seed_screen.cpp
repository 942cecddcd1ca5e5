/*
 * Lets the user generate or type a twelve-word phrase, checks it and stores it as the wallet.
 * Tabs, word fields and the button feed handlers that change the view state (mode, generated
 * phrase, suggestions, error, busy flag) and then call render(), which copies that state into the
 * widgets. The words themselves live only in the fields, and confirm() reads them from there in
 * both modes. Fields are numbered from 1 in signals and messages but stored from 0 in the arrays.
 */
#include "app/screens/seed_screen.h"

#include "app/crypto/bip39.h"
#include "app/platform/assets.h"
#include "app/screens/screen_factory.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/seed_screen/word_field.h"
#include "app/services/wallet_service.h"
#include "app/ui/buttons.h"
#include "app/ui/detach.h"
#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kWordListAsset = QStringLiteral("assets/bip39_en.txt");

const QString kCreate = QStringLiteral("Создать");
const QString kRestore = QStringLiteral("Восстановить");
const QString kNotice = QStringLiteral("Запишите слова по порядку. Без них кошелёк не восстановить!");
const QString kGenerateLabel = QStringLiteral("Создать новый кошелёк");
const QString kWrittenDownLabel = QStringLiteral("Я записал фразу — войти");
const QString kRestoreLabel = QStringLiteral("Восстановить кошелёк");
const QString kFillAll = QStringLiteral("Заполните все 12 слов");
const QString kInvalidPhrase = QStringLiteral("Неверная сид-фраза");

QPushButton* modeTab(const QString& text, QWidget* parent) {
    auto* tab = new QPushButton(text, parent);
    tab->setObjectName(QStringLiteral("modeTab"));
    tab->setAccessibleName(text);
    tab->setCheckable(true);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setMinimumHeight(40);
    return tab;
}

QWidget* header(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Varnet"), box);
    name->setFont(ui::textFont(ui::type::brand, QFont::Bold));
    ui::setRole(name, ui::TextRole::Title);
    name->setAlignment(Qt::AlignCenter);
    auto* wallet = new QLabel(QStringLiteral("Wallet"), box);
    wallet->setFont(ui::textFont(ui::type::heading, QFont::Normal, 3));
    ui::setRole(wallet, ui::TextRole::Muted);
    wallet->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    layout->addWidget(wallet);
    return box;
}

QFrame* notice(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("seedNotice"));
    box->setAccessibleName(kNotice);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(ui::iconLabel(ui::Icon::Warning, ui::colors::accent, 22, box), 0, Qt::AlignTop);
    auto* text = new QLabel(kNotice, box);
    text->setWordWrap(true);
    text->setFont(ui::textFont(ui::type::note));
    ui::setRole(text, ui::TextRole::Accent);
    layout->addWidget(text, 1);
    return box;
}

} // namespace

SeedScreen::SeedScreen(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(header(this));

    auto* switchBox = new QFrame(this);
    switchBox->setObjectName(QStringLiteral("modeSwitch"));
    auto* switchRow = new QHBoxLayout(switchBox);
    switchRow->setContentsMargins(4, 4, 4, 4);
    switchRow->setSpacing(4);
    m_createTab = modeTab(kCreate, switchBox);
    m_restoreTab = modeTab(kRestore, switchBox);
    switchRow->addWidget(m_createTab);
    switchRow->addWidget(m_restoreTab);
    column->addWidget(switchBox);
    // A tap on either part, the selected one too, starts that mode afresh.
    connect(m_createTab, &QPushButton::clicked, this, [this] { setMode(Mode::Create); });
    connect(m_restoreTab, &QPushButton::clicked, this, [this] { setMode(Mode::Restore); });
    // A screen reader's toggle action flips a part's checked state without a click: checking the
    // other part switches the mode, unchecking the selected one is undone. Exactly one part is
    // checked, always the one of the current mode.
    const auto followToggle = [this](Mode mode, bool checked) {
        // Choosing the other part ends up in setMode, whose render() toggles both buttons and so
        // comes back here. The recursion stops because m_mode already holds the new mode by then:
        // the part just checked matches it, and the part just unchecked does not.
        if (checked && m_mode != mode)
            setMode(mode);
        else if (!checked && m_mode == mode)
            render();
    };
    connect(m_createTab, &QPushButton::toggled, this,
            [followToggle](bool checked) { followToggle(Mode::Create, checked); });
    connect(m_restoreTab, &QPushButton::toggled, this,
            [followToggle](bool checked) { followToggle(Mode::Restore, checked); });

    m_notice = notice(this);
    column->addWidget(m_notice);

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from word to word, and the page follows
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAccessibleName(QStringLiteral("Слова сид-фразы"));
    auto* grid = new QWidget(m_scroll);
    auto* rows = new QGridLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(10);
    rows->setVerticalSpacing(10);
    for (int i = 0; i < kWordCount; ++i) {
        auto* field = new WordField(i + 1, grid);
        // Two words share a row, read from left to right: index 4, the fifth word, lands in row 2,
        // column 0.
        rows->addWidget(field, i / 2, i % 2, Qt::AlignTop);
        connect(field, &WordField::wordChanged, this, &SeedScreen::onWordChanged);
        connect(field, &WordField::suggestionChosen, this, &SeedScreen::selectSuggestion);
        connect(field, &WordField::submitted, this, &SeedScreen::focusAfter);
        m_fields[static_cast<size_t>(i)] = field;
    }
    rows->setColumnStretch(0, 1);
    rows->setColumnStretch(1, 1);
    // The empty row 6 below the words takes up the spare height, so the fields stay packed at the
    // top.
    rows->setRowStretch(kWordCount / 2, 1);
    m_scroll->setWidget(grid);
    column->addWidget(m_scroll, 1);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("seedError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setFont(ui::textFont(ui::type::note));
    ui::setRole(m_errorLabel, ui::TextRole::Error);
    column->addWidget(m_errorLabel);

    m_button = new ui::PrimaryButton(kGenerateLabel, this);
    // One button serves three steps: generating a phrase, confirming the generated one and
    // confirming a restored one. A slot cannot await, so the coroutine is handed to ui::detach.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_mode == Mode::Create && !m_generated)
            generateNew();
        else
            ui::detach(confirm());
    });
    column->addWidget(m_button);

    // Both calls come last because render() touches the widgets created above. It also checks the
    // tab of the starting mode, which nothing has done until now.
    loadBip39Words();
    render();
}

SeedScreen::~SeedScreen() = default;

// Numbers outside 1 to 12 give null. selectSuggestion and focusAfter use the result without a
// check, so they rely on numbers that come from the fields themselves.
WordField* SeedScreen::wordField(int number) const {
    if (number < 1 || number > kWordCount)
        return nullptr;
    return m_fields[static_cast<size_t>(number - 1)];
}

// If the asset is missing the list stays empty: no suggestions appear, and confirm() skips its
// word-by-word check. Trimming also removes the carriage return of Windows line ends, and lower
// case matches the form in which typed words are compared.
void SeedScreen::loadBip39Words() {
    const std::optional<QByteArray> bytes = Assets::load(kWordListAsset);
    if (!bytes)
        return;
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString word = line.trimmed().toLower();
        if (!word.isEmpty())
            m_wordList.append(word);
    }
}

// Reached only while no phrase has been generated. On failure m_generated therefore stays empty
// and the button goes on offering generation.
void SeedScreen::generateNew() {
    QString phrase;
    try {
        phrase = crypto::bip39::generateMnemonic();
    } catch (const std::exception& error) {
        // Only a failing random source gets here; without one no phrase may be offered at all.
        m_error = QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what());
        render();
        return;
    }
    // From here on render() shows the notice and the button turns into the confirmation step.
    m_generated = phrase;
    const QStringList words = phrase.split(QLatin1Char(' '));
    for (int i = 0; i < kWordCount; ++i)
        m_fields[static_cast<size_t>(i)]->setText(words.value(i));
    // Setting a field's text from code emits no wordChanged, so suggestions left from earlier
    // typing have to be dropped by hand.
    m_suggestions.fill({});
    m_error.clear();
    render();
}

// Runs on each edit by the user and replaces the suggestions of that field alone. Any earlier
// error disappears as well, since the text it spoke of has changed.
void SeedScreen::onWordChanged(int field, const QString& text) {
    const QString typed = text.trimmed().toLower();
    m_error.clear();
    QStringList matches;
    // Below two characters the match list stays empty, which also closes suggestions that were
    // open. From two on, the first matches in list order are taken until
    // WordField::kMaxSuggestions is reached.
    if (typed.size() >= 2) {
        for (const QString& word : std::as_const(m_wordList)) {
            if (word.startsWith(typed)) {
                matches.append(word);
                if (matches.size() == WordField::kMaxSuggestions)
                    break;
            }
        }
    }
    m_suggestions[static_cast<size_t>(field - 1)] = matches;
    render();
}

// The suggestions are cleared here because the field's setText does not trigger onWordChanged.
// Focus moves last: render() hides the chosen row, and hiding a focused widget can make Qt shift
// the focus by itself.
void SeedScreen::selectSuggestion(int field, const QString& word) {
    wordField(field)->setText(word);
    m_suggestions[static_cast<size_t>(field - 1)].clear();
    render();
    focusAfter(field);
}

// Field 3 passes the focus to field 4, while field 12 has no successor.
void SeedScreen::focusAfter(int field) {
    if (field < kWordCount) {
        wordField(field + 1)->edit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // After the last word editing ends: nothing of this screen keeps the keyboard focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

// Resets the words and everything derived from them, but neither changes the mode nor redraws; the
// caller has to call render() afterwards.
void SeedScreen::clearAll() {
    for (WordField* field : m_fields)
        field->setText({});
    m_suggestions.fill({});
    m_generated.reset();
    m_error.clear();
}

// Also runs for the mode already selected, so tapping the active tab wipes the typed words and a
// generated phrase. m_mode must be set before render(), because the toggled signals raised there
// are compared with it.
void SeedScreen::setMode(Mode mode) {
    m_mode = mode;
    m_error.clear();
    clearAll();
    render();
}

// Checks go from cheap and specific to general: empty fields, then unknown words, then the phrase
// as a whole. The first failure sets m_error and ends the coroutine before anything is stored,
// leaving the fields as they are for correction.
QCoro::Task<void> SeedScreen::confirm() {
    QStringList words;
    for (WordField* field : m_fields)
        words.append(field->text().trimmed().toLower());
    const QString phrase = words.join(QLatin1Char(' '));

    // An empty string compares equal to a null one, so fields holding nothing or only spaces are
    // both caught.
    if (words.contains(QString())) {
        m_error = kFillAll;
        render();
        co_return;
    }
    if (!m_wordList.isEmpty()) {
        // Stops at the first unknown word and reports its position counted from 1, so index 6 is
        // named as word 7.
        for (int i = 0; i < kWordCount; ++i) {
            if (!m_wordList.contains(words.at(i))) {
                m_error = QStringLiteral("Слово %1 не найдено в BIP-39 словаре: \"%2\"")
                              .arg(i + 1)
                              .arg(words.at(i));
                render();
                co_return;
            }
        }
    }
    // Words that are all in the list can still form an invalid phrase. When the list failed to
    // load, this is the only check on what the words say.
    if (!WalletService::validateMnemonic(phrase)) {
        m_error = kInvalidPhrase;
        render();
        co_return;
    }

    // Set and drawn before the await, so the button shows the busy state while the wallet is being
    // stored.
    m_busy = true;
    m_error.clear();
    render();
    // The screen may be deleted while the coroutine is suspended, so after the await no member may
    // be touched until this pointer has been tested.
    QPointer<SeedScreen> self = this;
    try {
        co_await WalletService::saveWallet(phrase);
    } catch (const std::exception& error) {
        // Storing can fail (the sealed storage may be unreachable); staying busy would leave the
        // user with a dead screen, so the failure is shown and the phrase can be confirmed again.
        if (!screenIsShown(self))
            co_return;
        m_busy = false;
        m_error = QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what());
        render();
        co_return;
    }
    // If the screen was closed in the meantime the wallet is stored all the same; only the move to
    // the home screen is dropped.
    if (!screenIsShown(self))
        co_return;
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        navigator->replace(createHomeScreen());
}

// Derives the widgets from the state and can be called at any time after construction. It may
// re-enter through the tabs' toggled signals, which fire only when a checked state really changes.
void SeedScreen::render() {
    m_createTab->setChecked(m_mode == Mode::Create);
    m_restoreTab->setChecked(m_mode == Mode::Restore);
    // The warning to write the words down appears only once there is a generated phrase, never
    // while restoring.
    m_notice->setVisible(m_mode == Mode::Create && m_generated.has_value());
    for (int i = 0; i < kWordCount; ++i)
        m_fields[static_cast<size_t>(i)]->setSuggestions(m_suggestions[static_cast<size_t>(i)]);
    m_errorLabel->setText(m_error);
    m_errorLabel->setAccessibleName(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    if (m_mode == Mode::Restore)
        m_button->setLabel(kRestoreLabel);
    else
        m_button->setLabel(m_generated ? kWrittenDownLabel : kGenerateLabel);
    m_button->setBusy(m_busy);
}
