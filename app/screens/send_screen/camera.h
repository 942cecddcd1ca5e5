#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// The default camera as a stream of pictures, for the QR scanner. Qt Multimedia drives it
// (plugins/camera/camera_multimedia.cpp): on Linux from the plug-in data/camera.so (camera_plugin.cpp), on
// Windows linked into the module over Media Foundation (camera_win.cpp). Machines without a camera, or
// without the camera stack, get no Camera and a text that says so; the scanner then offers its
// picture sources alone.
class Camera : public QObject {
    Q_OBJECT
public:
    // Starts the default camera, owned by `parent`. Returns nullptr and sets `problem` to the text
    // to show when there is none.
    static Camera* open(QObject* parent, QString* problem);

    // The text shown when the camera stack itself cannot be loaded.
    static QString unavailableText();

    virtual void stop() = 0;

Q_SIGNALS:
    void frame(const QImage& picture);
    void failed(); // the camera stopped working; shown as "Камера недоступна"

protected:
    using QObject::QObject;

    // A Camera over camera_multimedia.cpp's object (the signals frame(QImage) and failed(), the
    // slot stop()), which it takes over; owned by `parent`.
    static Camera* over(QObject* source, QObject* parent);
};
