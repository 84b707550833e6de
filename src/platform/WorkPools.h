#pragma once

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

// Waits until every job started on these pools and on Qt's shared pool has
// returned. The program's entry calls it before it returns, so that no job
// still runs while the libraries' exit destructors do; a test program does
// the same. Jobs still queued run first: their owners must have cancelled
// them.
void waitForWorkPools();

}  // namespace rendivo
