// The private installer folder on Linux: checked through one descriptor of the directory itself,
// so that what is checked, tightened and accepted is one and the same directory.
#include "app/platform/installer_folder.h"

#ifndef Q_OS_WIN

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool InstallerFolder::makePrivate(const QString& folder, QString* error) {
    if (folder.isEmpty())
        return fail(error, QStringLiteral("нет папки для загрузки"));
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, QStringLiteral("не удалось создать папку %1").arg(parent));

    const QByteArray native = QFile::encodeName(folder);
    // The mode is asked for at creation, so the folder is never open to others for a moment.
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("не удалось создать папку %1: %2").arg(folder, systemError()));
    // O_NOFOLLOW: a symbolic link planted in its place would lead the download elsewhere.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(error,
                    QStringLiteral("папка %1 не является обычной папкой: %2").arg(folder, systemError()));
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        fail(error, QStringLiteral("папка %1 недоступна: %2").arg(folder, systemError()));
    } else if (st.st_uid != ::geteuid()) {
        // Whoever owns it can change it at any time; tightening the mode would not stop them.
        ok = fail(error, QStringLiteral("папка %1 принадлежит другому пользователю").arg(folder));
    } else if ((st.st_mode & 07777) != S_IRWXU && ::fchmod(fd, S_IRWXU) != 0) {
        ok = fail(error,
                  QStringLiteral("не удалось закрыть папку %1 для других: %2").arg(folder, systemError()));
    }
    ::close(fd);
    return ok;
}

#endif
