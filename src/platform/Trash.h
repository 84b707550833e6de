#pragma once

#include <QString>

namespace rendivo {

// The desktop's Trash (freedesktop.org), over QFile::moveToTrash.
//
// Qt makes "Trash" inside the user's data folder without making the data
// folder itself; when that folder is missing it falls back to the working
// folder and "trashes" into ./files, which is no Trash at all. moveToTrash
// makes the data folder first and counts a place in the Trash that is not
// an absolute path as a failure, putting the file back where it was.
class Trash {
public:
    Trash() = delete;

    // True when the file or folder is now in the Trash; false when it is
    // still where it was (never deleted for good).
    static bool moveToTrash(const QString& path);
};

}  // namespace rendivo
