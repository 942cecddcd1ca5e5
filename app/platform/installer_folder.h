#pragma once

#include <QString>

// The per-user folder a downloaded installer is written to, verified in and started from. Only
// the user can create, replace or change files in it, so the file that passed the signature check
// cannot be exchanged by anybody else before it is started.
class InstallerFolder {
public:
    // <per-user data>/Varnet/VRNT Wallet/updates: ~/.local/share/... (XDG_DATA_HOME) on Linux,
    // %LOCALAPPDATA%\... on Windows; never a predictable name in a shared temporary directory.
    // A path given to setPath() takes its place.
    static QString path();
    // Tests put the folder somewhere of their own; an empty path restores the default.
    static void setPath(const QString& path);

    // Creates `folder` (and its parents) as a folder only the current user can enter, or makes
    // sure an existing one is: on Linux mode 0700, owned by this user, a real directory and not
    // a symbolic link; looser modes are tightened, another owner is refused. On Windows a new
    // folder gets an ACL for its owner alone; a junction or link is refused. On failure returns
    // false and puts the cause, for the user, in `error`.
    static bool makePrivate(const QString& folder, QString* error);
};
