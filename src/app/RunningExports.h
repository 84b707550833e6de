#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace rendivo {

// The exports under way in the process, whichever screen started them and
// whether or not that screen is still open: what a quit asks about and
// stops. An export is added when it starts and removed once it has ended
// (finished, failed or stopped, its unfinished file removed). GUI thread.
class RunningExports : public QObject {
    Q_OBJECT
public:
    struct Export {
        QString fileName;  // the destination's name, without its folder
        double progress = 0;  // 0…1
    };

    using QObject::QObject;

    // Adds the export writing `destination`; `cancel` asks it to stop and
    // may be called more than once. Answers the id the export's later
    // reports name.
    std::uint64_t add(const QString& destination, std::function<void()> cancel);
    // Ignored for an id that is not (or no longer) listed.
    void setProgress(std::uint64_t id, double fraction);
    void remove(std::uint64_t id);

    bool isEmpty() const { return m_entries.empty(); }
    // In the order they started.
    QList<Export> exports() const;
    // Asks every export to stop; each stays listed until it has.
    void cancelAll();

signals:
    // An export was added, progressed or was removed.
    void changed();

private:
    struct Entry {
        std::uint64_t id;
        Export shown;
        std::function<void()> cancel;
    };

    std::vector<Entry> m_entries;
    std::uint64_t m_nextID = 1;
};

}  // namespace rendivo
