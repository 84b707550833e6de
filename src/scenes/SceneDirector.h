#pragma once

#include "model/RecordingScene.h"
#include "platform/Completion.h"
#include "recording/SceneSwitcher.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace rendivo {

class SceneSwitchHost;

// Carries out a take's scene switches, one at a time, through its host (the
// recording coordinator): compares a scene with what the take presents,
// has the host apply the difference and reports the switch to it.
//
// Owner: the take (the coordinator, through TakePresentation). Thread: the
// GUI thread only; it suspends only while it waits for a running loop, for
// the live sources and for a source switch, and new requests arrive at
// those points. No lock.
//
// Coalescing: one loop runs at a time. A request that arrives while it runs
// overwrites the request slot (scene and `includeSource` flag together), so
// only the newest one not yet started is carried out next; its caller waits
// on a completion of its own. When the slot is empty the loop ends and the
// waiting callers, then the loop's own caller, return in arrival order from
// queued calls, never from inside the loop.
//
// The host is held weakly (through the QObject behind it): once it is gone,
// switches end silently. A director destroyed during a switch releases its
// waiting callers, and the suspended switch touches nothing when it resumes.
class SceneDirector : public QObject, public SceneSwitcher {
    Q_OBJECT
    Q_PROPERTY(std::vector<RecordingScene> scenes READ scenes WRITE setScenes NOTIFY scenesChanged)
    Q_PROPERTY(std::optional<QUuid> activeSceneID READ activeSceneID NOTIFY activeSceneIDChanged)
    Q_PROPERTY(std::optional<int> activeSceneNumber READ activeSceneNumber NOTIFY activeSceneNumberChanged)
    Q_PROPERTY(std::optional<QString> unavailableSource READ unavailableSource NOTIFY unavailableSourceChanged)
    Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY isSwitchingChanged)
    Q_PROPERTY(int switchCount READ switchCount NOTIFY switchCountChanged)

public:
    SceneDirector(std::vector<RecordingScene> scenes, SceneSwitchHost& host, QObject* parent = nullptr);
    ~SceneDirector() override;

    const std::vector<RecordingScene>& scenes() const override { return m_scenes; }
    void setScenes(const std::vector<RecordingScene>& scenes);
    std::optional<QUuid> activeSceneID() const override { return m_activeSceneID; }
    // 1-based position of the active scene in `scenes`; none without an
    // active scene or once it has left the list.
    std::optional<int> activeSceneNumber() const override;
    // The label of the source the last switch did not reach.
    std::optional<QString> unavailableSource() const { return m_unavailableSource; }
    bool isSwitching() const { return m_isSwitching; }
    int switchCount() const { return m_switchCount; }

    // Returns once the loop that carries out this request, or a newer one,
    // has ended; at once for an id that is not among `scenes`. Never throws.
    QCoro::Task<> activate(const QUuid& id, bool includeSource) override;

signals:
    void scenesChanged();
    void activeSceneIDChanged();
    void activeSceneNumberChanged();
    void unavailableSourceChanged();
    void isSwitchingChanged();
    void switchCountChanged();

private:
    QCoro::Task<> switchTo(const QUuid& id, bool includeSource);
    // The host, or nullptr once the object behind it is gone.
    SceneSwitchHost* host() const;
    void setActiveSceneID(const std::optional<QUuid>& id);
    void setUnavailableSource(const std::optional<QString>& label);
    void setSwitching(bool switching);
    // Emits activeSceneNumberChanged when the number differs from `before`.
    void noteNumber(const std::optional<int>& before);
    // Resumes the caller behind `completion` from a queued call.
    static void releaseLater(const Completion<bool>& completion);

    std::vector<RecordingScene> m_scenes;
    std::optional<QUuid> m_activeSceneID;
    std::optional<QString> m_unavailableSource;
    bool m_isSwitching = false;
    int m_switchCount = 0;
    SceneSwitchHost* m_host;
    QPointer<QObject> m_hostObject;
    bool m_hostIsObject;
    std::optional<QUuid> m_requestedSceneID;
    bool m_requestIncludesSource = true;
    std::vector<Completion<bool>> m_continuations;
};

}  // namespace rendivo
