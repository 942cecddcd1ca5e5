#pragma once

// What the update tests serve and sign, all made at test time: a loopback HTTP server whose
// answers are written byte for byte (with or without a length, cut short, or never), a minimal
// PE32+ image, a private code-signing CA with osslsigncode, and a private installer folder.

#include "app/platform/installer_folder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace update_test {

// Downloads go to "updates" in a temporary directory for the life of the object; the folder
// itself is left for the update flow to create.
class ScopedInstallerFolder {
public:
    ScopedInstallerFolder() { InstallerFolder::setPath(path()); }
    ~ScopedInstallerFolder() { InstallerFolder::setPath({}); }
    ScopedInstallerFolder(const ScopedInstallerFolder&) = delete;
    ScopedInstallerFolder& operator=(const ScopedInstallerFolder&) = delete;

    QString base() const { return QDir(m_dir.path()).canonicalPath(); }
    QString path() const { return base() + QStringLiteral("/updates"); }
    QString file(const QString& name) const { return path() + QLatin1Char('/') + name; }
    // What the folder holds, hidden files included.
    QStringList entries() const {
        return QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

private:
    QTemporaryDir m_dir;
};

// One canned answer. `head` is everything before the body; `sendBytes` < 0 sends the whole body
// and closes, otherwise only that many bytes are sent and the connection is held until
// LoopbackServer::releaseHeld(). `hang` never answers at all.
struct CannedAnswer {
    QByteArray head;
    QByteArray body;
    qint64 sendBytes = -1;
    bool hang = false;
};

inline CannedAnswer answer(int status, const QByteArray& body, const QByteArray& contentType,
                           bool withLength = true) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nConnection: close\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    return CannedAnswer{head, body};
}

inline CannedAnswer json(const QByteArray& body, int status = 200) {
    return answer(status, body, "application/json");
}

class LoopbackServer {
public:
    LoopbackServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }
    ~LoopbackServer() { releaseHeld(); }

    void set(const QByteArray& path, const CannedAnswer& canned) { m_answers[path] = canned; }
    QString url(const QByteArray& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }
    int hits(const QByteArray& path) const { return m_hits.value(path); }
    // Connections answered in part and held open.
    qsizetype heldCount() const { return m_held.size(); }

    // Ends the held connections: their bodies stay short of the announced length.
    void releaseHeld() {
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_held)) {
            if (socket)
                socket->abort();
        }
        m_held.clear();
    }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n") || buffer->isEmpty())
                    return;
                const QByteArray path = buffer->split(' ').value(1);
                buffer->clear();
                respond(socket, path);
            });
        }
    }

    void respond(QTcpSocket* socket, const QByteArray& path) {
        ++m_hits[path];
        const CannedAnswer canned = m_answers.value(path, answer(404, "not here", "text/plain"));
        if (canned.hang) {
            m_held << socket;
            return;
        }
        socket->write(canned.head);
        if (canned.sendBytes >= 0) {
            socket->write(canned.body.left(canned.sendBytes));
            socket->flush();
            m_held << socket;
            return;
        }
        socket->write(canned.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QByteArray, CannedAnswer> m_answers;
    QMap<QByteArray, int> m_hits;
    QList<QPointer<QTcpSocket>> m_held;
};

// A PE32+ image with one code section: headers in the first 0x200 bytes, the section after them.
// Enough for Authenticode tools, which hash the image and append the signature after it.
inline QByteArray minimalPe(int sectionBytes = 0x200) {
    const int raw = (sectionBytes + 0x1ff) & ~0x1ff;
    const int virtualSize = (raw + 0xfff) & ~0xfff;
    QByteArray image(0x200 + raw, '\0');
    auto* p = reinterpret_cast<uchar*>(image.data());
    const auto u16 = [p](int at, quint16 v) { qToLittleEndian(v, p + at); };
    const auto u32 = [p](int at, quint32 v) { qToLittleEndian(v, p + at); };
    const auto u64 = [p](int at, quint64 v) { qToLittleEndian(v, p + at); };
    p[0] = 'M';
    p[1] = 'Z';
    u32(0x3c, 0x40);
    int o = 0x40;
    p[o] = 'P';
    p[o + 1] = 'E';
    o += 4;
    u16(o, 0x8664); // x86-64
    u16(o + 2, 1);  // one section
    u16(o + 16, 240);
    u16(o + 18, 0x22); // executable, large-address aware
    o += 20;
    const int optional = o;
    u16(o, 0x20b); // PE32+
    u32(o + 4, static_cast<quint32>(raw));
    u32(o + 16, 0x1000); // entry point
    u32(o + 20, 0x1000); // base of code
    u64(o + 24, 0x140000000);
    u32(o + 32, 0x1000); // section alignment
    u32(o + 36, 0x200);  // file alignment
    u16(o + 40, 6);
    u16(o + 48, 6);
    u32(o + 56, static_cast<quint32>(0x1000 + virtualSize)); // size of image
    u32(o + 60, 0x200);                                      // size of headers
    u16(o + 68, 2);                                          // GUI subsystem
    u16(o + 70, 0x8160);
    u64(o + 72, 0x100000);
    u64(o + 80, 0x1000);
    u64(o + 88, 0x100000);
    u64(o + 96, 0x1000);
    u32(o + 108, 16); // data directories
    o = optional + 240;
    std::memcpy(p + o, ".text", 5);
    u32(o + 8, static_cast<quint32>(raw));
    u32(o + 12, 0x1000);
    u32(o + 16, static_cast<quint32>(raw));
    u32(o + 20, 0x200);
    u32(o + 36, 0x60000020); // code, execute, read
    p[0x200] = 0xc3;         // ret
    for (int i = 0x201; i < image.size(); ++i)
        p[i] = static_cast<uchar>(i);
    return image;
}

// A private CA and two code-signing certificates it issued (the program's own signer and another
// one, equally valid), made with openssl in a temporary directory; sign() runs osslsigncode. Each
// step's failure names the tool's output.
class SigningKit {
public:
    enum class Signer { Own, Other };

    bool create(QString* error) {
        const QString ext = m_dir.filePath(QStringLiteral("leaf.ext"));
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("cannot write %1").arg(ext));
        extFile.write(
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n");
        extFile.close();
        const auto leaf = [&](const char* name, const char* subject) {
            const QString key = file(QLatin1String(name) + QStringLiteral(".key"));
            const QString csr = file(QLatin1String(name) + QStringLiteral(".csr"));
            const QString crt = file(QLatin1String(name) + QStringLiteral(".crt"));
            return run("openssl",
                       {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
                        QLatin1String(subject)},
                       error) &&
                   run("openssl",
                       {"x509", "-req", "-in", csr, "-CA", caFile(), "-CAkey", file("ca.key"),
                        "-CAcreateserial", "-out", crt, "-days", "3650", "-extfile", ext},
                       error);
        };
        if (!run("openssl",
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out",
                  caFile(), "-days", "3650", "-subj", "/CN=VRNT Test CA", "-addext",
                  "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                 error) ||
            !leaf("leaf", "/CN=VRNT Test Signer") || !leaf("other", "/CN=Another Signer"))
            return false;
        // The pin: SHA-256 of the signer's certificate in DER, as the program compares it.
        QProcess der;
        der.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), file("leaf.crt"),
                                              QStringLiteral("-outform"), QStringLiteral("DER")});
        if (!der.waitForFinished(60000) || der.exitCode() != 0)
            return fail(error, QStringLiteral("openssl cannot read leaf.crt"));
        m_fingerprint = QString::fromLatin1(
            QCryptographicHash::hash(der.readAllStandardOutput(), QCryptographicHash::Sha256).toHex());
        return true;
    }

    QString caFile() const { return file(QStringLiteral("ca.crt")); }
    // SHA-256 of the own signer's DER certificate, lower-case hex.
    QString fingerprint() const { return m_fingerprint; }

    // The image signed by one of the two certificates; empty on failure.
    QByteArray sign(const QByteArray& image, QString* error, Signer signer = Signer::Own) {
        const QString in = file(QStringLiteral("unsigned.exe"));
        const QString out = file(QStringLiteral("signed.exe"));
        QFile::remove(out);
        QFile inFile(in);
        if (!inFile.open(QIODevice::WriteOnly) || inFile.write(image) != image.size())
            return fail(error, QStringLiteral("cannot write %1").arg(in)), QByteArray();
        inFile.close();
        const QString name = signer == Signer::Own ? QStringLiteral("leaf") : QStringLiteral("other");
        if (!run("osslsigncode",
                 {"sign", "-certs", file(name + QStringLiteral(".crt")), "-key",
                  file(name + QStringLiteral(".key")), "-in", in, "-out", out},
                 error))
            return {};
        QFile outFile(out);
        return outFile.open(QIODevice::ReadOnly) ? outFile.readAll() : QByteArray();
    }

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString file(const char* name) const { return file(QString::fromLatin1(name)); }

    static bool fail(QString* error, const QString& text) {
        if (error)
            *error = text;
        return false;
    }

    static bool run(const char* program, const QStringList& arguments, QString* error) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromLatin1(program), arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return fail(error,
                        QStringLiteral("%1 failed: %2")
                            .arg(QString::fromLatin1(program), QString::fromLocal8Bit(process.readAll())));
        return true;
    }

    QTemporaryDir m_dir;
    QString m_fingerprint;
};

} // namespace update_test
