#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <chrono>

class QGraphicsOpacityEffect;
class QTimer;
class QVariantAnimation;

class SplashMark;

// The first screen: the product's mark with a short entrance, then a hand-over (by replacement,
// so back never returns here) to the home screen when a wallet is stored, else to the seed screen.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnimationDuration{1500};
    static constexpr std::chrono::milliseconds kDefaultRouteDelay{2000};

    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    // How long the screen stays before it routes; tests shorten it. Applies to screens created
    // afterwards.
    static void setRouteDelay(std::chrono::milliseconds delay);
    static std::chrono::milliseconds routeDelay();

    // The entrance animation's current values (opacity 0 to 1, scale 0.8 to 1 with an overshoot).
    qreal contentOpacity() const;
    qreal contentScale() const;
    // The one controller both values derive from; named "splashController".
    QVariantAnimation* controller() const { return m_controller; }

private:
    void applyProgress(qreal progress);
    QCoro::Task<void> route();

    SplashMark* m_mark;
    QGraphicsOpacityEffect* m_fade;
    QVariantAnimation* m_controller;
    QTimer* m_routeTimer;
};
