// One static Windows program that uses every library of the dependency prefix the way the wallet
// does: Qt Widgets and Network, QCoro, libsecp256k1, OpenSSL's libcrypto, qrencode and zbar.
//
//   deps_smoke.exe -platform offscreen --report <file>
//
// Each check adds "PASS name: detail" or "FAIL name: detail" to the report file (a wine program's
// console output may not reach a pipe). Exit status 0 only when every check passed.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <qrencode.h>
#include <secp256k1.h>
#include <secp256k1_recovery.h>
#include <zbar.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace {

// Runs a fixed series of library checks inside a Qt event loop and gathers their results in one
// Report. main creates the Report, starts the runChecks coroutine and enters exec(); the coroutine
// first waits on a timer, then calls the checks one after another and ends the loop itself. Crypto
// checks compare against known answers or undo their own work, and the QR image made by checkQr
// goes on to checkWidgets. Success needs both that no check failed and that finish() was reached,
// so a run cut short counts as a failure.
class Report {
public:
    // Stores the line for write() and echoes it to stderr at once, so progress shows even if the
    // process dies before the report is written. The three values go into one arg() call, so a
    // "%1" inside the detail text is not taken for a placeholder.
    void check(const char* name, bool ok, const QString& detail) {
        const QString line =
            QStringLiteral("%1 %2: %3")
                .arg(ok ? QStringLiteral("PASS") : QStringLiteral("FAIL"), QString::fromLatin1(name), detail);
        lines_.append(line);
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        // Sticky: once one check has failed, later passes cannot clear it.
        failed_ = failed_ || !ok;
    }
    bool failed() const { return failed_; }
    void finish() { finished_ = true; }
    bool write(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // A copy, so the closing lines added here never enter the stored results and write() can
        // stay const.
        QStringList all = lines_;
        // finish() is called only after the last check, so an unset flag means the loop ended
        // while runChecks was still suspended or had not got that far. The extra line explains a
        // FAILED verdict above which every check may read PASS.
        if (!finished_)
            all.append(QStringLiteral("FAIL deps_smoke: the event loop ended before the last check"));
        all.append(ok() ? QStringLiteral("deps_smoke: every check passed")
                        : QStringLiteral("deps_smoke: FAILED"));
        file.write(all.join(QLatin1Char('\n')).toUtf8() + '\n');
        return true;
    }

    // A Report without any checks is not ok either, because finished_ starts as false.
    bool ok() const { return finished_ && !failed_; }

private:
    QStringList lines_;
    bool failed_ = false;
    bool finished_ = false;
};

// One-shot digest into a fixed 32-byte buffer, the size SHA-256 produces. checkSecp256k1 uses it
// to turn fixed texts into a key and a message digest of the length the library expects.
QByteArray sha256(const QByteArray& data) {
    QByteArray out(32, '\0');
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()),
               reinterpret_cast<unsigned char*>(out.data()), &length, EVP_sha256(), nullptr);
    return out;
}

void checkPbkdf2(Report& report) {
    // BIP39's first published vector: twelve words, passphrase "TREZOR".
    const QByteArray phrase = "abandon abandon abandon abandon abandon abandon abandon abandon "
                              "abandon abandon abandon about";
    // BIP39 salts with the word "mnemonic" followed by the passphrase, here "TREZOR". The 2048
    // rounds and the 64-byte output below are set by the same standard; changing either gives
    // another seed and fails the comparison.
    const QByteArray salt = "mnemonicTREZOR";
    const QByteArray expected = QByteArray::fromHex(
        "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2"
        "cf141630c7a3c4ab7c81b2f001698e7463b04");
    QByteArray seed(64, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(phrase.constData(), static_cast<int>(phrase.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), 2048, EVP_sha512(), 64,
                                     reinterpret_cast<unsigned char*>(seed.data()));
    // OpenSSL returns 1 on success. The detail shows the first 8 bytes as 16 hex digits,
    // c55257c360c07c72 when the vector matches.
    report.check("pbkdf2-hmac-sha512", ok == 1 && seed == expected,
                 QString::fromLatin1(seed.left(8).toHex()) + QStringLiteral("… (BIP39 vector)"));
}

// AES-256-GCM; returns ciphertext‖tag, or empty on failure.
QByteArray gcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain) {
    // The smart pointer frees the context on the failure path as well as on success.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // GCM ciphertext is as long as its plain text, so the only extra room is for the 16-byte tag:
    // a 16-byte block gives 32 bytes, the 64 hex digits of the known answer in checkAesGcm.
    QByteArray out(plain.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n = 0, m = 0;
    // The order matters: the tag exists only after EVP_EncryptFinal_ex, so it is fetched last and
    // placed right behind the ciphertext. No nonce length is set because 12 bytes, which the
    // callers pass, is the GCM default.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), o + n, &m) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, o + plain.size()) != 1)
        return {};
    return out;
}

// Returns the plain text, or a null QByteArray when the tag does not authenticate.
QByteArray gcmOpen(const QByteArray& key, const QByteArray& nonce, const QByteArray& sealed) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // Splits what gcmSeal joined: everything but the last 16 bytes is ciphertext, the rest is the
    // tag.
    const qsizetype length = sealed.size() - 16;
    QByteArray plain(length, '\0');
    QByteArray tag = sealed.right(16);
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    int n = 0, m = 0;
    // The expected tag must be set before EVP_DecryptFinal_ex, which does the comparison. Until
    // that call succeeds the bytes in plain are unauthenticated, so they are returned only after
    // the whole chain has passed.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), p, &n, reinterpret_cast<const unsigned char*>(sealed.constData()),
                          static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), p + n, &m) != 1)
        return QByteArray();
    return plain;
}

void checkAesGcm(Report& report) {
    // Known answer: the GCM paper's test case 14 (zero key, zero nonce, one zero block).
    const QByteArray known = gcmSeal(QByteArray(32, '\0'), QByteArray(12, '\0'), QByteArray(16, '\0'));
    report.check("aes-256-gcm known answer",
                 known.toHex() == "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919",
                 QString::fromLatin1(known.toHex()));

    QByteArray key(32, '\0'), nonce(12, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 32);
    RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), 12);
    // Non-ASCII text, 40 bytes in UTF-8, so the sealed result is 40 + 16 = 56 bytes. Its length is
    // no multiple of the 16-byte AES block, unlike the known answer above.
    const QByteArray plain = QStringLiteral("двенадцать слов — secret").toUtf8();
    const QByteArray sealed = gcmSeal(key, nonce, plain);
    const QByteArray opened = gcmOpen(key, nonce, sealed);
    QByteArray tampered = sealed;
    // Writing through the non-const index detaches the copy, so sealed keeps its bytes. The
    // flipped bit lies in the ciphertext and not in the tag; gcmOpen must still refuse it, since
    // the tag covers the ciphertext.
    tampered[0] = static_cast<char>(tampered[0] ^ 1);
    const bool refused = gcmOpen(key, nonce, tampered).isNull();
    report.check("aes-256-gcm round trip", !sealed.isEmpty() && opened == plain && refused,
                 QStringLiteral("%1 bytes sealed; a flipped bit is %2")
                     .arg(sealed.size())
                     .arg(refused ? QStringLiteral("refused") : QStringLiteral("ACCEPTED")));
}

void checkRandom(Report& report) {
    // Both buffers start as zeros, so a generator that reports success without writing anything is
    // caught by the comparisons below. Two honest 32-byte draws being equal, or one being all
    // zero, is too unlikely to matter.
    std::array<unsigned char, 32> a{}, b{};
    const bool ok =
        RAND_bytes(a.data(), 32) == 1 && RAND_bytes(b.data(), 32) == 1 && a != b && a != decltype(a){};
    report.check("rand_bytes", ok,
                 QStringLiteral("%1 (%2)").arg(
                     QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)),
                     QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(a.data()), 4).toHex())));
}

// Gives a key its 65-byte uncompressed form: the byte 04, then X and Y of 32 bytes each. Keys are
// compared in this form because the contents of secp256k1_pubkey are opaque and not meant for
// direct comparison.
QByteArray serialize(const secp256k1_context* ctx, const secp256k1_pubkey& key) {
    QByteArray out(65, '\0');
    size_t length = 65;
    secp256k1_ec_pubkey_serialize(ctx, reinterpret_cast<unsigned char*>(out.data()), &length, &key,
                                  SECP256K1_EC_UNCOMPRESSED);
    return out;
}

void checkSecp256k1(Report& report) {
    // A deleter object: the function's attributes would be dropped from a pointer type argument.
    struct Destroy {
        void operator()(secp256k1_context* c) const { secp256k1_context_destroy(c); }
    };
    std::unique_ptr<secp256k1_context, Destroy> owner(secp256k1_context_create(SECP256K1_CONTEXT_NONE));
    secp256k1_context* ctx = owner.get();
    std::array<unsigned char, 32> blind{};
    RAND_bytes(blind.data(), 32);
    // Blinding changes how the context computes, not what it computes, so the known answer below
    // still holds with a random seed.
    const bool randomized = secp256k1_context_randomize(ctx, blind.data()) == 1;

    // Known answer: the public key of secret key 1 is the generator G.
    std::array<unsigned char, 32> one{};
    // Secret keys are big-endian, so setting the last byte makes the number 1.
    one[31] = 1;
    secp256k1_pubkey g;
    const bool made = secp256k1_ec_pubkey_create(ctx, &g, one.data()) == 1;
    const bool isG = serialize(ctx, g).toHex() ==
                     "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
                     "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
    report.check("secp256k1 public key", randomized && made && isG, QStringLiteral("1·G = G"));

    // Key and message come from fixed texts, and the null nonce function used for signing selects
    // the library's deterministic default. The v and r printed in the report are therefore the
    // same on every run.
    const QByteArray secret = sha256("vrnt deps smoke key");
    const QByteArray digest = sha256("vrnt deps smoke message");
    const auto* sk = reinterpret_cast<const unsigned char*>(secret.constData());
    const auto* msg = reinterpret_cast<const unsigned char*>(digest.constData());
    secp256k1_pubkey pub;
    secp256k1_ecdsa_recoverable_signature sig;
    std::array<unsigned char, 64> compact{};
    // Stays -1 in the report if signing never got as far as serializing; a successful call sets it
    // to 0 to 3.
    int recid = -1;
    bool ok = secp256k1_ec_pubkey_create(ctx, &pub, sk) == 1 &&
              secp256k1_ecdsa_sign_recoverable(ctx, &sig, msg, sk, nullptr, nullptr) == 1 &&
              secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact.data(), &recid, &sig) == 1;
    secp256k1_ecdsa_recoverable_signature parsed;
    secp256k1_pubkey recovered;
    secp256k1_ecdsa_signature plain;
    // Works from the 64 compact bytes and recid, not from the original signature object, so
    // serializing and parsing are tested too. The recovered key must equal the signer's. The
    // signature is then converted to the plain type, which drops the recovery id, because
    // secp256k1_ecdsa_verify takes only that type.
    ok = ok &&
         secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &parsed, compact.data(), recid) == 1 &&
         secp256k1_ecdsa_recover(ctx, &recovered, &parsed, msg) == 1 &&
         serialize(ctx, recovered) == serialize(ctx, pub) &&
         secp256k1_ecdsa_recoverable_signature_convert(ctx, &plain, &parsed) == 1 &&
         secp256k1_ecdsa_verify(ctx, &plain, msg, &pub) == 1;
    // The compact form begins with the 32 bytes of r, so its first 8 bytes are the leading digits
    // of r.
    report.check(
        "secp256k1 sign and recover", ok,
        QStringLiteral("v=%1, r=%2…")
            .arg(recid)
            .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(compact.data()), 8).toHex())));
}

// qrencode's modules drawn by Qt: 4 pixels a module, a quiet zone of 4 modules, black on white.
QImage encodeQr(const QByteArray& text, bool eightBit) {
    // Version 0 lets qrencode pick the smallest symbol that holds the text. The last argument of
    // QRcode_encodeString keeps letter case; without it the mixed-case address would be encoded in
    // capitals and the comparison in checkQr would fail.
    QRcode* code = eightBit ? QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M)
                            : QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    // The quiet zone counts on both sides: a code 29 modules wide gives (29 + 8) * 4 = 148 pixels.
    const int scale = 4, quiet = 4, side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Modules are stored row by row, one byte each, and only the lowest bit tells black from
    // white; the other bits carry the module's role. Module (0, 0) becomes the 4 by 4 square at
    // pixel (16, 16).
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    // Drawing has to end before the image is handed out, as the painter would otherwise still be
    // active on it at the return.
    painter.end();
    QRcode_free(code);
    return image;
}

QByteArray decodeQr(const QImage& image) {
    const int w = image.width(), h = image.height();
    std::string pixels(static_cast<size_t>(w) * static_cast<size_t>(h), '\0');
    // QImage may pad its rows to a multiple of four bytes, while zbar expects w * h bytes without
    // gaps, so rows are copied one at a time.
    for (int y = 0; y < h; ++y)
        std::copy_n(image.constScanLine(y), w, pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    zbar::ImageScanner scanner;
    // All symbologies are switched off first and QR alone is switched on after; in the other order
    // QR would be disabled too.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The frame refers to the bytes of pixels and does not copy them, so pixels must outlive it
    // and stay unchanged during the scan.
    zbar::Image frame(static_cast<unsigned>(w), static_cast<unsigned>(h), "Y800", pixels.data(),
                      static_cast<unsigned long>(pixels.size()));
    // scan() returns the number of symbols, 0 for none and a negative value for an error. Both of
    // the latter give an empty result, which fails the caller's comparison.
    if (scanner.scan(frame) <= 0)
        return {};
    const auto symbol = frame.symbol_begin();
    const std::string data = symbol->get_data();
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

QImage checkQr(Report& report) {
    const QByteArray address = "vrnt:VRNT3kq8ZL1bW9mN2xXcY4tP7sRfD6hJ?amount=12.5";
    const QImage image = encodeQr(address, false);
    const QByteArray decoded = decodeQr(image);
    report.check("qr ascii", !image.isNull() && decoded == address,
                 QStringLiteral("%1 px → \"%2\"").arg(image.width()).arg(QString::fromUtf8(decoded)));

    // Byte mode with a UTF-8 mark: zbar converts it through iconv (the prefix's Win32 one).
    const QByteArray text = QStringLiteral("Кошелёк VRNT").toUtf8();
    // The expected text has no mark, so the check also requires that the three bytes EF BB BF are
    // gone from the decoded data.
    const QByteArray decodedText = decodeQr(encodeQr("\xEF\xBB\xBF" + text, true));
    report.check("qr utf-8", decodedText == text,
                 QStringLiteral("\"%1\"").arg(QString::fromUtf8(decodedText)));
    return image;
}

QCoro::Task<> checkTimer(Report& report) {
    QTimer timer;
    // A single-shot timer is inactive once it has fired, which is what the check tests after
    // resuming; a repeating one would still be active.
    timer.setSingleShot(true);
    timer.start(20ms);
    co_await timer;
    report.check("qcoro timer", !timer.isActive(), QStringLiteral("co_await QTimer resumed"));
}

QCoro::Task<> checkHttp(Report& report) {
    // A one-shot HTTP server on loopback, answered from the same event loop.
    QTcpServer server;
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The URL below
    // reads the chosen one from serverPort().
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        report.check("http", false, QStringLiteral("listen: ") + server.errorString());
        co_return;
    }
    // These handlers run while the coroutine is suspended at co_await reply. The server lives in
    // the coroutine's frame, so the captured reference stays valid across that wait.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // A request can arrive in pieces. peek() leaves the bytes in the buffer, so each
                // readyRead sees all that has come so far and the answer waits for the blank line
                // that ends the headers.
                if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                    return;
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n"
                              "Connection: close\r\n\r\npong");
                // Closing happens only after the pending bytes are written, so the answer is not
                // cut off.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QNetworkAccessManager manager;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/ping").arg(server.serverPort()));
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    // Resumes when the reply has finished, so status, body and error are final when read below.
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200 && body == "pong";
    report.check(
        "http", ok,
        QStringLiteral("GET %1 → %2 \"%3\"%4")
            .arg(url.toString())
            .arg(status)
            .arg(QString::fromLatin1(body), ok ? QString() : QStringLiteral(" ") + reply->errorString()));
    reply->deleteLater();
}

void checkTls(Report& report) {
    // Opens no connection: it only asks Qt which backend it would use. The list of available
    // backends in the detail shows what else was built in when the name is wrong.
    report.check(
        "tls backend", QSslSocket::supportsSsl() && QSslSocket::activeBackend() == u"schannel",
        QStringLiteral("active %1 of [%2]")
            .arg(QSslSocket::activeBackend(), QSslSocket::availableBackends().join(QStringLiteral(", "))));
}

void checkWidgets(Report& report, const QImage& qr) {
    const QStringList families = QFontDatabase::families();
    report.check("fonts", !families.isEmpty(),
                 QStringLiteral("%1 families (QT_QPA_FONTDIR=%2)")
                     .arg(families.size())
                     .arg(qEnvironmentVariable("QT_QPA_FONTDIR")));

    QWidget window;
    window.resize(400, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("VRNT — кошелёк"));
    // The labels start without a parent; addWidget hands them to the window, which deletes them
    // when it leaves scope.
    auto* code = new QLabel;
    code->setPixmap(QPixmap::fromImage(qr));
    layout->addWidget(title);
    layout->addWidget(code);
    window.show();
    // grab() renders the widgets into a pixmap. Its size equals the 400 by 700 asked for only at a
    // device pixel ratio of 1.
    const QImage shot = window.grab().toImage();
    bool dark = false, light = false;
    // Every second pixel in both directions is enough, as a QR module is 4 pixels wide. Requiring
    // both near-black and near-white samples rejects a grab that came out in a single colour.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const int g = qGray(shot.pixel(x, y));
            dark = dark || g < 40;
            light = light || g > 215;
        }
    report.check("widgets",
                 QGuiApplication::platformName() == u"offscreen" && shot.size() == QSize(400, 700) && dark &&
                     light && title->sizeHint().width() > 0,
                 QStringLiteral("%1 platform, %2×%3 grab, title %4 px wide")
                     .arg(QGuiApplication::platformName())
                     .arg(shot.width())
                     .arg(shot.height())
                     .arg(title->sizeHint().width()));
}

void checkQtPrefix(Report& report) {
    const QString prefix = QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::PrefixPath));
    // Both paths go through cleanPath so that separators and trailing slashes agree, and the
    // comparison ignores case as Windows file names do.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    report.check(
        "qt prefix", prefix.compare(folder, Qt::CaseInsensitive) == 0,
        QStringLiteral("%1 (plugins: %2)").arg(prefix, QLibraryInfo::path(QLibraryInfo::PluginsPath)));
}

// Starts with a wait, so QCoreApplication::exit below always comes after exec() has started.
QCoro::Task<> runChecks(Report* report) {
    co_await checkTimer(*report);
    checkQtPrefix(*report);
    checkPbkdf2(*report);
    checkAesGcm(*report);
    checkRandom(*report);
    checkSecp256k1(*report);
    const QImage qr = checkQr(*report);
    checkWidgets(*report, qr);
    checkTls(*report);
    co_await checkHttp(*report);
    // Must come before exit(): main asks ok() after the loop, and without this mark even a run
    // with no failures would end with 1.
    report->finish();
    QCoreApplication::exit(report->failed() ? 1 : 0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The widgets check closes its window; that must not end the run before the HTTP check.
    app.setQuitOnLastWindowClosed(false);
    QString reportPath;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--report"));
    // A trailing --report with no file name leaves the path empty; the results then reach only
    // stderr and the exit status.
    if (at >= 0 && at + 1 < args.size())
        reportPath = args.at(at + 1);

    // Declared before the task because the coroutine keeps a pointer to it, and locals are
    // destroyed in reverse order.
    Report report;
    QCoro::Task<> checks = runChecks(&report);
    const int status = app.exec();
    if (!reportPath.isEmpty() && !report.write(reportPath)) {
        std::fprintf(stderr, "deps_smoke: cannot write %s\n", qPrintable(reportPath));
        return 1;
    }
    // The loop's own status is not enough: if something else ended it with 0 before finish(), ok()
    // is false and the result is 1.
    return report.ok() ? status : 1;
}
