#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// The default camera as a stream of pictures, for the QR scanner. Builds without a camera stack
// (the Windows build has no Qt Multimedia) and machines without a camera get no Camera and a text
// that says so; the scanner then offers its picture sources alone.
class Camera : public QObject {
    Q_OBJECT
public:
    // Starts the default camera, owned by `parent`. Returns nullptr and sets `problem` to the text
    // to show when there is none.
    static Camera* open(QObject* parent, QString* problem);

    virtual void stop() = 0;

Q_SIGNALS:
    void frame(const QImage& picture);
    void failed(); // the camera stopped working; shown as "Камера недоступна"

protected:
    using QObject::QObject;
};
