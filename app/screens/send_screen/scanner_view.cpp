/*
 * Feeds camera frames, the clipboard picture and a chosen file into decodeImage, which emits
 * detected for the first text found and sets m_finished. Nothing here clears that flag, so one
 * view reports at most one code. Frames are also kept in m_picture for painting, while
 * m_sinceDecode spaces out their decoding. A visible status label both tells of the camera's
 * problem and makes paintEvent leave out the aiming frame.
 */
#include "app/screens/send_screen/scanner_view.h"

#include "app/screens/send_screen/camera.h"
#include "app/screens/send_screen/picture_file.h"
#include "app/screens/send_screen/qr_decode.h"
#include "app/ui/icons.h"
#include "app/ui/message_bar.h"
#include "app/ui/theme.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace sending {

namespace {

// Decoding every frame would keep the UI thread busy; a few attempts a second find a code as
// quickly as a hand can hold it still.
constexpr qint64 kDecodeIntervalMs = 200;
// Codes are read well at this size; larger frames only cost time.
constexpr int kDecodeMaxSide = 1024;

const QString kNoCode = QStringLiteral("QR-код не найден");

QPushButton* sourceButton(ui::Icon icon, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(ui::Icons::icon(icon, ui::colors::text, 18), text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    ui::setRole(button, QStringLiteral("scannerSource"));
    return button;
}

} // namespace

ScannerView::ScannerView(QWidget* parent)
    : QWidget(parent)
    , m_status(new QLabel(this))
    , m_close(ui::iconButton(ui::Icon::Close, QStringLiteral("Закрыть сканер"), ui::colors::text, this, 24))
    , m_sources(new QWidget(this)) {
    setObjectName(QStringLiteral("scanner"));
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_status->setObjectName(QStringLiteral("scannerStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setFont(ui::textFont(ui::type::heading));
    ui::setRole(m_status, ui::TextRole::Body);
    m_status->hide();

    m_close->setFixedSize(44, 44);
    ui::setRole(m_close, QStringLiteral("scannerClose"));
    connect(m_close, &QToolButton::clicked, this, &ScannerView::closeRequested);

    auto* row = new QHBoxLayout(m_sources);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* paste = sourceButton(ui::Icon::Paste, QStringLiteral("Из буфера обмена"), m_sources);
    auto* file = sourceButton(ui::Icon::Image, QStringLiteral("Из файла"), m_sources);
    connect(paste, &QPushButton::clicked, this, &ScannerView::decodeClipboard);
    connect(file, &QPushButton::clicked, this, &ScannerView::chooseImageFile);
    row->addWidget(paste, 1);
    row->addWidget(file, 1);

    // Comes last: a camera that fails to open goes straight to showStatus, which needs m_status.
    startCamera();
}

ScannerView::~ScannerView() = default;

void ScannerView::startCamera() {
    QString problem;
    m_camera = Camera::open(this, &problem);
    if (!m_camera) {
        showStatus(problem);
        return;
    }
    connect(m_camera, &Camera::frame, this, &ScannerView::onFrame);
    // A failure after opening leaves m_camera set, so hasCamera() stays true and the last frame
    // stays painted behind the message.
    connect(m_camera, &Camera::failed, this, [this] { showStatus(QStringLiteral("Камера недоступна")); });
    m_sinceDecode.start();
}

void ScannerView::showStatus(const QString& text) {
    m_status->setText(text);
    m_status->show();
    // The label repaints itself, but the aiming frame belongs to this widget and goes only with a
    // repaint here.
    update();
}

void ScannerView::onFrame(const QImage& picture) {
    if (m_finished)
        return;
    // Kept before the interval check, so the preview follows every frame although few are decoded.
    m_picture = picture;
    update();
    if (m_sinceDecode.elapsed() < kDecodeIntervalMs)
        return;
    // Restarted before the decoding, whose own time thus counts towards the interval: after 80 ms
    // of work the next attempt is 120 ms away.
    m_sinceDecode.restart();
    // Only the sample shrinks, 1920x1080 to 1024x576 for example; m_picture keeps its full size
    // for painting. Clipboard and file pictures skip this step.
    QImage sample = m_picture;
    if (qMax(sample.width(), sample.height()) > kDecodeMaxSide)
        sample = sample.scaled(kDecodeMaxSide, kDecodeMaxSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    decodeImage(sample);
}

bool ScannerView::decodeImage(const QImage& image) {
    if (m_finished)
        return false;
    const std::optional<QString> text = qr::decodeFirstText(image);
    if (!text)
        return false;
    // Later frames may still be queued; only the first code counts.
    m_finished = true;
    if (m_camera)
        m_camera->stop();
    // By now the flag is set and the camera told to stop, so a picture that arrives while a slot
    // runs is turned away at the top.
    Q_EMIT detected(*text);
    return true;
}

void ScannerView::decodeClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) {
        ui::showMessage(this, QStringLiteral("В буфере обмена нет изображения"));
        return;
    }
    if (!decodeImage(qvariant_cast<QImage>(data->imageData())))
        ui::showMessage(this, kNoCode);
}

void ScannerView::chooseImageFile() {
    // Not exec(): the wallet never runs a nested event loop; the answer comes as a signal.
    auto* dialog = new QFileDialog(window(), QStringLiteral("Изображение с QR-кодом"));
    dialog->setObjectName(QStringLiteral("qrImageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(pictureFileFilter());
    // Cancelling sends no fileSelected, so the scanner simply carries on; the dialog deletes
    // itself on closing either way.
    connect(dialog, &QFileDialog::fileSelected, this, &ScannerView::decodeFile);
    dialog->open();
}

void ScannerView::decodeFile(const QString& path) {
    const QImage image = readPictureFile(path);
    // A file that cannot be read gets its own message, apart from a readable picture without a
    // code.
    if (image.isNull()) {
        ui::showMessage(this, QStringLiteral("Не удалось открыть изображение"));
        return;
    }
    if (!decodeImage(image))
        ui::showMessage(this, kNoCode);
}

void ScannerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// No layout manages these children, so each resize must come through here. The status label spans
// the full height and centres its text; the source buttons sit at the bottom, 328 wide in a view
// 360 wide.
void ScannerView::place() {
    m_close->move(16, 40);
    const int margin = 16;
    const int height = m_sources->sizeHint().height();
    m_sources->setGeometry(margin, this->height() - height - margin, width() - 2 * margin, height);
    m_status->setGeometry(margin, 0, width() - 2 * margin, this->height());
}

void ScannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ui::colors::ink);
    if (!m_picture.isNull()) {
        // Scaled to cover the view: the shorter side fits, the longer one is cut.
        const qreal scale = qMax(qreal(width()) / m_picture.width(), qreal(height()) / m_picture.height());
        // A 1280x720 frame in a 360x640 view gets scale 0.889 and becomes about 1138x640; the
        // target then starts near x = -389, cutting both sides equally.
        const QSizeF size(m_picture.width() * scale, m_picture.height() * scale);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    }
    if (m_status->isVisible())
        return;
    const QRectF aim((width() - kFrameSide) / 2.0, (height() - kFrameSide) / 2.0, kFrameSide, kFrameSide);
    painter.setPen(QPen(ui::colors::accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(aim, 16, 16);
}

} // namespace sending
