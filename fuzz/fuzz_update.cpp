// The update document (UpdateService::checkForUpdate), the version comparison and the installer's
// file name made from the offered version.
#include "fuzz/fuzz_support.h"

#include "app/services/update_document.h"

#include <QDir>
#include <QFileInfo>

namespace {

void checkFileName(const QString& version) {
    const QString name = UpdateService::installerFileName(version);
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!name.contains(QLatin1Char(':')) && !name.contains(QChar(0)));
    FUZZ_CHECK(name.startsWith(QStringLiteral("vrnt_wallet_")) &&
               name.endsWith(QStringLiteral("_setup.exe")));
    // Put in a directory, it stays there.
    const QString directory = QStringLiteral("/tmp/vrnt-fuzz-updates");
    FUZZ_CHECK(QFileInfo(directory + QLatin1Char('/') + name).absolutePath() == directory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpResult answer = fuzz::answerOf(data, size);
    if (answer.textValid) {
        if (const std::optional<UpdateOffer> offer = readUpdateDocument(answer.text)) {
            FUZZ_CHECK(!offer->version.isEmpty() && !offer->downloadUrl.isEmpty());
            FUZZ_CHECK(offer->current == UpdateService::kCurrentVersion);
            FUZZ_CHECK(UpdateService::isNewer(offer->version));
            checkFileName(offer->version);
        }
    }

    // Any version text: the comparison looks at the first three pieces only, missing pieces are 0,
    // and the running version is not newer than itself.
    const QString version = fuzz::textOf(data, size);
    const bool newer = UpdateService::isNewer(version);
    const QStringList pieces = version.split(QLatin1Char('.'));
    if (pieces.size() >= 3)
        FUZZ_CHECK(UpdateService::isNewer(version + QStringLiteral(".9")) == newer);
    else
        FUZZ_CHECK(UpdateService::isNewer(version + QStringLiteral(".0")) == newer);
    FUZZ_CHECK(!UpdateService::isNewer(UpdateService::kCurrentVersion));
    checkFileName(version);
    return 0;
}
