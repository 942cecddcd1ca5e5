/*
 * Installs a Qt message handler that prints the wallet category's lines itself and hands other
 * messages to the handler it replaced, or formats them for standard error if there was none.
 */
#include "app/platform/log.h"

#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcWallet, "vrnt_wallet")

namespace {

QtMessageHandler g_previous = nullptr;

void toStandardError(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const char* name = lcWallet().categoryName();
    if (!context.category || std::strcmp(context.category, name) != 0) {
        if (g_previous)
            g_previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        return;
    }
    const QString line = type == QtInfoMsg ? message : QLatin1String(name) + QLatin1String(": ") + message;
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

} // namespace

namespace applog {

void writeToStandardError() {
    const QtMessageHandler previous = qInstallMessageHandler(&toStandardError);
    // On a repeated call the previous handler is this one; storing it would make other categories'
    // messages recurse without end.
    if (previous != &toStandardError)
        g_previous = previous;
}

} // namespace applog
