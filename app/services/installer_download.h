#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// One download of an installer into a folder: the body is written to a temporary file beside the
// final name and becomes the final file only when the answer was a success and arrived whole. A
// failed or cut-off attempt therefore never leaves a partial file under the final name, and an
// earlier complete file of that name stays as it was.
struct InstallerDownload {
    QString path;  // the final file; empty on failure
    QString error; // why not, for the user; empty on success

    // Body bytes received so far and the announced length (0 when none was announced).
    using Progress = std::function<void(qint64 received, qint64 total)>;
    static QCoro::Task<InstallerDownload> fetch(QString url, QString folder, QString fileName,
                                                Progress progress);

    // SHA-256 of the file's bytes; empty when it cannot be read.
    static QByteArray digestOf(const QString& path);
};
