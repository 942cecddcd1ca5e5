/*
 * Builds the wallet's settings by layering sources over defaults and checks only the merged
 * result. load() feeds the known ini keys, environment variables and command-line options through
 * apply(), so a later source overwrites an earlier one; check() then tidies the values and returns
 * the first problem as text. A successful load() returns a Config but does not install it:
 * current() keeps giving the defaults until a caller passes a Config to setCurrent().
 */
#include "app/platform/config.h"

#include "app/crypto/tron_address.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QUrl>

namespace {

const QString kNodes = QStringLiteral("VRNT_NODES");
const QString kUpdateUrl = QStringLiteral("VRNT_UPDATE_URL");
const QString kTronApi = QStringLiteral("VRNT_TRON_API");
const QString kDeposit = QStringLiteral("VRNT_DEPOSIT_ADDRESS");
const QString kCaFile = QStringLiteral("VRNT_UPDATE_CA_FILE");
const QString kSigner = QStringLiteral("VRNT_UPDATE_SIGNER_SHA256");

// The one shared instance, made from the defaults on first use. setCurrent() overwrites it in
// place, so a reference obtained earlier from current() sees the new values.
Config& currentConfig() {
    static Config config = Config::defaults();
    return config;
}

bool isHttpUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty() && url.query().isEmpty() && url.fragment().isEmpty();
}

// Empty parts are kept, so a stray comma is reported rather than hidden: "a,b,c," gives four
// entries and fails the count in check(). Spaces go before slashes, so "a/ , b" gives "a" and "b".
QStringList splitNodes(const QString& text) {
    QStringList nodes;
    for (const QString& part : text.split(QLatin1Char(','))) {
        QString node = part.trimmed();
        while (node.endsWith(QLatin1Char('/')))
            node.chop(1);
        nodes << node;
    }
    return nodes;
}

// An unknown name falls through without effect, so an unrelated option such as "--X=1" is ignored.
void apply(Config& config, const QString& name, const QString& value) {
    if (name == kNodes)
        config.nodes = splitNodes(value);
    else if (name == kUpdateUrl)
        config.updateUrl = value.trimmed();
    else if (name == kTronApi)
        config.tronApi = value.trimmed();
    else if (name == kDeposit)
        config.depositAddress = value.trimmed();
    else if (name == kCaFile)
        config.updateCaFile = value.trimmed();
    else if (name == kSigner) {
        // Empty falls back to the build's signer: no source can switch the check off.
        const QString signer = value.trimmed();
        config.updateSignerSha256 = signer.isEmpty() ? Config::builtInUpdateSigner() : signer;
    }
}

// Besides checking, this rewrites config: trailing slashes leave tronApi and the signer becomes
// bare lower-case hex. An empty result means success.
QString check(Config& config) {
    if (config.nodes.size() != 3)
        return QStringLiteral("VRNT_NODES must list exactly three node URLs, found %1")
            .arg(config.nodes.size());
    for (const QString& node : config.nodes) {
        if (!isHttpUrl(node))
            return QStringLiteral("VRNT_NODES: not an http or https URL: \"%1\"").arg(node);
    }
    // Unlike the base URLs, this one is used whole, so a query is allowed. Empty passes because
    // effectiveUpdateUrl() then derives the address from the first node.
    if (!config.updateUrl.isEmpty() && !QUrl(config.updateUrl, QUrl::StrictMode).isValid())
        return QStringLiteral("VRNT_UPDATE_URL: not a URL: \"%1\"").arg(config.updateUrl);
    if (!config.updateUrl.isEmpty()) {
        const QString scheme = QUrl(config.updateUrl).scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return QStringLiteral("VRNT_UPDATE_URL: not an http or https URL: \"%1\"").arg(config.updateUrl);
    }
    while (config.tronApi.endsWith(QLatin1Char('/')))
        config.tronApi.chop(1);
    if (!isHttpUrl(config.tronApi))
        return QStringLiteral("VRNT_TRON_API: not an http or https URL: \"%1\"").arg(config.tronApi);
    // Every purchase pays this address: a mistyped one would send the USDT to nobody.
    if (!config.depositAddress.isEmpty() && !crypto::isTronAddress(config.depositAddress))
        return QStringLiteral("VRNT_DEPOSIT_ADDRESS: not a TRON address (Base58Check failed): \"%1\"")
            .arg(config.depositAddress);
    const QString signer = Config::normalizedFingerprint(config.updateSignerSha256);
    if (signer.isEmpty())
        return QStringLiteral("VRNT_UPDATE_SIGNER_SHA256: not a SHA-256 fingerprint (64 hex digits): \"%1\"")
            .arg(config.updateSignerSha256);
    config.updateSignerSha256 = signer;
    return {};
}

} // namespace

QString Config::effectiveUpdateUrl() const {
    if (!updateUrl.isEmpty())
        return updateUrl;
    // value(0) yields an empty string for an empty list, so a Config without nodes gives just
    // "/version" instead of an out-of-range access.
    return nodes.value(0) + QStringLiteral("/version");
}

QString Config::effectiveUpdateSigner() const {
    const QString signer = normalizedFingerprint(updateSignerSha256);
    return signer.isEmpty() ? builtInUpdateSigner() : signer;
}

QString Config::builtInUpdateSigner() {
    static const QString signer = [] {
        const QString value = normalizedFingerprint(QStringLiteral(VRNT_UPDATE_SIGNER_SHA256));
        // The build checks the value; a broken one here would mean no installer is ever accepted.
        Q_ASSERT(!value.isEmpty());
        return value;
    }();
    return signer;
}

QString Config::normalizedFingerprint(const QString& text) {
    QString hex = text.trimmed().toLower();
    // Each piece between colons must be two characters: 32 pairs join to the required 64, "AB:CD"
    // joins to "abcd" and fails the length test below, and "ABC:D" is refused here already.
    if (hex.contains(QLatin1Char(':'))) {
        const QStringList pairs = hex.split(QLatin1Char(':'));
        for (const QString& pair : pairs) {
            if (pair.size() != 2)
                return {};
        }
        hex = pairs.join(QString());
    }
    if (hex.size() != 64)
        return {};
    for (const QChar c : hex) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return {};
    }
    return hex;
}

Config Config::defaults() {
    Config config;
    config.nodes = {QStringLiteral("http://127.0.0.1:18081"), QStringLiteral("http://127.0.0.1:18082"),
                    QStringLiteral("http://127.0.0.1:18083")};
    config.tronApi = QStringLiteral("http://127.0.0.1:18090");
    config.updateSignerSha256 = builtInUpdateSigner();
    return config;
}

Config::Loaded Config::load(const QString& iniPath, const QStringList& arguments) {
    Config config = defaults();
    if (!iniPath.isEmpty() && QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError)
            return {std::nullopt, QStringLiteral("cannot read configuration file %1").arg(iniPath)};
        ini.beginGroup(QStringLiteral("wallet"));
        const auto read = [&](const char* key, const QString& name) {
            // An absent key keeps the default, while a key that is present but empty is applied.
            if (ini.contains(QLatin1String(key))) {
                // QSettings splits unquoted comma lists; join them back into one text.
                const QVariant value = ini.value(QLatin1String(key));
                apply(config, name,
                      value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                               : value.toString());
            }
        };
        read("nodes", kNodes);
        read("update_url", kUpdateUrl);
        read("tron_api", kTronApi);
        read("deposit_address", kDeposit);
        read("update_ca_file", kCaFile);
        read("update_signer_sha256", kSigner);
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {kNodes, kUpdateUrl, kTronApi, kDeposit, kCaFile, kSigner}) {
        // A variable set to empty text still counts: an empty VRNT_UPDATE_URL undoes the ini value
        // and brings back the first node's address.
        if (env.contains(name))
            apply(config, name, env.value(name));
    }
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        // Only the first '=' splits: in "--VRNT_NODES=x" it sits at index 12, so mid(2, 10) is the
        // name and mid(13) the value, which may itself contain '='.
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        apply(config, argument.mid(2, eq - 2), argument.mid(eq + 1));
    }
    // Checked once, after merging: a bad value in the ini file is no error when a later source
    // replaces it.
    const QString error = check(config);
    if (!error.isEmpty())
        return {std::nullopt, error};
    return {config, {}};
}

const Config& Config::current() {
    return currentConfig();
}

void Config::setCurrent(const Config& config) {
    currentConfig() = config;
}
