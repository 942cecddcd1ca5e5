/*
 * Drives the twelve-word phrase screen in a real test window, the way a user or a screen reader
 * would, and checks what it shows and what it stores. Before every case and every data row, init
 * opens a fresh screen in an active window, and cleanup undoes changes to the asset root and the
 * data key. Cases find buttons, fields and messages by their visible or accessible text, so the
 * constants at the top must match the screen's wording exactly. Successful cases end on the home
 * screen and compare settings and WalletService results with the phrase that was entered; failing
 * ones check that the screen stays and no wallet appears.
 */
#include "app/platform/assets.h"
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/screens/seed_screen.h"
#include "app/screens/seed_screen/word_field.h"
#include "app/services/wallet_service.h"
#include "app/ui/theme.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>
#include <utility>

namespace {

// Differs only in its last word from twelve times "abandon", which confirmErrors expects to be
// refused for its checksum.
const QString kValid = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
// Serves as the earlier wallet in the restore case. It must differ from kValid, or an overwrite
// that never happened would go unnoticed.
const QString kOtherValid =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");

// In create mode the main button carries this label until a phrase is generated, and kWrittenDown
// afterwards. Looking for one or the other is how the cases tell the two states apart.
const QString kGenerate = QStringLiteral("Создать новый кошелёк");
const QString kWrittenDown = QStringLiteral("Я записал фразу — войти");
const QString kRestore = QStringLiteral("Восстановить кошелёк");
// Both part labels are also the beginning of a longer button label above, so button lookups have
// to compare the whole text and not a prefix.
const QString kCreateTab = QStringLiteral("Создать");
const QString kRestoreTab = QStringLiteral("Восстановить");
const QString kNotice = QStringLiteral("Запишите слова по порядку. Без них кошелёк не восстановить!");

// Numbers start at 1, as in SeedScreen::wordField: fieldName(3) is "Слово 3", which holds index 2
// of a word list.
QString fieldName(int number) {
    return QStringLiteral("Слово %1").arg(number);
}

// Takes the class by its meta-object name, so the home screen's header is not needed here. A null
// screen gives false, which lets QTRY_VERIFY keep polling while no screen is current.
bool isHomeScreen(const QWidget* screen) {
    return screen && (screen->inherits("HomeScreen") || screen->objectName() == QLatin1String("homeScreen"));
}

QList<QPushButton*> suggestionButtons(const WordField* field) {
    QList<QPushButton*> shown;
    for (QPushButton* button : field->findChildren<QPushButton*>()) {
        // Visibility is judged relative to the window, so a button inside a hidden popup or
        // container is left out even though it still exists as a child.
        if (button->isVisibleTo(field->window()))
            shown.append(button);
    }
    return shown;
}

// Keeps the order of the buttons, so comparing the result with a list checks the order of the
// suggestions as well as their text.
QStringList shownSuggestions(const WordField* field) {
    QStringList words;
    for (const QPushButton* button : suggestionButtons(field))
        words.append(button->text());
    return words;
}

// The words in field order, typed as a user would.
bool typePhrase(const QWidget* in, const QStringList& words) {
    // Stops at the first field that cannot be typed into and reports it through the result,
    // because QVERIFY can only be used in a function returning void. Empty words are typed too, so
    // the list index and the field number stay in step.
    for (int i = 0; i < words.size(); ++i) {
        if (!gui::typeInto(in, fieldName(i + 1), words.at(i)))
            return false;
    }
    return true;
}

// Empty fields still add their separators: twelve empty fields give eleven spaces, not an empty
// string. Callers that expect nothing therefore trim the result first.
QString fieldTexts(const SeedScreen* screen) {
    QStringList texts;
    for (int n = 1; n <= SeedScreen::kWordCount; ++n)
        texts.append(screen->wordField(n)->text());
    return texts.join(QLatin1Char(' '));
}

// Reads the sealed setting itself, so the comparison is with what reached the store and not with
// what a screen still holds.
QString storedMnemonic() {
    return SealedStorage::unseal(SettingsStore::readText(QStringLiteral("wallet_seed")).value_or(QString()));
}

} // namespace

class TestSeedScreen : public gui::ScreenTest {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        setUp(Network::Refused);
        openWindow([] { return new SeedScreen; });
        // Keyboard focus exists only in the active window. Without this step and the wait after
        // it, the hasFocus checks in the focus cases would fail whatever the screen did.
        QApplication::setActiveWindow(m_window->root());
        QVERIFY(QTest::qWaitForWindowActive(m_window->root()));
        m_screen = gui::currentScreen<SeedScreen>(*m_window);
        QVERIFY(m_screen);
    }
    // Runs after a failed case as well. worksWithoutWordList moves the asset root and the storage
    // case may stop with a damaged key file on disk; either would spoil the cases that follow.
    void cleanup() {
        tearDown();
        Assets::setRoot(QStringLiteral(VRNT_SOURCE_DIR));
        QFile::remove(QDir(keyFolder()).filePath(QStringLiteral("sealed_storage.key")));
    }

    // The tab buttons must agree with mode() from the start, and the notice to write the words
    // down must wait until there are words to write.
    void startsEmptyInCreateMode() {
        QCOMPARE(m_screen->mode(), SeedScreen::Mode::Create);
        QVERIFY(gui::findButton(m_screen, kGenerate));
        QVERIFY(gui::findButton(m_screen, kCreateTab)->isChecked());
        QVERIFY(!gui::findButton(m_screen, kRestoreTab)->isChecked());
        GUI_VERIFY_ACCESSIBLE(m_screen);
        QVERIFY(!gui::hasText(m_screen, kNotice));
        // The BIP-39 list has exactly 2048 words, so any other size means the list was not read in
        // full.
        QCOMPARE(m_screen->wordList().size(), 2048);
        for (int n = 1; n <= SeedScreen::kWordCount; ++n) {
            QLineEdit* edit = gui::findField(m_screen, fieldName(n));
            QVERIFY2(edit, qPrintable(fieldName(n)));
            QVERIFY(edit->text().isEmpty());
        }
    }

    void fieldsSitInSixRowsOfTwo() {
        // Steps over the odd numbers, so the pairs are 1 and 2, 3 and 4, up to 11 and 12: six rows
        // with the odd field on the left.
        for (int n = 1; n <= SeedScreen::kWordCount; n += 2) {
            const QWidget* left = m_screen->wordField(n);
            const QWidget* right = m_screen->wordField(n + 1);
            QCOMPARE(left->y(), right->y());
            QVERIFY(left->x() < right->x());
            // Field n - 2 is the left field of the row above. The first row has none, hence the
            // guard.
            if (n > 1)
                QVERIFY(left->y() > m_screen->wordField(n - 2)->y());
        }
    }

    // The rows fix the rules for suggestions: at least two letters, at most five words, matched by
    // their beginning and kept in list order.
    void suggestions_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one letter") << "a" << QStringList{};
        QTest::newRow("two letters, first five in list order")
            << "ab" << QStringList{"abandon", "ability", "able", "about", "above"};
        // Typed text is trimmed and lowered before matching, so " AB" gives the same five words as
        // "ab".
        QTest::newRow("capitals and spaces")
            << " AB" << QStringList{"abandon", "ability", "able", "about", "above"};
        QTest::newRow("fewer than five") << "zo" << QStringList{"zone", "zoo"};
        QTest::newRow("whole word is offered") << "zoo" << QStringList{"zoo"};
        QTest::newRow("no match") << "qx" << QStringList{};
    }
    void suggestions() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        GUI_TYPE(m_screen, fieldName(3), typed);
        QCOMPARE(shownSuggestions(m_screen->wordField(3)), expected);
        // Looks at both neighbours of field 3 and at the two ends, so a suggestion list shown
        // under the wrong field is caught.
        for (int n : {1, 2, 4, 12})
            QVERIFY(shownSuggestions(m_screen->wordField(n)).isEmpty());
    }

    void deletingBackToOneLetterHidesSuggestions() {
        GUI_TYPE(m_screen, fieldName(1), QStringLiteral("ab"));
        QCOMPARE(shownSuggestions(m_screen->wordField(1)).size(), 5);
        // A real key press takes "ab" back to "a", one letter below the minimum, so the five
        // suggestions must go.
        QTest::keyClick(m_screen->wordField(1)->edit(), Qt::Key_Backspace);
        gui::settle();
        QVERIFY(shownSuggestions(m_screen->wordField(1)).isEmpty());
    }

    // Field 4 stands for the fields that have a successor; field 12 is the last and has nowhere to
    // pass the focus.
    void choosingSuggestionMovesFocus_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("field 4 hands on to field 5") << 4;
        QTest::newRow("field 12 ends editing") << 12;
    }
    void choosingSuggestionMovesFocus() {
        QFETCH(int, field);
        GUI_TYPE(m_screen, fieldName(field), QStringLiteral("abo"));
        const QList<QPushButton*> rows = suggestionButtons(m_screen->wordField(field));
        QCOMPARE(rows.size(), 2); // about, above
        // The second row is the one clicked, so a screen that always took the first suggestion
        // would leave "about" in the field and fail.
        QCOMPARE(rows.at(1)->text(), QStringLiteral("above"));
        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        gui::settle();

        QCOMPARE(m_screen->wordField(field)->text(), QStringLiteral("above"));
        QVERIFY(shownSuggestions(m_screen->wordField(field)).isEmpty());
        if (field < SeedScreen::kWordCount) {
            QVERIFY(m_screen->wordField(field + 1)->edit()->hasFocus());
        } else {
            // After the last word the focus may be nowhere or on a widget outside the screen, but
            // not on any child of the screen.
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(!focused || !m_screen->isAncestorOf(focused));
        }
    }

    // Field 11 is the last one with a successor, so together with field 12 it pins the point where
    // moving on stops.
    void enterMovesFocus_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("field 1") << 1;
        QTest::newRow("field 11") << 11;
        QTest::newRow("field 12") << 12;
    }
    void enterMovesFocus() {
        QFETCH(int, field);
        QLineEdit* edit = m_screen->wordField(field)->edit();
        // The field is still empty when Return is pressed: moving on does not depend on a word
        // having been entered.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        gui::settle();
        if (field < SeedScreen::kWordCount) {
            QVERIFY(m_screen->wordField(field + 1)->edit()->hasFocus());
        } else {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(!focused || !m_screen->isAncestorOf(focused));
        }
    }

    void confirmErrors_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("message");
        QStringList missingSeventh = kValid.split(' ');
        // List indexes are one below field numbers, so index 6 is field 7 and, further down, index
        // 11 is field 12.
        missingSeventh[6] = QString();
        QStringList spacesOnly = kValid.split(' ');
        spacesOnly[11] = QStringLiteral("   ");
        QStringList misspelt = kValid.split(' ');
        // Fields 3 and 9 are both wrong, yet the expected message names only field 3: the check
        // reports the first word it fails on.
        misspelt[2] = QStringLiteral("abandn");
        misspelt[8] = QStringLiteral("zoom");
        QTest::newRow("field 7 empty") << kRestoreTab << missingSeventh << "Заполните все 12 слов";
        QTest::newRow("field 12 only spaces") << kRestoreTab << spacesOnly << "Заполните все 12 слов";
        QTest::newRow("first misspelt word is named")
            << kRestoreTab << misspelt << "Слово 3 не найдено в BIP-39 словаре: \"abandn\"";
        // Every word here is in the list and every field is filled, so only the checksum can
        // refuse the phrase.
        QTest::newRow("wrong checksum")
            << kRestoreTab << QStringList(12, QStringLiteral("abandon")) << "Неверная сид-фраза";
        // Create mode confirms whatever the fields hold once a phrase was generated.
        QTest::newRow("generated then edited")
            << kCreateTab << QStringList(12, QStringLiteral("zoo")) << "Неверная сид-фраза";
    }
    void confirmErrors() {
        QFETCH(QString, tab);
        QFETCH(QStringList, words);
        QFETCH(QString, message);
        QString confirmLabel = kRestore;
        // The create tab is already selected, but its confirm button appears only after a phrase
        // has been generated, so that step comes before typing.
        if (tab == kCreateTab) {
            GUI_CLICK(m_screen, kGenerate);
            confirmLabel = kWrittenDown;
        } else {
            GUI_CLICK(m_screen, kRestoreTab);
        }
        QVERIFY(typePhrase(m_screen, words));
        GUI_CLICK(m_screen, confirmLabel);

        QVERIFY2(gui::hasText(m_screen, message), qPrintable(m_screen->errorText()));
        QCOMPARE(gui::findLabel(m_screen, message)->palette().color(QPalette::WindowText),
                 QColor(0xFF, 0x44, 0x44));
        // A refused phrase must leave the user on this screen, and no address may have been
        // written by then.
        QVERIFY(gui::currentScreen<SeedScreen>(*m_window));
        QVERIFY(!SettingsStore::contains(QStringLiteral("wallet_address")));

        // Any edit takes the message away.
        GUI_TYPE(m_screen, fieldName(5), QStringLiteral("abandon"));
        QVERIFY(!gui::hasText(m_screen, message));
    }

    void messageClearedBySwitchAndGeneration_data() {
        QTest::addColumn<QString>("action");
        // Clicking the part that is already selected counts as a switch too, and has to clear the
        // message just like a change to the other part.
        QTest::newRow("same part again") << kRestoreTab;
        QTest::newRow("other part") << kCreateTab;
    }
    void messageClearedBySwitchAndGeneration() {
        QFETCH(QString, action);
        GUI_CLICK(m_screen, kRestoreTab);
        // Confirming twelve empty fields is the shortest way to get a message on the screen.
        GUI_CLICK(m_screen, kRestore);
        QVERIFY(gui::hasText(m_screen, QStringLiteral("Заполните все 12 слов")));
        GUI_CLICK(m_screen, action);
        // Checks the screen's own state and the visible text separately, since a label could stay
        // behind after the state is cleared.
        QVERIFY(m_screen->errorText().isEmpty());
        QVERIFY(!gui::hasText(m_screen, QStringLiteral("Заполните все 12 слов")));
    }

    void createStoresFieldsAndGoesHome() {
        GUI_CLICK(m_screen, kGenerate);
        // Taken before confirming, because the fields can no longer be read once the home screen
        // has replaced this one.
        const QString generated = fieldTexts(m_screen);
        QCOMPARE(generated.split(' ').size(), 12);
        QVERIFY(WalletService::validateMnemonic(generated));
        QVERIFY(gui::hasText(m_screen, kNotice));
        QVERIFY(!gui::findButton(m_screen, kGenerate));

        GUI_CLICK(m_screen, kWrittenDown);
        QTRY_VERIFY(isHomeScreen(m_window->current()));
        QCOMPARE(storedMnemonic(), generated);
        QCOMPARE(SettingsStore::readText(QStringLiteral("wallet_address")),
                 WalletService::deriveAddress(generated, 0));
        // A new wallet starts with one address at index 0, which matches the index the stored
        // address was derived with.
        QCOMPARE(SettingsStore::readInt(QStringLiteral("wallet_count")), 1);
        QCOMPARE(SettingsStore::readInt(QStringLiteral("wallet_active_index")), 0);
        // Home must be the only screen left, so that going back cannot bring the phrase into view
        // again.
        QCOMPARE(m_window->navigator()->depth(), 1);
        QVERIFY(!m_window->navigator()->back());
    }

    void restoreStoresLowerCaseAndGoesHome() {
        // An earlier wallet is overwritten.
        WalletService::saveWalletSync(kOtherValid);
        // With this call, a count left over from the earlier wallet would show up in the later
        // check that exactly one address exists.
        WalletService::addWalletSync();

        GUI_CLICK(m_screen, kRestoreTab);
        QVERIFY(gui::findButton(m_screen, kRestore));
        QVERIFY(!gui::hasText(m_screen, kNotice));
        QStringList words = kValid.split(' ');
        // Stray spaces and capitals at both ends of the phrase must be gone from the stored text,
        // which is compared with the plain kValid.
        words[0] = QStringLiteral("  ABANDON ");
        words[11] = QStringLiteral("About");
        QVERIFY(typePhrase(m_screen, words));
        GUI_CLICK(m_screen, kRestore);

        QTRY_VERIFY(isHomeScreen(m_window->current()));
        QCOMPARE(storedMnemonic(), kValid);
        QCOMPARE(*WalletService::getAddressSync(), WalletService::deriveAddress(kValid, 0));
        QCOMPARE(WalletService::getAllAddressesSync().size(), 1);
        QCOMPARE(WalletService::getActiveIndexSync(), 0);
        QVERIFY(!m_window->navigator()->back());
        QVERIFY(isHomeScreen(m_window->current()));
    }

    // The switch as a screen reader works it: its toggle action, never a click.
    void switchFollowsAccessibilityToggles() {
        const auto toggle = [this](const QString& part) {
            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(gui::findButton(m_screen, part));
            // A failed check here returns from the lambda only and the case runs on; the mode
            // comparison after the call then sees that nothing was toggled.
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        // Gives the create button first and the restore button second, so (false, true) means
        // restore is selected. Reading both shows that exactly one is checked.
        const auto checked = [this] {
            return std::pair(gui::findButton(m_screen, kCreateTab)->isChecked(),
                             gui::findButton(m_screen, kRestoreTab)->isChecked());
        };
        toggle(kRestoreTab);
        QCOMPARE(m_screen->mode(), SeedScreen::Mode::Restore);
        QCOMPARE(checked(), std::pair(false, true));
        QVERIFY(gui::findButton(m_screen, kRestore));

        toggle(kRestoreTab); // unchecking the selected part changes nothing
        QCOMPARE(m_screen->mode(), SeedScreen::Mode::Restore);
        QCOMPARE(checked(), std::pair(false, true));

        toggle(kCreateTab);
        QCOMPARE(m_screen->mode(), SeedScreen::Mode::Create);
        QCOMPARE(checked(), std::pair(true, false));
        QVERIFY(gui::findButton(m_screen, kGenerate));
    }

    void switchingModeDiscardsEverything() {
        GUI_CLICK(m_screen, kGenerate);
        const QString first = fieldTexts(m_screen);
        // Create is already the selected part, so this click changes no mode, yet it must still
        // throw the generated phrase away.
        GUI_CLICK(m_screen, kCreateTab);
        QCOMPARE(fieldTexts(m_screen).trimmed(), QString());
        QVERIFY(!gui::hasText(m_screen, kNotice));
        QVERIFY(gui::findButton(m_screen, kGenerate));

        GUI_CLICK(m_screen, kGenerate);
        // Two random twelve-word phrases coincide with negligible probability, so equal texts
        // would mean the first phrase was kept.
        QVERIFY(fieldTexts(m_screen) != first);

        // Leaves a suggestion list open in field 2, so the switch has to close that as well as
        // empty the fields.
        GUI_TYPE(m_screen, fieldName(2), QStringLiteral("ab"));
        GUI_CLICK(m_screen, kRestoreTab);
        QCOMPARE(m_screen->mode(), SeedScreen::Mode::Restore);
        QCOMPARE(fieldTexts(m_screen).trimmed(), QString());
        QVERIFY(shownSuggestions(m_screen->wordField(2)).isEmpty());
        QVERIFY(!gui::hasText(m_screen, kNotice));

        // Back to create mode: the phrase generated before is gone too.
        GUI_CLICK(m_screen, kCreateTab);
        QVERIFY(gui::findButton(m_screen, kGenerate));
    }

    // Storing can fail: a damaged data key (nothing can be sealed) or a settings folder that
    // cannot be written (read-only home, full disk). The failure is shown, the phrase stays in the
    // fields, nothing is stored, and once the cause is gone the same phrase can be confirmed.
    void storingFailureIsShownAndCanBeRetried_data() {
        QTest::addColumn<bool>("unwritableFolder");
        QTest::newRow("damaged data key") << false;
        QTest::newRow("unwritable settings folder") << true;
    }

    void storingFailureIsShownAndCanBeRetried() {
        QFETCH(bool, unwritableFolder);
        const QString keyFile = QDir(keyFolder()).filePath(QStringLiteral("sealed_storage.key"));
        // Being optional, the guard exists only in the row that needs it. It can be ended early
        // for the retry, and otherwise ends when the case returns, even after a failed check.
        std::optional<ScopedUnwritableSettings> unwritable;
        if (unwritableFolder) {
            if (!kStorageFaultsAvailable)
                QSKIP("no stand-in for an unwritable folder on this system");
            unwritable.emplace();
        } else {
#ifdef Q_OS_WIN
            QSKIP("DPAPI keeps no data key that a test could damage");
#endif
            // Opening for writing replaces the file's content, leaving five bytes in place of a
            // key. The QFile goes out of scope with this block, so the bytes are written out
            // before the confirm button is clicked.
            QFile damaged(keyFile);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("short");
        }
        GUI_CLICK(m_screen, kRestoreTab);
        const QStringList words = kValid.split(' ');
        QVERIFY(typePhrase(m_screen, words));
        GUI_CLICK(m_screen, kRestore);

        // Only the prefix is compared, because the rest of the message depends on which of the two
        // causes is at work.
        QVERIFY2(m_screen->errorText().startsWith(QStringLiteral("Ошибка: ")),
                 qPrintable(m_screen->errorText()));
        QVERIFY(gui::hasText(m_screen, m_screen->errorText()));
        // The error text must not repeat any of the phrase; "abandon" is eleven of its twelve
        // words.
        QVERIFY(!m_screen->errorText().contains(QStringLiteral("abandon")));
        QVERIFY(!m_screen->isBusy());
        QAbstractButton* button = gui::findButton(m_screen, kRestore);
        QVERIFY(button && button->isEnabled());
        QCOMPARE(button->text(), kRestore);
        QVERIFY(gui::currentScreen<SeedScreen>(*m_window));
        QVERIFY(!WalletService::hasWalletSync());
        QStringList shown;
        for (int number = 1; number <= 12; ++number)
            shown.append(m_screen->wordField(number)->edit()->text());
        QCOMPARE(shown, words);

        // True exactly in the row that created the guard. Ending it comes first, then the store is
        // pointed back at this test's settings file.
        if (unwritable) {
            unwritable.reset();
            SettingsStore::useFile(m_settings->filePath());
        } else {
            QVERIFY(QFile::remove(keyFile));
        }
        // Nothing is typed again: the retry uses the words that the failed attempt left in the
        // fields.
        GUI_CLICK(m_screen, kRestore);
        QTRY_VERIFY(isHomeScreen(m_window->current()));
        QCOMPARE(storedMnemonic(), kValid);
    }

    void worksWithoutWordList() {
        QTemporaryDir noAssets;
        // The empty root must be set before the window is opened again, since the screen made by
        // init was built with the word list available.
        Assets::setRoot(noAssets.path());
        openWindow([] { return new SeedScreen; });
        // A local pointer is used because m_screen still refers to the screen that init opened.
        auto* screen = gui::currentScreen<SeedScreen>(*m_window);
        QVERIFY(screen);
        QVERIFY(screen->wordList().isEmpty());

        GUI_CLICK(screen, kRestoreTab);
        GUI_TYPE(screen, fieldName(1), QStringLiteral("ab"));
        QVERIFY(shownSuggestions(screen->wordField(1)).isEmpty());

        // The list check is skipped; the mnemonic check still knows its own list.
        QStringList words = kValid.split(' ');
        // With the list loaded, this word in field 3 gives the "не найдено" message; without it
        // the phrase gets as far as the mnemonic check and fails there.
        words[2] = QStringLiteral("abandn");
        QVERIFY(typePhrase(screen, words));
        GUI_CLICK(screen, kRestore);
        QCOMPARE(screen->errorText(), QStringLiteral("Неверная сид-фраза"));

        GUI_TYPE(screen, fieldName(3), QStringLiteral("abandon"));
        GUI_CLICK(screen, kRestore);
        QTRY_VERIFY(isHomeScreen(m_window->current()));
    }

private:
    // Set again by init for every case. The cases stop using it once the home screen has taken
    // over, so it is not read after its screen is replaced.
    SeedScreen* m_screen = nullptr;
};

// The theme is applied before the first screen is built. The result of qExec becomes the exit
// code, so it is zero only when no case failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::Theme::apply(app);
    TestSeedScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seed_screen.moc"
