#pragma once

#include <QString>

namespace rendivo {

// The folder for this program's temporary files, checked rather than taken
// on trust: QDir::tempPath() answers "" when TMPDIR names no folder, and a
// file made in "" lands in the working folder (the home folder, for a
// desktop launch).
//
// TMPDIR when it is set to an absolute path of a folder this process can
// write to and enter; otherwise the system's own fallbacks, in the C
// library's order (P_tmpdir, then /tmp), the first of them that is usable.
// When TMPDIR is set but not used, or no folder is usable, a warning says
// why and which folder is used instead: once a process, however often the
// folder is asked for (once for each TMPDIR and outcome, should they change).
//
// Thread-safe; reads the environment at each call.
struct TemporaryFolder {
    QString path;  // absolute; empty when no folder is usable
    // Why no folder is usable, naming each tried and its error; empty when
    // path is not.
    QString problem;

    static TemporaryFolder find();

    // Points this process's TMPDIR at find()'s folder when it is set to
    // another (one that is not usable), so that Qt's own temporary folder
    // (QDir::tempPath(), "" when TMPDIR names no folder) and the programs
    // this one starts use the checked folder too. An unset TMPDIR stays
    // unset, and the variable is left as it is when no folder is usable.
    // Changes the environment: call before any other thread starts.
    static void settle();
};

}  // namespace rendivo
