/*
 * Decides from a JSON text whether a newer version is on offer, and turns a version into an
 * installer file name. Reading stops at the first failed step: parsing, then the two members, then
 * the version comparison, and each failure gives the same empty result.
 */
#include "app/services/update_document.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A document value read as text: missing or null is the empty text, any other type is unusable.
std::optional<QString> textOf(const QJsonValue& value) {
    // Empty text rather than nullopt keeps a missing member apart from one of the wrong type;
    // readUpdateDocument turns both away.
    if (value.isUndefined() || value.isNull())
        return QString();
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// An optional sign and decimal digits, white space around ignored; anything else counts as 0.
qint64 versionPiece(const QString& piece) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = piece.trimmed();
    if (!integer.match(trimmed).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Digits that pass the pattern can still overflow 64 bits: 99999999999999999999 counts as 0.
    return ok ? value : 0;
}

qint64 pieceAt(const QStringList& pieces, int index) {
    // A short version is filled up with zeros, so "2.1" compares as 2.1.0.
    return index < pieces.size() ? versionPiece(pieces.at(index)) : 0;
}

} // namespace

std::optional<UpdateOffer> readUpdateDocument(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> offered = textOf(object.value(QStringLiteral("app_version")));
    const std::optional<QString> url = textOf(object.value(QStringLiteral("download_url")));
    if (!offered || !url || offered->isEmpty() || url->isEmpty())
        return std::nullopt;
    if (!UpdateService::isNewer(*offered))
        return std::nullopt;
    return UpdateOffer{*offered, *url, UpdateService::kCurrentVersion};
}

bool UpdateService::isNewer(const QString& offered) {
    const QStringList current = kCurrentVersion.split(QLatin1Char('.'));
    const QStringList candidate = offered.split(QLatin1Char('.'));
    // The first differing piece decides, compared as a number: 1.10.0 is newer than 1.9.5 because
    // 10 > 9. A fourth piece is ignored, and a suffix makes its piece 0, so "1.3.2-rc1" compares
    // as 1.3.0.
    for (int i = 0; i < 3; ++i) {
        const qint64 mine = pieceAt(current, i);
        const qint64 theirs = pieceAt(candidate, i);
        if (mine < theirs)
            return true;
        if (mine > theirs)
            return false;
    }
    return false;
}

QString UpdateService::installerFileName(const QString& offered) {
    QString safe;
    safe.reserve(offered.size());
    for (const QChar c : offered) {
        // Path separators and spaces become underscores, so the version cannot add a folder to the
        // name: "1.2/3" gives vrnt_wallet_1.2_3_setup.exe.
        const bool keep = c.isLetter() || c.isDigit() || c == u'.' || c == u'-' || c == u'_' || c == u'+';
        safe += keep ? c : QLatin1Char('_');
    }
    return QStringLiteral("vrnt_wallet_") + safe + QStringLiteral("_setup.exe");
}
