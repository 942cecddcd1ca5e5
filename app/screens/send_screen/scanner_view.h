#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class Camera;
class QLabel;
class QPushButton;
class QToolButton;

namespace sending {

// The live camera picture with an aiming frame; reports the raw text of the first code it reads.
// Pictures from the clipboard or an image file go through the same decoding as camera frames.
// Without a camera it says so and still offers the close button and the picture sources.
class ScannerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameSide = 250;

    explicit ScannerView(QWidget* parent = nullptr);
    ~ScannerView() override;

    bool hasCamera() const { return m_camera != nullptr; }
    // Decodes one picture; true when it held a code with text (then `detected` was emitted).
    bool decodeImage(const QImage& image);

Q_SIGNALS:
    void detected(const QString& text);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startCamera();
    void onFrame(const QImage& picture);
    void decodeClipboard();
    void chooseImageFile();
    void decodeFile(const QString& path);
    void showStatus(const QString& text);
    void place();

    Camera* m_camera = nullptr;
    QImage m_picture;
    QElapsedTimer m_sinceDecode;
    bool m_finished = false;

    QLabel* m_status;
    QToolButton* m_close;
    QWidget* m_sources;
};

} // namespace sending
