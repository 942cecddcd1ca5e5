#pragma once

// The program's one logging category, "vrnt_wallet". Its warnings are diagnostics for whoever runs
// the program and read "vrnt_wallet: …" on standard error; its information lines are the debug log's
// own lines and reach standard error as they stand. Nothing secret is ever logged.
//     qCWarning(lcWallet).noquote() << "cannot read the wallet list:" << error.what();

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWallet)

namespace applog {

// Sends the category's messages straight to standard error, whatever the platform would do with
// them otherwise (a Windows program without a console hands them to the debugger only); messages of
// other categories keep the handler they had. Each program entry calls it once, before its first
// message; calling it again changes nothing.
void writeToStandardError();

} // namespace applog
