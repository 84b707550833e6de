#pragma once

#include "annotation/AnnotationInputSink.h"
#include "model/AnnotationEnumerations.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace rendivo {

class AnnotationSession;
class LiveAnnotationSession;

// Hand input into the take's session: a hand always draws, so the tools
// that do not draw become the pen. Holds the session weakly; input after
// the take released it is dropped. GUI thread.
class HandSessionBridge : public QObject, public AnnotationInputSink {
    Q_OBJECT

public:
    explicit HandSessionBridge(LiveAnnotationSession* session, QObject* parent = nullptr);
    // The bridge of a take's session; a session of another kind gets a
    // bridge that drops everything.
    static std::unique_ptr<HandSessionBridge> forSession(AnnotationSession& session);

    LiveAnnotationSession* session() const { return m_session; }
    void handle(const AnnotationInputEvent& event) override;

    // The tool a hand draws with when the session holds `sessionTool`.
    static AnnotationTool handTool(AnnotationTool sessionTool);

private:
    QPointer<LiveAnnotationSession> m_session;
};

}  // namespace rendivo
