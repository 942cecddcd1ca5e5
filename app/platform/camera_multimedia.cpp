/*
 * Opens a video input and turns its stream into signals: camera frames pass through the capture
 * session to a sink, and valid ones leave as images in frame(). Camera errors leave as failed().
 * Capture starts on construction and ends with stop() or destruction.
 */
#include "app/platform/camera.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class MultimediaCamera final : public Camera {
public:
    MultimediaCamera(const QCameraDevice& device, QObject* parent)
        : Camera(parent)
        , m_camera(new QCamera(device, this))
        , m_session(new QMediaCaptureSession(this))
        , m_sink(new QVideoSink(this)) {
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& video) {
            if (video.isValid())
                Q_EMIT frame(video.toImage());
        });
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
            if (error != QCamera::NoError)
                Q_EMIT failed();
        });
        // Started last, so the session, the sink and both handlers are in place before frames
        // arrive.
        m_camera->start();
    }
    // The child objects are still alive here: QObject deletes them after this body.
    ~MultimediaCamera() override { m_camera->stop(); }

    void stop() override { m_camera->stop(); }

private:
    QCamera* m_camera;
    QMediaCaptureSession* m_session;
    QVideoSink* m_sink;
};

} // namespace

Camera* Camera::open(QObject* parent, QString* problem) {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        *problem = QStringLiteral("Камера не найдена");
        return nullptr;
    }
    // The default device can be null although the list is not empty; the first input then takes
    // its place.
    const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
    return new MultimediaCamera(preferred.isNull() ? inputs.first() : preferred, parent);
}
