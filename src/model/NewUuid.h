#pragma once

#include <QUuid>

namespace rendivo {

// A new random (version 4) UUID for a record. Records are made by the
// hundred thousand when a long list is read, and each one that has no
// stored id gets a new one, so this takes its randomness from a generator of
// the calling thread, seeded once from the system's source, instead of
// asking the system (or the processor's random instruction) for each id.
// Any thread.
QUuid newUuid();

}  // namespace rendivo
