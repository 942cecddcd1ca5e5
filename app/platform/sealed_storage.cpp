/*
 * Turns short texts into marked base64 strings and back; on opening, unmarked text passes through
 * unchanged. On Windows the work goes to the DPAPI backend. Elsewhere sealing takes one data key
 * from the keyring or the key file and encrypts under a fresh nonce, while opening gathers the
 * candidate keys and tries them in turn until a tag verifies. Both paths consult the process-wide
 * key file directory, so it has to be set before the first call it should affect.
 */
#include "app/platform/sealed_storage.h"

#include "app/platform/log.h"
#include "app/platform/sealed_storage_backend.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QtGlobal>

#include <optional>
#include <string>

#ifndef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The prefix leaves the version out on purpose of recognition: a text starting "sealed:v2:" still
// counts as sealed, so unseal reports an unknown version instead of returning it as clear text.
constexpr QLatin1StringView kSealedFamily("sealed:");
constexpr QLatin1StringView kDpapiMarker("dpapi:");

QString& keyFileOnlyDirectory() {
    static QString directory;
    return directory;
}

// Strict base64: only the canonical encoding of some bytes is accepted, so no change to the
// stored text (not even to the unused bits before the padding) goes unnoticed.
std::optional<QByteArray> decodeBase64(QStringView text) {
    // toLatin1 substitutes characters it cannot represent, so the text is checked as it was
    // stored, before the conversion.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    const QByteArray encoded = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the result again exposes variants that decode alike: "QQ==" and "QR==" both give
    // the byte 'A', but only "QQ==" comes back, so "QR==" is refused. An empty text passes and
    // gives empty bytes, so callers check the size themselves.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
        decoded.decoded.toBase64() != encoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

[[noreturn]] void failToOpen(const char* reason) {
    throw SealError(std::string("Не удалось открыть защищённые данные: ") + reason);
}

} // namespace

// Looks at the prefix alone; true does not mean that the rest can be opened.
bool SealedStorage::isSealed(const QString& stored) {
    return stored.startsWith(kSealedFamily) || stored.startsWith(kDpapiMarker);
}

// No key is cached between calls, so the change applies from the next seal or unseal on.
void SealedStorage::useKeyFileOnly(const QString& directory) {
    keyFileOnlyDirectory() = directory;
}

#ifdef Q_OS_WIN

QString SealedStorage::seal(const QString& clear) {
    std::string sealed;
    std::string error;
    if (!sealed_storage_backend::protect(clear.toStdString(), sealed, error))
        throw SealError("Не удалось защитить данные: " + error);
    // The blob is binary and may contain zero bytes, so its length is passed explicitly.
    const QByteArray bytes(sealed.data(), static_cast<qsizetype>(sealed.size()));
    return QString(kDpapiMarker) + QString::fromLatin1(bytes.toBase64());
}

QString SealedStorage::unseal(const QString& stored) {
    if (!isSealed(stored))
        return stored;
    if (!stored.startsWith(kDpapiMarker))
        failToOpen("они защищены средствами другой системы");
    const auto bytes = decodeBase64(QStringView(stored).mid(kDpapiMarker.size()));
    // A bare "dpapi:" decodes without error to nothing, hence the separate check for empty bytes.
    if (!bytes || bytes->isEmpty())
        failToOpen("неверный формат");
    std::string clear;
    std::string error;
    if (!sealed_storage_backend::unprotect(bytes->toStdString(), clear, error))
        throw SealError("Не удалось открыть защищённые данные: " + error);
    return QString::fromStdString(clear);
}

#else // Linux and other systems with a Secret Service

namespace {

// Must begin with kSealedFamily, or isSealed would not recognise what seal produces and unseal
// would hand it back as clear text.
constexpr QLatin1StringView kMarker("sealed:v1:");
// The version marker is authenticated with the ciphertext, so a v1 body cannot pass as another.
constexpr char kAssociatedData[] = "sealed:v1";
// These three sizes fix the stored layout, and values already sealed depend on them. Nonce and tag
// add 28 bytes, so a text of 100 UTF-8 bytes becomes 128 bytes before base64.
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr auto kKeyFileName = "sealed_storage.key";

// Key material that is wiped when it goes out of scope.
class KeyBytes {
public:
    explicit KeyBytes(QByteArray bytes)
        : m_bytes(std::move(bytes)) {
        // Gives this object a buffer of its own. With a shared buffer, the non-const data() call
        // in the destructor would make a copy and wipe that, leaving the key itself in memory.
        m_bytes.detach();
    }
    // The source is left empty, so its destructor has nothing to wipe and the key stays with the
    // new owner.
    KeyBytes(KeyBytes&& other) noexcept
        : m_bytes(std::move(other.m_bytes)) {}
    // Copying is forbidden because QByteArray copies share their buffer, which would defeat the
    // wipe described above.
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;
    KeyBytes& operator=(KeyBytes&&) = delete;
    ~KeyBytes() {
        if (!m_bytes.isEmpty())
            OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
    }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_bytes.constData()); }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

KeyBytes randomKey() {
    QByteArray key(kKeyBytes, '\0');
    // A result other than 1 must stop here, since the buffer starts as zeros and would otherwise
    // be used as the key.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1)
        throw SealError("Не удалось защитить данные: источник случайных чисел не ответил");
    return KeyBytes(std::move(key));
}

QString keyFileDirectory() {
    if (!keyFileOnlyDirectory().isEmpty())
        return keyFileOnlyDirectory();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString keyFilePath() {
    return QDir(keyFileDirectory()).filePath(QString::fromLatin1(kKeyFileName));
}

// Sealing and opening share the flag: whichever falls back first reports its reason, and later
// reasons are dropped even if they differ.
void warnFallbackOnce(const std::string& reason) {
    static bool warned = false;
    if (warned)
        return;
    warned = true;
    qCWarning(lcWallet).noquote() << QStringLiteral("no Secret Service (%1); the data key is kept in %2")
                                         .arg(QString::fromStdString(reason), keyFilePath());
}

// The key file's key, if the file exists. A file of the wrong size is an error, never replaced.
std::optional<KeyBytes> readKeyFile() {
    QFile file(keyFilePath());
    // Only a missing file gives an empty result, which callers take as leave to create one or go
    // on without it. A file that exists but cannot be opened throws, so no new key is made in its
    // place.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw SealError("Файл ключа данных не читается: " + keyFilePath().toStdString());
    // Asks for one byte more than a key holds, so a longer file yields 33 bytes and is refused
    // instead of passing on its first 32.
    KeyBytes key(file.read(kKeyBytes + 1));
    if (key.size() != kKeyBytes)
        throw SealError("Файл ключа данных повреждён: " + keyFilePath().toStdString());
    return key;
}

// Creates the key file with a new random key, readable by the user only. The key is written to a
// private temporary file first and hard-linked into place, so a concurrent reader never sees a
// partial key and two processes cannot both create one: the loser reads the winner's. Where the
// file system has no hard links, the file is created exclusively in place instead.
KeyBytes createKeyFile() {
    const QString directory = keyFileDirectory();
    if (!QDir().mkpath(directory))
        throw SealError("Не удалось создать каталог для ключа данных: " + directory.toStdString());
    // The POSIX calls below take the path in the file system's byte encoding, not as a QString.
    const std::string finalPath = QFile::encodeName(keyFilePath()).toStdString();
    KeyBytes key = randomKey();
    // fsync comes before the temporary file is linked to its final name, because values sealed
    // with a key that never reached the disk could not be opened again. A short write counts as a
    // failure.
    const auto writeKey = [&key](int fd) {
        bool written = ::write(fd, key.data(), kKeyBytes) == kKeyBytes && ::fsync(fd) == 0;
        // close stands first in the condition so that the descriptor is released even when writing
        // failed.
        return ::close(fd) == 0 && written;
    };

    // The temporary file lies beside the final one because a hard link cannot cross file systems.
    // mkstemp replaces the X's in this string, so afterwards it holds the real name for link and
    // unlink.
    std::string temporary = finalPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        throw SealError(std::string("Не удалось создать файл ключа данных: ") + std::strerror(errno));
    if (!writeKey(fd)) {
        ::unlink(temporary.c_str());
        throw SealError("Не удалось записать файл ключа данных: " + finalPath);
    }
    const int linked = ::link(temporary.c_str(), finalPath.c_str());
    // Saved before unlink, which may overwrite errno.
    int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked == 0)
        return key;

    // These errors mean that linking is not possible here, not that a key exists; EEXIST skips
    // this block.
    if (linkError == EPERM || linkError == ENOTSUP || linkError == EXDEV || linkError == EMLINK) {
        const int direct = ::open(finalPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL also reports EEXIST when another process was faster, and storing it in linkError
        // leads to the same branch as a lost link.
        linkError = direct < 0 ? errno : 0;
        if (direct >= 0) {
            // If writing fails, the incomplete file is removed; left in place, readKeyFile would
            // reject it for its size on each later call.
            if (writeKey(direct))
                return key;
            ::unlink(finalPath.c_str());
            throw SealError("Не удалось записать файл ключа данных: " + finalPath);
        }
    }
    if (linkError == EEXIST) {
        // The key generated above is dropped in favour of the stored one. If the file has vanished
        // in the meantime, control falls through to the error.
        if (auto existing = readKeyFile())
            return std::move(*existing);
    }
    throw SealError(std::string("Не удалось сохранить файл ключа данных: ") + std::strerror(linkError));
}

// The keyring holds the key as base64, 44 characters for 32 bytes. For any other content the
// result is empty: sealingKey treats that as an error, openingKeys skips the entry.
std::optional<KeyBytes> keyFromKeyring(const std::string& text) {
    auto decoded = decodeBase64(QString::fromStdString(text));
    if (!decoded || decoded->size() != kKeyBytes)
        return std::nullopt;
    return KeyBytes(std::move(*decoded));
}

// The key new values are sealed with: the Secret Service's (created on the first seal), or the
// key file's when no Secret Service answers.
KeyBytes sealingKey() {
    if (!keyFileOnlyDirectory().isEmpty()) {
        if (auto key = readKeyFile())
            return std::move(*key);
        return createKeyFile();
    }

    using namespace sealed_storage_backend;
    KeyringAnswer answer = lookupDataKey();
    // Found is taken to mean that there is at least one text. The first one seals, while
    // openingKeys tries them all. A damaged key stops the sealing here and no replacement is made.
    if (answer.status == KeyringStatus::Found) {
        if (auto key = keyFromKeyring(answer.secrets.front()))
            return std::move(*key);
        throw SealError("Ключ данных в хранилище секретов повреждён");
    }
    if (answer.status == KeyringStatus::Missing) {
        KeyBytes key = randomKey();
        // fromRawData borrows the key's bytes without copying them, which holds because key
        // outlives the expression.
        const QByteArray text =
            QByteArray::fromRawData(reinterpret_cast<const char*>(key.data()), key.size()).toBase64();
        std::string secret = text.toStdString();
        answer = storeDataKey(secret);
        OPENSSL_cleanse(secret.data(), secret.size());
        // The new key counts only once the keyring has confirmed storing it. Otherwise it is
        // dropped, and the reason given below is that of the failed store.
        if (answer.status == KeyringStatus::Found)
            return key;
    }
    warnFallbackOnce(answer.error);
    // An existing file comes before a new one, so repeated fallbacks seal with the same key.
    if (auto key = readKeyFile())
        return std::move(*key);
    return createKeyFile();
}

// Every key a stored value may have been sealed with: the Secret Service's and, from a time when
// none answered, the key file's. The tag tells which one fits.
std::vector<KeyBytes> openingKeys() {
    std::vector<KeyBytes> keys;
    if (keyFileOnlyDirectory().isEmpty()) {
        using namespace sealed_storage_backend;
        const KeyringAnswer answer = lookupDataKey();
        if (answer.status == KeyringStatus::Unavailable)
            warnFallbackOnce(answer.error);
        for (const std::string& text : answer.secrets) {
            // An entry that does not decode is skipped, since another key may still fit.
            if (auto key = keyFromKeyring(text))
                keys.push_back(std::move(*key));
        }
    }
    // Nothing is created here, as a new key could not open an old value; without a file the list
    // may stay empty.
    if (auto key = readKeyFile())
        keys.push_back(std::move(*key));
    return keys;
}

// Owns the OpenSSL context, so it is freed on early returns and exceptions too. After construction
// ctx is not null.
struct CipherContext {
    CipherContext()
        : ctx(EVP_CIPHER_CTX_new()) {
        if (ctx == nullptr)
            throw SealError("OpenSSL: нет памяти для шифра");
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

QByteArray encrypt(const KeyBytes& key, const QByteArray& clear) {
    // A 5-byte text gives 33 bytes: the nonce at 0 to 11, the ciphertext at 12 to 16 and the tag
    // at 17 to 32. GCM ciphertext is as long as its text, which is why the tag can go at body +
    // clear.size().
    QByteArray out(kNonceBytes + clear.size() + kTagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* body = nonce + kNonceBytes;
    // One data key seals many values, and GCM loses its protection if a nonce repeats under the
    // same key, so each call draws a new one.
    if (RAND_bytes(nonce, kNonceBytes) != 1)
        throw SealError("Не удалось защитить данные: источник случайных чисел не ответил");

    CipherContext cipher;
    int length = 0;
    int finalLength = 0;
    // The order matters: cipher, nonce length, then key and nonce; the associated data, marked by
    // the null output, before the text; the tag after the final step. The chain stops at the first
    // failure.
    const bool ok =
        EVP_EncryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_EncryptInit_ex(cipher.ctx, nullptr, nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(cipher.ctx, nullptr, &length,
                          reinterpret_cast<const unsigned char*>(kAssociatedData),
                          static_cast<int>(sizeof kAssociatedData - 1)) == 1 &&
        EVP_EncryptUpdate(cipher.ctx, body, &length,
                          reinterpret_cast<const unsigned char*>(clear.constData()),
                          static_cast<int>(clear.size())) == 1 &&
        EVP_EncryptFinal_ex(cipher.ctx, body + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, body + clear.size()) == 1;
    if (!ok)
        throw SealError("Не удалось защитить данные: ошибка шифрования");
    return out;
}

// Needs at least 28 bytes in sealed, which unseal checks first; with fewer, bodySize would be
// negative. An empty result means a wrong key or altered data, which GCM cannot tell apart.
std::optional<QByteArray> decrypt(const KeyBytes& key, const QByteArray& sealed) {
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* body = nonce + kNonceBytes;
    const int bodySize = static_cast<int>(sealed.size()) - kNonceBytes - kTagBytes;
    QByteArray tag = sealed.right(kTagBytes);
    QByteArray clear(bodySize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(clear.data());

    CipherContext cipher;
    int length = 0;
    int finalLength = 0;
    // The text is written to the output before the final step compares the tag, so nothing in
    // clear may be used until the whole chain has succeeded.
    const bool ok = EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
                    EVP_DecryptInit_ex(cipher.ctx, nullptr, nullptr, key.data(), nonce) == 1 &&
                    EVP_DecryptUpdate(cipher.ctx, nullptr, &length,
                                      reinterpret_cast<const unsigned char*>(kAssociatedData),
                                      static_cast<int>(sizeof kAssociatedData - 1)) == 1 &&
                    EVP_DecryptUpdate(cipher.ctx, out, &length, body, bodySize) == 1 &&
                    EVP_CIPHER_CTX_ctrl(cipher.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(cipher.ctx, out + length, &finalLength) == 1;
    if (!ok) {
        // Wipes the unverified output of a failed attempt before the caller tries the next key.
        OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
        return std::nullopt;
    }
    return clear;
}

} // namespace

QString SealedStorage::seal(const QString& clear) {
    QByteArray bytes = clear.toUtf8();
    // The key is a temporary, wiped at the end of this statement.
    const QByteArray sealed = encrypt(sealingKey(), bytes);
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    return QString(kMarker) + QString::fromLatin1(sealed.toBase64());
}

QString SealedStorage::unseal(const QString& stored) {
    if (!isSealed(stored))
        return stored;
    if (stored.startsWith(kDpapiMarker))
        failToOpen("они защищены средствами другой системы (Windows)");
    if (!stored.startsWith(kMarker))
        failToOpen("неизвестная версия формата");
    const auto sealed = decodeBase64(QStringView(stored).mid(kMarker.size()));
    if (!sealed)
        failToOpen("неверный формат");
    // Exactly 28 bytes are accepted: that is a sealed empty text.
    if (sealed->size() < kNonceBytes + kTagBytes)
        failToOpen("данные обрезаны");

    // Keys are fetched after the format checks, so a malformed value never causes a keyring
    // lookup.
    const std::vector<KeyBytes> keys = openingKeys();
    if (keys.empty())
        failToOpen("нет ключа данных");
    for (const KeyBytes& key : keys) {
        if (auto clear = decrypt(key, *sealed)) {
            QString text = QString::fromUtf8(*clear);
            OPENSSL_cleanse(clear->data(), static_cast<size_t>(clear->size()));
            return text;
        }
    }
    // Reached when no key's tag matched; it throws, so there is no return after it.
    failToOpen("ключ не подходит или данные повреждены");
}

#endif
