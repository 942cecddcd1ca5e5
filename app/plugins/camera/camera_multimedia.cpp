// The camera over Qt Multimedia. On Linux it is a plug-in of the module, data/camera.so: Qt
// Multimedia and the sound and video libraries under it are loaded when the scanner opens, not when
// the wallet starts; camera_plugin.cpp loads it. On Windows the module links it (a static Qt cannot
// be loaded a second time from a DLL of its own) and camera_win.cpp calls it once Media Foundation
// is known to load. Both wrap its object in a Camera (camera_source.cpp) and meet it only through
// the C entry below and the object's signals and slot by name.

#include <QCamera>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QString>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class MultimediaCamera final : public QObject {
    Q_OBJECT
public:
    explicit MultimediaCamera(const QCameraDevice& device)
        : m_camera(new QCamera(device, this))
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
        m_camera->start();
    }
    ~MultimediaCamera() override { m_camera->stop(); }

public Q_SLOTS:
    void stop() { m_camera->stop(); }

Q_SIGNALS:
    void frame(const QImage& picture);
    void failed();

private:
    QCamera* m_camera;
    QMediaCaptureSession* m_session;
    QVideoSink* m_sink;
};

} // namespace

#ifdef _WIN32
#define VRNT_CAMERA_ENTRY extern "C"
#else
#define VRNT_CAMERA_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// Starts the default camera. Returns an object with the signals frame(QImage) and failed() and
// the slot stop(), owned by the caller; or nullptr with `problem` set to the text to show.
VRNT_CAMERA_ENTRY QObject* vrnt_camera_open(QString* problem) {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        *problem = QStringLiteral("Камера не найдена");
        return nullptr;
    }
    const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
    return new MultimediaCamera(preferred.isNull() ? inputs.first() : preferred);
}

#include "camera_multimedia.moc"
