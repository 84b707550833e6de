#pragma once

#include "platform/MovieWriter.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace rendivo {

// A movie writer for tests: it creates the file (as the real one opens it),
// writes one line per appended sample, and fails where its script says. The
// writers it makes report what happened to a shared `Record` the test keeps.
class FakeMovieWriter final : public MovieWriter {
public:
    // Holds a step of the writers that share it (creation, finish, cancel)
    // until released, as an encoder that takes long to open or to stop.
    class Hold {
    public:
        void release() {
            {
                std::lock_guard lock(m_mutex);
                m_released = true;
            }
            m_wake.notify_all();
        }
        void wait() {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_released; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_wake;
        bool m_released = false;
    };

    struct Script {
        bool failAtCreation = false;   // the factory throws
        bool refuseTrack = false;      // addTrack answers false
        bool failAtStart = false;      // startWriting fails
        int notReadyTimes = 0;         // the first N readiness checks answer false
        int failAfterAppends = -1;     // append number N+1 fails (N ≥ 0); -1: never
        bool appendFailureFailsWriter = true;  // that failure turns the status to Failed
        bool failAtFinish = false;     // finish ends with status Failed
        int failInBackgroundAfterAppends = -1;  // after N appends the status turns Failed by itself,
                                                // as when the encoder thread fails
        std::shared_ptr<Hold> createHold;  // the factory blocks until it is released
        std::shared_ptr<Hold> finishHold;  // finish blocks until it is released
        std::shared_ptr<Hold> cancelHold;  // cancel blocks until it is released
        int samplesLeftOut = 0;            // what samplesLeftOut answers
    };

    // One appended sample: the file it went to, its presentation time and
    // (an audio block's) duration, 0 for a picture.
    struct Appended {
        QString path;
        HostTimeNs timeNs = 0;
        HostTimeNs durationNs = 0;
    };

    // What the writers of one factory did; safe to read from the test thread.
    struct Record {
        mutable std::mutex mutex;
        int created = 0;
        std::vector<TrackSettings> tracks;
        int startCount = 0;
        int readinessChecks = 0;
        std::vector<HostTimeNs> appendedTimesNs;  // presentation times as appended
        std::vector<Appended> appendedSamples;    // the same, with their files
        int finishCount = 0;
        int cancelCount = 0;
        // Counted before a hold.
        int createsEntered = 0;
        int finishesEntered = 0;
        int cancelsEntered = 0;
        Status statusAtCancel = Status::Unknown;

        std::vector<HostTimeNs> appendedTimes() const {
            std::lock_guard lock(mutex);
            return appendedTimesNs;
        }
        // The samples appended to files whose name ends with `fileName`.
        std::vector<Appended> appendedTo(const QString& fileName) const {
            std::lock_guard lock(mutex);
            std::vector<Appended> found;
            for (const Appended& sample : appendedSamples)
                if (sample.path.endsWith(fileName))
                    found.push_back(sample);
            return found;
        }
    };

    FakeMovieWriter(const QString& path, Script script, std::shared_ptr<Record> record);

    static MovieWriterFactory factory(Script script, std::shared_ptr<Record> record);

    bool addTrack(const TrackSettings& settings) override;
    bool startWriting() override;
    bool isReadyForMoreInput() const override;
    bool append(const MediaSample& sample) override;
    bool finish() override;
    void cancel() override;
    Status status() const override { return m_status; }
    std::optional<ErrorInfo> error() const override { return m_error; }
    int samplesLeftOut() const override { return m_script.samplesLeftOut; }

private:
    void failWith(const QString& what);

    QString m_path;
    Script m_script;
    std::shared_ptr<Record> m_record;
    bool m_hasTrack = false;
    mutable int m_notReadyLeft = 0;
    int m_appends = 0;
    Status m_status = Status::Unknown;
    std::optional<ErrorInfo> m_error;
};

}  // namespace rendivo
