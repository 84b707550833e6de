#pragma once

#include "platform/CalibrationScratch.h"
#include "platform/MovieWriter.h"

#include <QString>

#include <sys/types.h>

#include <memory>
#include <mutex>

namespace rendivo {

class ProcessReaper;

// One EncoderCalibration run in a process of its own: the helper program
// kProgram, found beside this program's executable. Ending it is immediate
// (SIGKILL), whatever its encoder is doing, and what it loads and locks is
// its own: a measurement at a low priority never holds a lock (the dynamic
// loader's, the allocator's) that this process's threads wait for. The
// helper lowers its own priority, ends with the thread that started it
// (PR_SET_PDEATHSIG) and sends its figure back through a pipe.
//
// Its file goes in a private folder of its own (CalibrationScratch), removed
// as soon as the helper has died: nothing writes there any more. A program
// killed while it measured leaves that folder behind, with its helper's
// file; the next start of a measurement in the same parent folder removes
// it, and only the folders whose owners are gone.
//
// The dead helper is collected only once this is destroyed, by a
// ProcessReaper on a thread of its own that nobody waits for: collecting
// can take seconds (ProcessReaper.h). Until then its process id stays its
// own, so kill() never reaches another process. A program that ends before
// the collection has ended leaves the dead helper to the system, which
// collects it.
//
// Made and waited for on one thread, which must live until result() has
// returned; kill() and the destructor may come from any thread.
class EncoderCalibrationProcess {
public:
    static constexpr const char* kProgram = "rendivo-encoder-cost";

    // Removes the scratch folders in `scratchFolder` left by measurements
    // whose programs have ended, then starts the helper to measure `track`
    // for `frames` frames in a folder of its own there, `niceIncrement`
    // below this thread's priority. Reads `scratchFolder`'s listing: made
    // off the GUI thread. Throws an Error when it cannot be started; a
    // folder that cannot be removed is left and fails nothing. `reaper`
    // collects the helper (none: waitpid).
    EncoderCalibrationProcess(const MovieWriter::VideoTrack& track, const QString& scratchFolder, int frames,
                              int niceIncrement, std::shared_ptr<ProcessReaper> reaper = {});
    // Kills the helper if result() has not seen its end, waits for its
    // death and removes its scratch folder (at once after a kill), then
    // hands it to its collection, which it does not wait for.
    ~EncoderCalibrationProcess();
    EncoderCalibrationProcess(const EncoderCalibrationProcess&) = delete;
    EncoderCalibrationProcess& operator=(const EncoderCalibrationProcess&) = delete;

    // Waits for the helper's death and removes its scratch folder: its CPU
    // seconds per pixel. Throws an Error when the measurement failed (the
    // helper's reason) or the helper died, and EncoderCalibration::Stopped
    // after kill(). The collection is left to the destructor.
    double result();
    // Ends the helper at once; nothing once it has died.
    void kill();

    // The helper's side, its whole main: measures what its arguments say,
    // writes the figure (or why there is none) to its standard output and
    // ends the process.
    [[noreturn]] static void serve(int argc, char** argv);

private:
    CalibrationScratch m_scratch;  // the helper's own folder, claimed while it lives
    std::shared_ptr<ProcessReaper> m_reaper;
    pid_t m_pid = 0;  // collected only once this is destroyed
    bool m_dead = false;  // its death seen, and its folder removed
    std::mutex m_mutex;  // guards m_killed
    bool m_killed = false;
    int m_output = -1;  // the read end of the helper's standard output
};

}  // namespace rendivo
