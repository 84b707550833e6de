#pragma once

#include <QString>

namespace rendivo {

// The folder for this user's sockets and locks (the single-instance socket):
// one that nobody else can enter, checked rather than taken on trust. A name
// anybody can predict in a shared folder may have been taken first by
// another local user, who would then decide what a launch does.
//
// XDG_RUNTIME_DIR when it names a folder of this user's: an absolute path to
// a real folder (not a symbolic link) owned by this process's user, with no
// access for group or others. It is never changed.
//
// Otherwise a folder of this user's in the temporary folder
// (TemporaryFolder): kPrefix and the user id ("rendivo-1000"), made with
// mode 0700 when absent, and narrowed to 0700 when it is ours with a wider
// mode. Whatever else is at that name (another user's folder, a symbolic
// link, a file) is left alone and the next name is tried: "rendivo-1000-2"
// up to "rendivo-1000-<kNames>". The names are the same for every launch,
// so two launches of one user still find the same folder.
//
// What was refused, and why, is logged in one line that names the folder
// used instead; empty, with a log line, when no folder is usable.
//
// Reads the environment at each call; makes or narrows at most one folder.
struct RuntimeFolder {
    static constexpr char kPrefix[] = "rendivo-";
    static constexpr int kNames = 8;

    QString path;  // absolute; empty when no folder is usable

    static RuntimeFolder find();
};

}  // namespace rendivo
