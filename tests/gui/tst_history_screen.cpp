// The history screen against the devnet on loopback: loading, the list with its chips, search and
// cards, the empty states, the chart tab, refresh and pull-to-refresh, and the CSV export with its
// message bars. Runs with TZ=MSK-3 (see tests/unit/history.cmake). With VRNT_SCREENSHOT_DIR set,
// the list, the chart and the export bar are also saved there as PNG files.
#include "app/history/csv_export.h"
#include "app/history/history_model.h"
#include "app/platform/work_pool.h"
#include "app/screens/history_screen.h"
#include "app/screens/history_screen/chart_view.h"
#include "app/screens/history_screen/record_card.h"
#include "app/ui/progress_circle.h"
#include "app/ui/refresh_scroll_area.h"
#include "app/ui/theme.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/history_dates.h"
#include "tests/common/ledger_records.h"
#include "tests/common/screen_test.h"
#include "tests/common/test_env.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using history_fixture::addLedgerRecord;
using history_fixture::utc;

// Windows takes the documents folder from the user's profile (SHGetKnownFolderPath), which a test
// cannot move to a temporary one: the export would write into the real folder. tst_history_csv
// covers the file itself there.
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS() QSKIP("the documents folder cannot be moved for a test on Windows")
#else
#define SKIP_ON_WINDOWS()
#endif

namespace {

const QString me = DevnetFixture::address(0xA11CE);
const QString other = DevnetFixture::address(0xB0B);

// Four records of `me`: an incoming transfer, an outgoing one, a purchase and an operator credit.
void seedFour(devnet::Ledger& ledger) {
    addLedgerRecord(ledger, u"admin_mint"_s, QString(), me, 7, utc(1, 9));
    addLedgerRecord(ledger, u"mint"_s, u"USDT"_s, me, 50, utc(2, 9));
    addLedgerRecord(ledger, u"transfer"_s, other, me, 100, utc(5, 6, 7)); // 05.03.2025 09:07 local
    addLedgerRecord(ledger, u"transfer"_s, me, other, 30, utc(6, 12));
}

// Every node answers "/transactions" with this body.
void serveTransactions(DevnetFixture& fx, const QJsonArray& records) {
    devnet::Fault fault =
        devnet::Fault::answer(200, QJsonDocument(records).toJson(QJsonDocument::Compact), "application/json");
    fault.path = u"/transactions"_s;
    fx.setAllFaults(fault);
}

bool isLoading(const QWidget* screen) {
    for (const ui::ProgressCircle* circle : screen->findChildren<ui::ProgressCircle*>()) {
        if (circle->isVisibleTo(screen->window()) &&
            !qobject_cast<ui::RefreshScrollArea*>(circle->parentWidget()))
            return true;
    }
    return false;
}

bool shown(const QWidget* w) {
    return w && w->isVisibleTo(w->window());
}

// Types into the search field key by key. QTest::keyClicks takes Latin-1 only, and the search
// must also be tried with Cyrillic text.
void typeSearch(const QWidget* screen, const QString& text) {
    QLineEdit* edit = gui::findField(screen, u"Поиск"_s);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    if (!edit->text().isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), text);
    gui::settle();
}

void screenshot(const gui::TestWindow& w, const QString& name) {
    const QString dir = qEnvironmentVariable("VRNT_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.root()->grab().save(QDir(dir).filePath(name));
}

} // namespace

class TestHistoryScreen : public gui::ScreenTest {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QString documents() const { return m_home.filePath(u"Documents"_s); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)");
        // The export goes to the documents directory: keep it inside a temporary home.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", QFile::encodeName(m_home.path()));
#ifndef Q_OS_WIN
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents());
#endif
    }

    void init() {
        setUp();
        QDir(documents()).removeRecursively();
        QFile::remove(documents());
        QVERIFY(QDir().mkpath(documents()));
    }
    void cleanup() {
        tearDown();
    }

    void listChipsAndSearch() {
        DevnetFixture& fx = *m_devnet;
        seedFour(fx.ledger());
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();

        // Loading: only the progress indicator, no tab content.
        QVERIFY(isLoading(screen));
        QVERIFY(!gui::hasText(screen, u"Найдено: "_s, true));
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 4"_s));
        QVERIFY(!isLoading(screen));
        QCOMPARE(fx.node(0).requests().first().query, u"address="_s + me + u"&limit=50"_s);

        // Cards, newest first as the node delivered them.
        QVERIFY(gui::hasText(screen, u"-30 VRNT"_s));
        QVERIFY(gui::hasText(screen, u"Кому: T00000...000b0b"_s));
        QVERIFY(gui::hasText(screen, u"+100 VRNT"_s));
        QVERIFY(gui::hasText(screen, u"От: T00000...000b0b"_s));
        QVERIFY(gui::hasText(screen, u"05.03.2025 09:07"_s));
        GUI_VERIFY_ACCESSIBLE(screen);
        QVERIFY(gui::hasText(screen, u"Пополнение (USDT)"_s));
        QVERIFY(gui::hasText(screen, u"От: USDT"_s));
        QVERIFY(gui::hasText(screen, u"Начисление"_s));
        QVERIFY(gui::hasText(screen, u"+7 VRNT"_s));

        // "Все" is selected at start; choosing another chip filters at once, without a fetch.
        const int fetches = fx.node(0).requestCount(u"/transactions"_s);
        QVERIFY(gui::findButton(screen, u"Все"_s)->isChecked());
        GUI_CLICK(screen, u"Исходящие"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 1"_s));
        QVERIFY(gui::hasText(screen, u"-30 VRNT"_s));
        QVERIFY(!gui::hasText(screen, u"+100 VRNT"_s));
        QVERIFY(gui::findButton(screen, u"Исходящие"_s)->isChecked());
        QVERIFY(!gui::findButton(screen, u"Все"_s)->isChecked());
        GUI_CLICK(screen, u"Исходящие"_s); // again: stays selected
        QVERIFY(gui::findButton(screen, u"Исходящие"_s)->isChecked());
        GUI_CLICK(screen, u"Пополнения"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 2"_s));
        GUI_CLICK(screen, u"Входящие"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 3"_s));

        // The clear button is there only while there is search text.
        QVERIFY(!gui::findButton(screen, u"Очистить"_s));
        typeSearch(screen, u"ПЕРЕВОД"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 1"_s));
        QVERIFY(gui::hasText(screen, u"+100 VRNT"_s));
        QVERIFY(gui::findButton(screen, u"Очистить"_s));
        screenshot(w, u"history_list.png"_s);

        typeSearch(screen, u"zzz"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 0"_s));
        QVERIFY(gui::hasText(screen, u"Ничего не найдено"_s));
        GUI_CLICK(screen, u"Очистить"_s);
        QCOMPARE(gui::findField(screen, u"Поиск"_s)->text(), QString());
        QVERIFY(!gui::findButton(screen, u"Очистить"_s));
        QVERIFY(gui::hasText(screen, u"Найдено: 3"_s));
        QCOMPARE(fx.node(0).requestCount(u"/transactions"_s), fetches);
    }

    void emptyStates() {
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 0"_s));
        QVERIFY(gui::hasText(screen, u"Транзакций пока нет"_s));
        GUI_CLICK(screen, u"График"_s);
        QVERIFY(gui::hasText(screen, u"Недостаточно данных для графика"_s));
        QVERIFY(!gui::hasText(screen, u"Текущий баланс"_s));
    }

    void failedFetchShowsNoTransactions() {
        DevnetFixture& fx = *m_devnet;
        fx.setAllFaults(devnet::Fault::down());
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QTRY_VERIFY(gui::hasText(w.current(), u"Транзакций пока нет"_s));
        QVERIFY(gui::hasText(w.current(), u"Найдено: 0"_s));
    }

    // A transfer to the same address in other letter case: incoming for the chips, outgoing on
    // its card. Odd records (no amount, amount as text, unparsable date) are shown, as 0.
    void caseAndOddRecords() {
        DevnetFixture& fx = *m_devnet;
        const QString upper = me.toUpper();
        serveTransactions(
            fx, QJsonArray{
                    QJsonObject{{u"type"_s, u"transfer"_s},
                                {u"from"_s, other},
                                {u"to"_s, upper},
                                {u"amount"_s, 12},
                                {u"timestamp"_s, u"2025-03-05T06:07:00Z"_s}},
                    QJsonObject{{u"type"_s, u"mint"_s}, {u"to"_s, me}, {u"timestamp"_s, u"когда-то"_s}},
                    QJsonObject{
                        {u"type"_s, u"bonus"_s}, {u"from"_s, other}, {u"to"_s, me}, {u"amount"_s, u"5"_s}},
                });
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 3"_s));
        GUI_CLICK(screen, u"Входящие"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 3"_s));
        QVERIFY(gui::hasText(screen, u"-12 VRNT"_s));
        QVERIFY(gui::hasText(screen, u"Кому: T00000...0A11CE"_s));
        GUI_CLICK(screen, u"Исходящие"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 0"_s));
        GUI_CLICK(screen, u"Все"_s);
        QVERIFY(gui::hasText(screen, u"когда-то"_s));
        QVERIFY(gui::hasText(screen, u"От: "_s)); // mint without "from"
        QVERIFY(gui::hasText(screen, u"bonus"_s));
        QVERIFY(gui::hasText(screen, u"+0 VRNT"_s));
        typeSearch(screen, u"0.0"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 2"_s));
    }

    // Texts of any length and shape from the node: type, sender and date are cut to fit, never
    // read as markup, and the amount of every card stays whole and inside the card.
    void hostileRecordTextsStayInTheirPlace() {
        DevnetFixture& fx = *m_devnet;
        const QString markup =
            u"<b>bold</b><img src=http://127.0.0.1:9/x.png><a href=\"http://x\">link</a>"_s;
        serveTransactions(fx, QJsonArray{
                                  QJsonObject{{u"type"_s, QString(300, u'ж')},
                                              {u"from"_s, other},
                                              {u"to"_s, me},
                                              {u"amount"_s, 123456789},
                                              {u"timestamp"_s, QString(200, u'9')}},
                                  QJsonObject{{u"type"_s, markup},
                                              {u"from"_s, u"T"_s + QString(400, u'f')},
                                              {u"to"_s, me},
                                              {u"amount"_s, 7}},
                              });
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 2"_s));
        const auto cards = screen->findChildren<history::RecordCard*>();
        QCOMPARE(cards.size(), 2);
        for (const history::RecordCard* card : cards) {
            const auto* amount = card->findChild<QLabel*>(u"amount"_s);
            QVERIFY(amount);
            QVERIFY2(amount->width() >= amount->sizeHint().width(), qPrintable(amount->text()));
            const QRect inCard(amount->mapTo(card, QPoint(0, 0)), amount->size());
            QVERIFY2(card->rect().contains(inCard), qPrintable(amount->text()));
            QVERIFY(card->width() <= screen->width());
        }
        QVERIFY(gui::hasText(screen, u"+123456789 VRNT"_s));
        QVERIFY(gui::hasText(screen, markup)); // the whole text, as text
        QVERIFY(cards.first()->accessibleName().startsWith(QString(300, u'ж')));
        screenshot(w, u"history_long_texts.png"_s);
    }

    void chartTab() {
        DevnetFixture& fx = *m_devnet;
        seedFour(fx.ledger());
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 4"_s));
        GUI_CLICK(screen, u"Исходящие"_s); // filters do not change the chart
        GUI_CLICK(screen, u"График"_s);
        QVERIFY(!gui::hasText(screen, u"Найдено: "_s, true));
        QVERIFY(gui::hasText(screen, u"Текущий баланс"_s));
        QVERIFY(gui::hasText(screen, u"127 VRNT"_s));
        QVERIFY(gui::hasText(screen, u"Баланс по времени"_s));
        QVERIFY(gui::hasText(screen, u"Транзакций: 4"_s));
        GUI_VERIFY_ACCESSIBLE(screen);

        auto* chart = screen->findChild<history::BalanceChart*>();
        QVERIFY(shown(chart));
        QCOMPARE(chart->points().size(), 4);
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(chart->width() - 1, chart->height() / 2));
        QCOMPARE(chart->selectedIndex(), std::optional(3));
        QCOMPARE(chart->accessibleDescription(), u"127 VRNT, 06.03 15:00"_s);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(chart->width() - 1, chart->height() / 2));
        const double step = (chart->width() - 72.0) / 3;
        QTest::mousePress(chart, Qt::LeftButton, {},
                          QPoint(static_cast<int>(56 + 2 * step), chart->height() / 2));
        QCOMPARE(chart->selectedIndex(), std::optional(2));
        gui::settle();
        screenshot(w, u"history_chart.png"_s);

        // Back to the list and again: the chart starts without a selection.
        GUI_CLICK(screen, u"Транзакции"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 1"_s));
        GUI_CLICK(screen, u"График"_s);
        QCOMPARE(chart->selectedIndex(), std::optional<int>());
    }

    void refreshAndPull() {
        DevnetFixture& fx = *m_devnet;
        seedFour(fx.ledger());
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 4"_s));

        // The refresh action has no tooltip, only its accessible name.
        QAbstractButton* refresh = gui::findButton(screen, u"Обновить"_s);
        QVERIFY(refresh);
        QCOMPARE(refresh->toolTip(), QString());
        QCOMPARE(gui::findButton(screen, u"Экспорт CSV"_s)->toolTip(), u"Экспорт CSV"_s);

        addLedgerRecord(fx.ledger(), u"transfer"_s, other, me, 3, utc(7, 9));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(isLoading(screen)); // the list is hidden during a refresh too
        QVERIFY(!gui::hasText(screen, u"Найдено: "_s, true));
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 5"_s));

        // Pulling the list down past the threshold fetches again.
        addLedgerRecord(fx.ledger(), u"transfer"_s, other, me, 4, utc(8, 9));
        auto* list = screen->findChild<ui::RefreshScrollArea*>();
        QVERIFY(shown(list));
        QWidget* viewport = list->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseMove(viewport, QPoint(100, 60));
        QTest::mouseMove(viewport, QPoint(100, 20 + ui::RefreshScrollArea::kPullThreshold + 20));
        QVERIFY(isLoading(screen));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 140));
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 6"_s));
    }

    // A long history gets its cards a batch at a time, the next batch as the list is scrolled near
    // its end, so opening it never builds thousands of cards at once; a new list starts again from
    // its first batch.
    void longHistoryGrowsAsScrolled() {
        DevnetFixture& fx = *m_devnet;
        QJsonArray records;
        for (int i = 0; i < 150; ++i)
            records.append(QJsonObject{{u"type"_s, u"transfer"_s},
                                       {u"from"_s, other},
                                       {u"to"_s, me},
                                       {u"amount"_s, 1000 + i},
                                       {u"timestamp"_s, utc(1, 9).addSecs(-60 * i).toString(Qt::ISODate)}});
        serveTransactions(fx, records);
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 150"_s));
        gui::settle();
        const auto cards = [screen] { return screen->findChildren<history::RecordCard*>().size(); };
        QVERIFY(gui::hasText(screen, u"+1000 VRNT"_s));
        QVERIFY(!gui::hasText(screen, u"+1149 VRNT"_s));
        QVERIFY(cards() < 150);

        QScrollBar* bar = screen->findChild<ui::RefreshScrollArea*>()->verticalScrollBar();
        for (int i = 0; i < 50 && cards() < 150; ++i) {
            bar->setValue(bar->maximum());
            gui::settle();
        }
        QCOMPARE(cards(), 150);
        QVERIFY(gui::hasText(screen, u"+1149 VRNT"_s));

        GUI_CLICK(screen, u"Исходящие"_s);
        gui::settle();
        QCOMPARE(cards(), 0);
        GUI_CLICK(screen, u"Все"_s);
        gui::settle();
        QVERIFY(cards() < 150);
        QVERIFY(gui::hasText(screen, u"+1000 VRNT"_s));
    }

    // A batch of cards is made a few per pass of the event loop; a chip chosen while one is half
    // made starts again from the new rows, and no card of the old rows is left or added.
    void chipWhileCardsAreMade() {
        DevnetFixture& fx = *m_devnet;
        QJsonArray records;
        for (int i = 0; i < 60; ++i)
            records.append(QJsonObject{{u"type"_s, u"transfer"_s},
                                       {u"from"_s, i % 2 ? me : other},
                                       {u"to"_s, i % 2 ? other : me},
                                       {u"amount"_s, 1000 + i},
                                       {u"timestamp"_s, utc(1, 9).addSecs(-60 * i).toString(Qt::ISODate)}});
        serveTransactions(fx, records);
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        // One pass of the event loop at a time, to see the batch half made.
        for (int i = 0; i < 100000 && !gui::hasText(screen, u"Найдено: 60"_s); ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QVERIFY(gui::hasText(screen, u"Найдено: 60"_s));
        const auto amounts = [screen] {
            QStringList texts;
            for (const history::RecordCard* card : screen->findChildren<history::RecordCard*>()) {
                if (!card->isHidden())
                    texts.append(card->findChild<QLabel*>(u"amount"_s)->text());
            }
            return texts;
        };
        QVERIFY(amounts().size() < 20); // the rest of the first batch is still to come

        GUI_CLICK(screen, u"Исходящие"_s);
        QVERIFY(gui::hasText(screen, u"Найдено: 30"_s));
        gui::settle(20);
        const QStringList shown = amounts();
        // A batch at least; the next one as well where twenty cards are less than two pages high
        // (the list then counts as scrolled near its end). Each card once.
        QVERIFY2(shown.size() >= 20, qPrintable(QString::number(shown.size())));
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
        for (const QString& amount : shown)
            QVERIFY2(amount.startsWith(u'-'), qPrintable(amount));
        QVERIFY(gui::hasText(screen, u"-1001 VRNT"_s));
    }

    // A history long enough to be worked out off the UI thread: a refresh while an earlier fetch
    // still waits, and chips chosen while earlier work is out, end on the latest of them whatever
    // answers last; the screen closed while work is out takes no harm.
    void longHistoryEndsOnTheLatestChange() {
        DevnetFixture& fx = *m_devnet;
        const int count = int(history::HistoryModel::kInlineRecords) * 3;
        // Transfers in and out by turns, newest first; the amounts count up from `base`.
        const auto page = [](int records, int base, int delayMs) {
            QJsonArray array;
            for (int i = 0; i < records; ++i)
                array.append(QJsonObject{{u"type"_s, u"transfer"_s},
                                         {u"from"_s, i % 2 ? me : other},
                                         {u"to"_s, i % 2 ? other : me},
                                         {u"amount"_s, base + i},
                                         {u"timestamp"_s, utc(1, 9).addSecs(-60 * i).toString(Qt::ISODate)}});
            devnet::Fault fault = devnet::Fault::answer(
                200, QJsonDocument(array).toJson(QJsonDocument::Compact), "application/json");
            fault.path = u"/transactions"_s;
            fault.delayMs = delayMs;
            return fault;
        };
        const int lateMs = 1500;
        fx.setAllFaults(page(count, 1000, lateMs));
        {
            gui::TestWindow w([] { return new HistoryScreen(me); });
            QWidget* screen = w.current();
            QTRY_COMPARE(fx.node(0).requestCount(u"/transactions"_s), 1);

            // Refreshed while the first fetch waits: the second page, answered at once, is shown, and
            // the first, answered late, is dropped.
            fx.setAllFaults(page(count + 1, 5000, 0));
            GUI_CLICK(screen, u"Обновить"_s);
            const QString found = u"Найдено: "_s + QString::number(count + 1);
            QTRY_VERIFY(gui::hasText(screen, found) && !isLoading(screen));
            QVERIFY(gui::hasText(screen, u"+5000 VRNT"_s));
            QTest::qWait(lateMs);
            WorkPool::waitIdle();
            gui::settle();
            QVERIFY(gui::hasText(screen, found));
            QVERIFY(gui::hasText(screen, u"+5000 VRNT"_s));
            QVERIFY(!gui::hasText(screen, u"+1000 VRNT"_s));

            // Chips chosen in a row: the rows end on the last one.
            GUI_CLICK(screen, u"Исходящие"_s);
            GUI_CLICK(screen, u"Пополнения"_s);
            GUI_CLICK(screen, u"Входящие"_s);
            QVERIFY(gui::findButton(screen, u"Входящие"_s)->isChecked());
            const QString incoming = u"Найдено: "_s + QString::number(count / 2 + 1);
            QTRY_VERIFY(gui::hasText(screen, incoming));
            WorkPool::waitIdle();
            gui::settle();
            QVERIFY(gui::hasText(screen, incoming));
            QVERIFY(gui::hasText(screen, u"+5000 VRNT"_s));
            QVERIFY(!gui::hasText(screen, u"-5001 VRNT"_s));

            // The chart of all of them.
            GUI_CLICK(screen, u"График"_s);
            QVERIFY(gui::hasText(screen, u"Транзакций: "_s + QString::number(count + 1)));

            // Closed with work out.
            GUI_CLICK(screen, u"Транзакции"_s);
            GUI_CLICK(screen, u"Все"_s);
        }
        WorkPool::waitIdle();
        gui::settle();
    }

    void exportFlow() {
        SKIP_ON_WINDOWS();
        DevnetFixture& fx = *m_devnet;
        seedFour(fx.ledger());
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QWidget* screen = w.current();
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 4"_s));
        GUI_CLICK(screen, u"Исходящие"_s); // filtered-out records are exported all the same

        GUI_CLICK(screen, u"Экспорт CSV"_s);
        const QString path = documents() + u"/"_s + history::csvFileName(QDate::currentDate());
        QCOMPARE(w.messageText(), u"✅ Сохранено: "_s + path);
        QCOMPARE(w.messageColor(), ui::colors::successBar);
        QCOMPARE(w.root()->messageBar()->duration(), 5000);
        gui::settle();
        screenshot(w, u"history_export.png"_s);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                                 "Дата;Тип;От;Кому;Сумма VRNT;Направление\n"));
        QCOMPARE(bytes.count('\n'), 5);
        QVERIFY(bytes.contains(u"06.03.2025 15:00;Перевод;%1;%2;30;Исходящая\n"_s.arg(me, other).toUtf8()));
        QVERIFY(bytes.endsWith(u"01.03.2025 12:00;Начисление;;%1;7;Входящая\n"_s.arg(me).toUtf8()));

        // The same day again replaces the file.
        addLedgerRecord(fx.ledger(), u"transfer"_s, other, me, 3, utc(7, 9));
        GUI_CLICK(screen, u"Обновить"_s);
        QTRY_VERIFY(gui::hasText(screen, u"Найдено: 1"_s) && !isLoading(screen));
        GUI_CLICK(screen, u"Экспорт CSV"_s);
        QCOMPARE(w.messageText(), u"✅ Сохранено: "_s + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 6);
        QCOMPARE(QDir(documents()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }

    void exportWithoutRecords() {
        SKIP_ON_WINDOWS();
        gui::TestWindow w([] { return new HistoryScreen(me); });
        QTRY_VERIFY(gui::hasText(w.current(), u"Транзакций пока нет"_s));
        GUI_CLICK(w.current(), u"Экспорт CSV"_s);
        QCOMPARE(w.messageText(), u"Нет транзакций для экспорта"_s);
        QCOMPARE(w.messageColor(), ui::colors::neutralBar);
        QCOMPARE(w.root()->messageBar()->duration(), 4000);
        QVERIFY(QDir(documents()).isEmpty());
    }

    void exportIntoUnwritableDirectory() {
        SKIP_ON_WINDOWS();
        DevnetFixture& fx = *m_devnet;
        seedFour(fx.ledger());
        // A file where the documents directory should be: nothing can be written under it.
        QVERIFY(QDir(documents()).removeRecursively());
        QFile blocker(documents());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        gui::TestWindow w([] { return new HistoryScreen(me); });
        QTRY_VERIFY(gui::hasText(w.current(), u"Найдено: 4"_s));
        GUI_CLICK(w.current(), u"Экспорт CSV"_s);
        QVERIFY2(w.messageText().startsWith(u"❌ Ошибка: "_s), qPrintable(w.messageText()));
        QVERIFY(w.messageText().size() > u"❌ Ошибка: "_s.size());
        QCOMPARE(w.messageColor(), ui::colors::errorBar);
        QCOMPARE(w.root()->messageBar()->duration(), 4000);
    }

    // The fetch outlives the screen: its answer is dropped without harm.
    void closedWhileLoading() {
        DevnetFixture& fx = *m_devnet;
        ScopedDeadlineScale fast(0.01);
        fx.setAllFaults(devnet::Fault::hang());
        {
            gui::TestWindow w([] { return new HistoryScreen(me); });
            QVERIFY(isLoading(w.current()));
        }
        // The third node's deadline ends the fetch; its result finds no screen.
        QTRY_COMPARE(fx.node(2).requestCount(u"/transactions"_s), 1);
        QTest::qWait(250);
    }
};

QTEST_MAIN(TestHistoryScreen)
#include "tst_history_screen.moc"
