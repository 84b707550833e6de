#pragma once

#include "platform/CalibrationScratch.h"
#include "platform/MovieWriter.h"

#include <QString>

#include <sys/types.h>

#include <mutex>

namespace rendivo {

// One EncoderCalibration run in a process of its own: the helper program
// kProgram, found beside this program's executable. Ending it is immediate
// (SIGKILL), whatever its encoder is doing, and what it loads and locks is
// its own: a measurement at a low priority never holds a lock (the dynamic
// loader's, the allocator's) that this process's threads wait for. The
// helper lowers its own priority, ends with the thread that started it
// (PR_SET_PDEATHSIG) and sends its figure back through a pipe.
//
// Its file goes in a private folder of its own (CalibrationScratch), removed
// by its owner once the helper has been collected. A program killed while
// it measured leaves that folder behind, with its helper's file; the next
// start of a measurement in the same parent folder removes it, and only the
// folders whose owners are gone.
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
    // folder that cannot be removed is left and fails nothing.
    EncoderCalibrationProcess(const MovieWriter::VideoTrack& track, const QString& scratchFolder, int frames,
                              int niceIncrement);
    // Ends and collects the helper if result() has not, and removes its
    // scratch folder.
    ~EncoderCalibrationProcess();
    EncoderCalibrationProcess(const EncoderCalibrationProcess&) = delete;
    EncoderCalibrationProcess& operator=(const EncoderCalibrationProcess&) = delete;

    // Waits for the helper's end and collects it: its CPU seconds per
    // pixel. Throws an Error when the measurement failed (the helper's
    // reason) or the helper died, and EncoderCalibration::Stopped after
    // kill(), as soon as the helper has let go of its output: then the
    // collection and the scratch folder are left to the destructor, at a
    // time the owner chooses.
    double result();
    // Ends the helper at once; nothing once it has been collected.
    void kill();

    // The helper's side, its whole main: measures what its arguments say,
    // writes the figure (or why there is none) to its standard output and
    // ends the process.
    [[noreturn]] static void serve(int argc, char** argv);

private:
    CalibrationScratch m_scratch;  // the helper's own folder, claimed while it lives
    std::mutex m_mutex;  // guards m_pid against its reuse once collected
    pid_t m_pid = 0;     // 0 once collected
    bool m_killed = false;
    int m_output = -1;  // the read end of the helper's standard output
};

}  // namespace rendivo
