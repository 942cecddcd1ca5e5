/*
 * Keeps one process-wide root directory and resolves asset names against it, so setRoot() affects
 * only the lookups made after it.
 */
#include "app/platform/assets.h"

#include <QDir>
#include <QFile>

namespace {

QString& rootDir() {
#ifdef VRNT_SOURCE_DIR
    static QString dir = QStringLiteral(VRNT_SOURCE_DIR);
#else
    static QString dir;
#endif
    return dir;
}

} // namespace

void Assets::setRoot(const QString& directory) {
    rootDir() = directory;
}

QString Assets::root() {
    return rootDir();
}

QString Assets::path(const QString& name) {
    // filePath() returns an absolute name unchanged, without the root.
    return QDir(rootDir()).filePath(name);
}

std::optional<QByteArray> Assets::load(const QString& name) {
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
