#pragma once

#include "model/Error.h"

#include <QString>

#include <chrono>
#include <functional>

class QThreadPool;

namespace rendivo {

// The pools that long jobs run on. A job that holds its thread for the
// length of a file or a take (a transcription, a waveform, a silence scan, a
// capture service's state change) runs on the pool of its kind, so that
// short work on Qt's shared pool (a composition rebuild, a thumbnail, the
// resumption of a coroutine's wait) never queues behind it. (An export runs
// on its service's own queue.) Qt's raster painting also splits large fills
// across the shared pool and waits for them: a long job there holds a frame
// back, so such jobs (a library scan) never run there.
enum class WorkPool {
    libraryScan,
    transcription,
    waveform,
    silenceDetection,
    captureState,
    encoderCalibration,
    handModels,
    warmUp,
};

// The pool of `kind`, made on first use and kept until the process ends.
// Thread-safe.
QThreadPool& workPool(WorkPool kind);

// A pool could not start a thread for a job (the system refused one: too
// little address space, too many threads), so the job never ran.
class ThreadUnavailable : public Error {
public:
    explicit ThreadUnavailable(const QString& poolName);
};

// Runs `job` on a thread of `pool` (any pool: one of the above or Qt's
// shared one). Returns false when the pool could not start a thread for it:
// the job then never runs and is destroyed before this returns, and a
// pool of the kinds above is replaced by a fresh one for later jobs, since
// Qt's pool counts the thread that never started as busy for ever. Any
// thread. `name` (static text, a few words: "waveform", "encoder
// measurement") says what the job is while it waits or runs: a quit that
// finds the pools still busy names what held them (busyPoolJobs).
bool startOnPool(QThreadPool& pool, const char* name, std::function<void()> job);

// Waits until every job started on these pools and on Qt's shared pool has
// returned. A test program calls it before it ends, so that no job still
// runs while the libraries' exit destructors do. Jobs still queued run
// first: their owners must have cancelled them.
void waitForWorkPools();
// How the bounded wait below ended.
enum class PoolsWait {
    // Every job has returned.
    done,
    // The limit ran out with a job still running or queued.
    busy,
    // Every pool was idle in time, but a thread could not be started for
    // some job earlier: a pool may hold a job that no thread will ever run.
    threadMissing,
};
// The same, for at most `limit`: the program's quit, which must end even
// when a job hangs or a pool holds a thread that never started.
PoolsWait waitForWorkPools(std::chrono::milliseconds limit);

// The jobs on the pools now, for a log line: each job started by
// startOnPool with its name, its pool and how long it has run (or that it
// still waits for a thread), then, per pool, how many of its busy threads
// run jobs started otherwise (QtConcurrent, QThreadPool::start). Empty
// when no job runs or waits. Any thread; cheap next to a quit.
QString busyPoolJobs();

}  // namespace rendivo
