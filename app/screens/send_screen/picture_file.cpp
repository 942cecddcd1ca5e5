#include "app/screens/send_screen/picture_file.h"

#include "app/screens/send_screen/picture_file_system.h"

#include <QImageReader>

#include <algorithm>

namespace sending {

namespace {

// Qt 6.4's default limit, kept when Qt's is switched off (0): a picture file never gets unlimited memory.
constexpr int kDefaultAllocationLimitMb = 128;

// The kinds people keep pictures in, named first and in this order; the rest follow alphabetically.
const QStringList kFamiliarSuffixes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("webp")};

// Qt's Targa reader takes uncompressed files only, while most programs write them compressed: offered
// on Qt's word alone, a .tga file would more often fail than be read. A system reader that takes
// both kinds still brings the suffix.
const QStringList kQtFormatsReadInPart = {QStringLiteral("tga")};

qint64 allocationLimitBytes() {
    const int megabytes = QImageReader::allocationLimit();
    return qint64(megabytes > 0 ? megabytes : kDefaultAllocationLimitMb) * 1024 * 1024;
}

} // namespace

QImage readPictureFile(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull())
        return image;
    // Both readers refuse the same pictures for their size.
    return systemPictures::read(path, allocationLimitBytes());
}

QString pictureFileFilter() {
    QStringList suffixes = systemPictures::suffixes();
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toLower();
        if (!kQtFormatsReadInPart.contains(suffix))
            suffixes.append(suffix);
    }
    suffixes.removeDuplicates();
    const auto rank = [](const QString& suffix) {
        const qsizetype familiar = kFamiliarSuffixes.indexOf(suffix);
        return familiar < 0 ? kFamiliarSuffixes.size() : familiar;
    };
    std::sort(suffixes.begin(), suffixes.end(), [&rank](const QString& a, const QString& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns.append(QStringLiteral("*.") + suffix);
    return QStringLiteral("Изображения (%1)").arg(patterns.join(u' '));
}

} // namespace sending
