#include "app/screens/send_screen/camera.h"

// What the two ways of reaching Qt Multimedia share: the camera object of camera_multimedia.cpp
// seen as a Camera, and the text for a camera stack that does not load.

namespace {

class SourceCamera final : public Camera {
public:
    SourceCamera(QObject* source, QObject* parent)
        : Camera(parent)
        , m_source(source) {
        m_source->setParent(this);
        // By name: on Linux the object comes from a plug-in whose meta-object this module does not
        // know.
        connect(m_source, SIGNAL(frame(QImage)), this, SIGNAL(frame(QImage)));
        connect(m_source, SIGNAL(failed()), this, SIGNAL(failed()));
    }

    void stop() override { QMetaObject::invokeMethod(m_source, "stop"); }

private:
    QObject* m_source;
};

} // namespace

QString Camera::unavailableText() {
    return QStringLiteral("Камера недоступна — выберите изображение из буфера обмена или файла");
}

Camera* Camera::over(QObject* source, QObject* parent) {
    return new SourceCamera(source, parent);
}
