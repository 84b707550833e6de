#pragma once

#include "platform/OwnedDescriptor.h"

namespace rendivo {

// A process this program starts on purpose as an orphan (its parent, a
// child of ours, ends at once) is not ours to collect (reap): the system's
// init collects it. Only where the orphans of this program's descendants
// come back to this program itself, as process 1 of its PID namespace (a
// container started without an init) or as a child subreaper, would such a
// process stay a zombie for the program's whole life.
//
// Hands process descriptor `process` to the collection when its process is
// a child of this one: it is collected once it has died, on a thread of the
// collection's own. Nothing waits for that thread: a collection can take
// seconds in the kernel while something reads the dead process's /proc
// entries, and neither a measurement nor the quit may wait for that. Only
// the processes handed over are collected, never another child, whose exit
// status its own starter (a QProcess, a spawn) waits for.
//
// Returns false, and leaves the process alone, when it is not this
// process's child (the ordinary case: its parent was not this program, or
// its orphans go to the system), or when the collection cannot start its
// thread. Call it once the process's parent has ended and been collected:
// only from then on does its new parent hold it.
bool collectOnceDeadIfOwnChild(const OwnedDescriptor& process);

}  // namespace rendivo
