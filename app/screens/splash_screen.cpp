#include "app/screens/splash_screen.h"

#include "app/platform/log.h"
#include "app/screens/screen_factory.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/seed_screen.h"
#include "app/services/wallet_service.h"
#include "app/ui/detach.h"
#include "app/ui/theme.h"

#include <QCoro/QCoroTimer>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <exception>
#include <memory>

namespace {

constexpr int kCircle = 100;
constexpr int kGapAfterCircle = 24;
constexpr int kGapAfterName = 8;
constexpr int kGapAfterWallet = 60;
// When the home screen's first step of preparation runs, and the gap between steps.
constexpr int kPrepareStartMs = 300;
constexpr int kPrepareStepGapMs = 50;
constexpr int kSpinner = 24;
constexpr qreal kSpinnerLine = 2;
constexpr qreal kStartScale = 0.8;

const QString kProductName = QStringLiteral("Varnet");
const QString kWallet = QStringLiteral("WALLET");

std::chrono::milliseconds& routeDelayValue() {
    static std::chrono::milliseconds delay = SplashScreen::kDefaultRouteDelay;
    return delay;
}

QFont initialFont() {
    return ui::textFont(ui::type::emblem, QFont::Bold, -1);
}
QFont nameFont() {
    return ui::textFont(ui::type::brandLarge, QFont::Bold, 2);
}
QFont walletFont() {
    return ui::textFont(ui::type::note, QFont::Normal, 6);
}

// CSS/Flutter "ease-in": cubic-bezier(0.42, 0, 1, 1).
QEasingCurve easeIn() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Draws text centred in a row; letter spacing is added after every glyph, the last one included,
// so it is taken off again to keep the visible text centred.
void drawCentred(QPainter& painter, const QRectF& row, const QString& text, const QFont& font) {
    painter.setFont(font);
    const qreal trailing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    painter.drawText(row.adjusted(0, 0, trailing, 0), Qt::AlignCenter, text);
}

} // namespace

// The column is painted as one picture so that it can be scaled smoothly about its centre.
class SplashMark : public QWidget {
public:
    explicit SplashMark(QWidget* parent)
        : QWidget(parent)
        , m_spin(new QVariantAnimation(this)) {
        setAccessibleName(kProductName + QLatin1Char(' ') + kWallet);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_spin->setStartValue(0);
        m_spin->setEndValue(360);
        m_spin->setDuration(1000);
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_spinAngle = value.toInt();
            update();
        });
    }

    void setScale(qreal scale) {
        m_scale = scale;
        update();
    }
    qreal scale() const { return m_scale; }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        m_spin->start();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        m_spin->stop();
    }

    void paintEvent(QPaintEvent*) override {
        const qreal nameHeight = QFontMetricsF(nameFont()).height();
        const qreal walletHeight = QFontMetricsF(walletFont()).height();
        const qreal columnHeight = kCircle + kGapAfterCircle + nameHeight + kGapAfterName + walletHeight +
                                   kGapAfterWallet + kSpinner;
        const qreal columnWidth =
            qMax<qreal>(kCircle, QFontMetricsF(nameFont()).horizontalAdvance(kProductName));

        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        painter.translate(-columnWidth / 2, -columnHeight / 2);

        qreal y = 0;
        const QRectF circle((columnWidth - kCircle) / 2, y, kCircle, kCircle);
        QRadialGradient gradient(circle.center(), kCircle * 0.5);
        gradient.setColorAt(0, ui::colors::accentGlow);
        gradient.setColorAt(1, ui::colors::background);
        painter.setBrush(gradient);
        painter.setPen(QPen(ui::colors::accent, 2));
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
        painter.setPen(ui::colors::accent);
        drawCentred(painter, circle, kProductName.left(1), initialFont());
        y += kCircle + kGapAfterCircle;

        drawCentred(painter, QRectF(0, y, columnWidth, nameHeight), kProductName, nameFont());
        y += nameHeight + kGapAfterName;

        painter.setPen(ui::colors::textMuted);
        drawCentred(painter, QRectF(0, y, columnWidth, walletHeight), kWallet, walletFont());
        y += walletHeight + kGapAfterWallet;

        QPen arc(ui::colors::accent, kSpinnerLine);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        painter.setBrush(Qt::NoBrush);
        const qreal inset = kSpinnerLine / 2;
        const QRectF spinner((columnWidth - kSpinner) / 2, y, kSpinner, kSpinner);
        painter.drawArc(spinner.adjusted(inset, inset, -inset, -inset), -m_spinAngle * 16, 270 * 16);
    }

private:
    qreal m_scale = 1.0;
    int m_spinAngle = 0;
    QVariantAnimation* m_spin;
};

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent)
    , m_mark(new SplashMark(this))
    , m_fade(new QGraphicsOpacityEffect(m_mark))
    , m_controller(new QVariantAnimation(this))
    , m_routeTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mark);
    m_mark->setGraphicsEffect(m_fade);

    m_controller->setObjectName(QStringLiteral("splashController"));
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(static_cast<int>(kAnimationDuration.count()));
    connect(m_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toReal()); });
    applyProgress(0.0);
    m_controller->start();

    // The check runs on its own clock, not after the animation. The timer dies with the screen,
    // so a screen disposed early never routes.
    m_routeTimer->setSingleShot(true);
    m_routeTimer->setInterval(routeDelayValue());
    connect(m_routeTimer, &QTimer::timeout, this, [this] { ui::detach(route()); });
    m_routeTimer->start();

    // While it waits, part of what the home screen's first build needs is loaded one step at a time
    // between the animation's frames (the first step well after the first frame), so that routing
    // on holds the UI thread for less.
    auto* prepare = new QTimer(this);
    prepare->setObjectName(QStringLiteral("splashPrepare"));
    connect(prepare, &QTimer::timeout, this, [prepare, step = 0]() mutable {
        prepare->setInterval(kPrepareStepGapMs);
        if (!prepareHomeScreen(step++))
            prepare->stop();
    });
    prepare->start(kPrepareStartMs);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setRouteDelay(std::chrono::milliseconds delay) {
    routeDelayValue() = delay;
}

std::chrono::milliseconds SplashScreen::routeDelay() {
    return routeDelayValue();
}

qreal SplashScreen::contentOpacity() const {
    return m_fade->opacity();
}

qreal SplashScreen::contentScale() const {
    return m_mark->scale();
}

void SplashScreen::applyProgress(qreal progress) {
    static const QEasingCurve fade = easeIn();
    static const QEasingCurve grow(QEasingCurve::OutBack);
    m_fade->setOpacity(fade.valueForProgress(progress));
    m_mark->setScale(kStartScale + (1.0 - kStartScale) * grow.valueForProgress(progress));
}

QCoro::Task<void> SplashScreen::route() {
    QPointer<SplashScreen> self = this;
    if (!screenIsShown(self))
        co_return;
    bool hasWallet = false;
    try {
        hasWallet = co_await WalletService::hasWallet();
    } catch (const std::exception& error) {
        // Without an answer there is nowhere sound to go: the splash stays, still spinning.
        qCWarning(lcWallet).noquote() << "cannot tell whether a wallet is stored:" << error.what();
        co_return;
    }
    if (!screenIsShown(self))
        co_return;
    // The next screen is built in one pass of the event loop and put on view in a later one, so
    // that neither holds the UI thread for longer than a frame.
    std::unique_ptr<QWidget> next(hasWallet ? createHomeScreen() : new SeedScreen);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!screenIsShown(self))
        co_return;
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    navigator->replace(next.release());
}
