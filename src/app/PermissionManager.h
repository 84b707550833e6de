#pragma once

#include "model/Permission.h"
#include "recording/PermissionGate.h"

#include <QObject>
#include <QString>

#include <map>

namespace rendivo {

class PermissionProbe;

// The application's one view of the four permissions recording depends on.
// Made once by AppModel and kept for the process; the recording coordinator
// asks it before every take. GUI thread only.
//
// `statuses` is empty until the first refresh and is only ever changed one
// kind at a time, in the order of allPermissionKinds, each write signalling.
// A kind without an entry counts as notDetermined, never as granted.
class PermissionManager : public QObject, public PermissionGate {
    Q_OBJECT
public:
    using Statuses = std::map<PermissionKind, PermissionStatus>;

    // `probe` must outlive the manager.
    explicit PermissionManager(PermissionProbe& probe, QObject* parent = nullptr);
    ~PermissionManager() override;

    const Statuses& statuses() const { return m_statuses; }
    PermissionStatus status(PermissionKind kind) const override;

    // Reads all four kinds again.
    void refresh();
    // Asks for one kind, refreshes and answers its status; logs when it is
    // not granted. Never fails.
    QCoro::Task<PermissionStatus> request(PermissionKind kind);
    // Screen recording always, then the camera and the microphone when the
    // configuration turns them on; throws the RendivoError of the first
    // that stays ungranted. A kind already granted is not asked for.
    QCoro::Task<> ensureAccess(const RecordingConfiguration& configuration) override;

    // Why the program needs `kind`, in the user's words.
    static QString explanation(PermissionKind kind);

signals:
    void statusesChanged();

private:
    void probed(PermissionKind kind, PermissionStatus status);

    PermissionProbe& m_probe;
    Statuses m_statuses;
};

}  // namespace rendivo
