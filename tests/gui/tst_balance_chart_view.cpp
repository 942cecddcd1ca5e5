// The balance chart as drawn: pixels at the positions the geometry computes, nothing outside the
// widget, drawing aside for long series, and the selection by press and drag. Runs with TZ=MSK-3
// (see tests/unit/history.cmake).
#include "app/history/chart_geometry.h"
#include "app/platform/work_pool.h"
#include "app/screens/history_screen/chart_view.h"
#include "tests/common/history_dates.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using history::BalancePoint;
using history::ChartGeometry;
using history_fixture::local;

namespace {

QList<BalancePoint> pointsOf(const QList<double>& balances) {
    QList<BalancePoint> points;
    for (int i = 0; i < balances.size(); ++i)
        points.append({local(1 + i, 9, 5), balances.at(i)});
    return points;
}

const QColor gold(0xD4, 0xAF, 0x37);
const QColor dark(0x0A, 0x0A, 0x0A);

QImage paintChart(const QList<BalancePoint>& points, std::optional<int> selected, QSize size,
                  QPoint offset = {}, QSize canvas = {}) {
    QImage image(canvas.isValid() ? canvas : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(offset);
    history::ChartPainter(points, selected).paint(painter, QSizeF(size));
    return image;
}

// A series long enough to be drawn aside, a minute between points, going up and down.
QList<BalancePoint> longSeries(double level) {
    QList<BalancePoint> points;
    const QDateTime start = local(1, 9);
    for (qsizetype i = 0; i < history::BalanceChart::kInlinePoints * 4; ++i)
        points.append({start.addSecs(60 * i), level + 300 * std::sin(double(i) / 37) + double(i % 7) * 11});
    return points;
}

// The chart as painted in one go on the widget's window background, at the widget's size.
QImage paintedInOneGo(const QWidget& chart, const QList<BalancePoint>& points, std::optional<int> selected,
                      int layers = history::ChartPainter::AllLayers) {
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(chart.palette().color(QPalette::Window));
    QPainter painter(&image);
    history::ChartPainter(points, selected).paint(painter, QSizeF(chart.size()), layers);
    return image;
}

// The largest difference of any colour channel between two images of the same size (256 if not).
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])),
                                std::abs(qGreen(p[col]) - qGreen(q[col])),
                                std::abs(qBlue(p[col]) - qBlue(q[col]))});
        }
    }
    return largest;
}

QColor pixel(const QImage& image, QPointF at) {
    return image.pixelColor(at.toPoint());
}

} // namespace

class TestBalanceChartView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(history_fixture::inTestZone(), "run with TZ=MSK-3 (ctest sets it)"); }

    void tooltipBalance() {
        QCOMPARE(history::ChartPainter::tooltipBalance({local(1, 0), 1234.5}), u"1 234.50 VRNT"_s);
    }

    void painterDrawsAtTheGeometry() {
        const QList<BalancePoint> points = pointsOf({0, 100, 50, 200, -200});
        const QImage plain = paintChart(points, std::nullopt, QSize(400, 300));
        for (const QPointF& p : {QPointF(56, 138), QPointF(138, 77), QPointF(220, 107.5), QPointF(384, 260)})
            QCOMPARE(pixel(plain, p), gold);
        // Grid line at the top, where neither area nor line reaches: grey, not gold.
        const QColor grid = pixel(plain, QPointF(180, 16));
        QVERIFY2(grid.alpha() > 0 && grid.red() == grid.green() && grid.green() == grid.blue(),
                 qPrintable(grid.name(QColor::HexArgb)));
        // The area under the line is tinted gold; above the line nothing is drawn.
        QVERIFY(pixel(plain, QPointF(220, 200)).alpha() > 0);
        QCOMPARE(pixel(plain, QPointF(220, 60)).alpha(), 0);

        // The selected point gets a dark centre and a gold ring, and a tooltip box filled #1A1A1A.
        const QImage selected = paintChart(points, 2, QSize(400, 300));
        QCOMPARE(pixel(selected, QPointF(220, 107.5)), dark);
        QCOMPARE(pixel(selected, QPointF(224, 107.5)), gold);
        const std::optional<QRectF> box =
            ChartGeometry(QSizeF(400, 300), {0, 100, 50, 200, -200})
                .tooltipBox(2, history::ChartPainter::tooltipTextWidth(points.at(2)));
        QVERIFY(box);
        QCOMPARE(box->top(), 61.5);
        // Left of the texts (8 px padding): the box's fill; just left of the box: not.
        QCOMPARE(pixel(selected, QPointF(box->left() + 3, box->center().y())), QColor(0x1A, 0x1A, 0x1A));
        QVERIFY(pixel(selected, QPointF(box->left() - 2, box->center().y())) != QColor(0x1A, 0x1A, 0x1A));
    }

    void nothingOutsideTheWidget_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::newRow("regular, first selected") << QSize(400, 300) << 5 << 0;
        QTest::newRow("regular, last selected") << QSize(400, 300) << 5 << 4;
        QTest::newRow("narrower than the tooltip") << QSize(100, 200) << 3 << 2;
        QTest::newRow("plot one pixel wide") << QSize(73, 200) << 3 << 1;
        QTest::newRow("width 72") << QSize(72, 200) << 3 << 1;
        QTest::newRow("width 20") << QSize(20, 200) << 3 << 0;
        QTest::newRow("low") << QSize(400, 60) << 2 << 1;
        QTest::newRow("height 10") << QSize(400, 10) << 2 << 1;
    }
    void nothingOutsideTheWidget() {
        QFETCH(QSize, size);
        QFETCH(int, count);
        QFETCH(int, selected);
        QList<double> balances;
        for (int i = 0; i < count; ++i)
            balances.append(i % 2 ? 1e9 : -1e9); // wide labels
        const QPoint offset(200, 200);
        const QImage image = paintChart(pointsOf(balances), selected, size, offset, size + QSize(400, 400));
        const QRect inside(offset, size);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!inside.contains(x, y) && image.pixelColor(x, y).alpha() != 0)
                    QFAIL(qPrintable(u"drawn at %1,%2"_s.arg(x - offset.x()).arg(y - offset.y())));
            }
        }
        if (!ChartGeometry(QSizeF(size), balances).hasPlot()) {
            const QImage alone = paintChart(pointsOf(balances), selected, size);
            QCOMPARE(alone, [&] {
                QImage empty(size, QImage::Format_ARGB32_Premultiplied);
                empty.fill(Qt::transparent);
                return empty;
            }());
        }
    }

    void pressAndDrag() {
        history::BalanceChart chart;
        chart.resize(400, 300);
        chart.show();
        QVERIFY(chart.setPoints(pointsOf({1, 2, 3, 4, 5})));
        QCOMPARE(chart.selectedIndex(), std::optional<int>());

        // A press selects; releasing without a drag keeps the selection.
        QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(0, 150));
        QCOMPARE(chart.selectedIndex(), std::optional(0));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(0, 150));
        QCOMPARE(chart.selectedIndex(), std::optional(0));
        QCOMPARE(chart.accessibleDescription(), u"1 VRNT, 01.03 09:05"_s);

        // A drag moves the selection along and clears it at its end.
        QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(138, 150));
        QCOMPARE(chart.selectedIndex(), std::optional(1));
        QTest::mouseMove(&chart, QPoint(300, 150));
        QCOMPARE(chart.selectedIndex(), std::optional(3));
        QTest::mouseMove(&chart, QPoint(399, 10));
        QCOMPARE(chart.selectedIndex(), std::optional(4));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(399, 10));
        QCOMPARE(chart.selectedIndex(), std::optional<int>());
        QCOMPARE(chart.accessibleDescription(), QString());
    }

    // A long series is drawn on the thread pool into an image: once it is back, the chart looks as
    // one painted in one go (up to rounding in the blend), the selection drawn over it; new points
    // never show the image of the old ones, not even until theirs is back.
    void longSeriesDrawnAsideLooksTheSame() {
        const QList<BalancePoint> first = longSeries(1000);
        const QList<BalancePoint> second = longSeries(5000);
        history::BalanceChart chart;
        chart.resize(400, 300);
        chart.show();
        QVERIFY(chart.setPoints(first));
        QVERIFY(chart.setSelectedIndex(600));
        const QImage expected = paintedInOneGo(chart, first, 600);
        QTRY_VERIFY_WITH_TIMEOUT(largestDifference(chart.grab().toImage(), expected) <= 3, 20000);

        QVERIFY(chart.setPoints(second));
        // Until the event loop takes the new image: grid and marks of the new points, no series.
        QCOMPARE(largestDifference(chart.grab().toImage(), paintedInOneGo(chart, second, std::nullopt,
                                                                          history::ChartPainter::Grid |
                                                                              history::ChartPainter::Marks)),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            largestDifference(chart.grab().toImage(), paintedInOneGo(chart, second, std::nullopt)) <= 3,
            20000);

        // A new size draws the series anew for it.
        chart.resize(360, 280);
        QTRY_VERIFY_WITH_TIMEOUT(
            largestDifference(chart.grab().toImage(), paintedInOneGo(chart, second, std::nullopt)) <= 3,
            20000);
    }

    void destroyedWhileDrawingAside() {
        auto* chart = new history::BalanceChart;
        chart->resize(400, 300);
        chart->show();
        QVERIFY(chart->setPoints(longSeries(1000)));
        chart->repaint();
        delete chart;
        WorkPool::waitIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void repaintsOnlyOnChange() {
        history::BalanceChart chart;
        QVERIFY(chart.setPoints(pointsOf({1, 2})));
        QVERIFY(!chart.setPoints(pointsOf({1, 2})));
        QVERIFY(chart.setSelectedIndex(1));
        QVERIFY(!chart.setSelectedIndex(1));
        QVERIFY(chart.setSelectedIndex(7)); // no such point: nothing selected
        QCOMPARE(chart.selectedIndex(), std::optional<int>());
        QVERIFY(chart.setSelectedIndex(0));
        // New points clear the selection, which may not exist in them.
        QVERIFY(chart.setPoints(pointsOf({1})));
        QCOMPARE(chart.selectedIndex(), std::optional<int>());
    }
};

QTEST_MAIN(TestBalanceChartView)
#include "tst_balance_chart_view.moc"
