#pragma once

#include "platform/CalibrationScratch.h"
#include "platform/MovieWriter.h"
#include "platform/OwnedDescriptor.h"

#include <QString>

#include <mutex>
#include <stop_token>
#include <string>

namespace rendivo {

// One EncoderCalibration run in a process of its own: the helper program
// kProgram, found beside this program's executable. Ending it is immediate
// (SIGKILL), whatever its encoder is doing, and what it loads and locks is
// its own: a measurement at a low priority never holds a lock (the dynamic
// loader's, the allocator's) that this process's threads wait for. The
// helper lowers its own priority and sends its figure back through a pipe.
//
// The helper that measures is not this process's child, so that nothing
// here ever collects (reaps) it: collecting a process can take seconds in
// the kernel while something reads its /proc entries (a system monitor
// does), and a program cannot finish exiting while one of its threads is
// inside such a collection. The program started here forks the measuring
// process at once, tells its id, and ends once this side holds a process
// descriptor (pidfd) for it; it is collected here at the start, short-lived
// and single-threaded, and the measuring process, an orphan from then on,
// is collected by the system. Only where orphans come back to this program
// (process 1 of its PID namespace, or a child subreaper) is it this
// program's child from then on: it is collected once it has died on a
// thread that nothing waits for (OrphanCollection.h). Signals and the watch
// for its death go through that descriptor, never through its id, which
// may name another process once the measuring process has been collected.
//
// The measuring process ends with this object, or with this program however
// it ends: it holds the read end of a pipe (its lifeline) whose only write
// end is this object's, and ends itself once that end has closed.
//
// Its file goes in a private folder of its own (CalibrationScratch), removed
// as soon as the helper has died, or at once after a kill: from then on the
// helper runs no code of its own. A removal that fails then, and the folder
// of a program killed while it measured, are removed by the next start of a
// measurement in the same parent folder, which removes only the folders
// whose owners are gone.
//
// Made and waited for on one thread, which must live until result() has
// returned; kill() and the destructor may come from any thread.
class EncoderCalibrationProcess {
public:
    static constexpr const char* kProgram = "rendivo-encoder-cost";

    // Removes the scratch folders in `scratchFolder` left by measurements
    // whose programs have ended, then starts the helper to measure `track`
    // for `frames` frames in a folder of its own there, `niceIncrement`
    // below this thread's priority. Reads `scratchFolder`'s listing and
    // collects the short-lived program that starts the helper: made off the
    // GUI thread. Throws an Error when it cannot be started; a folder that
    // cannot be removed is left and fails nothing.
    EncoderCalibrationProcess(const MovieWriter::VideoTrack& track, const QString& scratchFolder, int frames,
                              int niceIncrement);
    // Kills the helper if result() has not seen its death, and removes its
    // scratch folder if result() has not; waits for nothing.
    ~EncoderCalibrationProcess();
    EncoderCalibrationProcess(const EncoderCalibrationProcess&) = delete;
    EncoderCalibrationProcess& operator=(const EncoderCalibrationProcess&) = delete;

    // Its CPU seconds per pixel, once the helper has died and its scratch
    // folder is removed. Throws an Error when the measurement failed (the
    // helper's reason) or the helper ended without a figure, and
    // EncoderCalibration::Stopped after kill(): then as soon as the helper's
    // output has closed, without waiting for its death.
    double result();
    // Ends the helper at once; nothing once it has died.
    void kill();
    // Waits until the helper has died: true then, false when `givenUp` asks
    // to stop first. Returns at once once it has died. Callable from any
    // thread, while this lives.
    bool waitForDeath(std::stop_token givenUp) const;

    // The helper's side, its whole main: measures what its arguments say,
    // writes the figure (or why there is none) to its standard output and
    // ends the process.
    [[noreturn]] static void serve(int argc, char** argv);

private:
    CalibrationScratch m_scratch;  // the helper's own folder, claimed while it lives
    OwnedDescriptor m_process;  // the helper's pidfd
    OwnedDescriptor m_lifeline;  // the write end of the helper's lifeline
    OwnedDescriptor m_output;  // the read end of the helper's standard output
    std::string m_received;  // what the helper wrote after its id
    bool m_dead = false;  // its death seen, and its folder removed
    std::mutex m_mutex;  // guards m_killed
    bool m_killed = false;
    std::stop_source m_killRequested;
};

}  // namespace rendivo
