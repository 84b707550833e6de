#pragma once

#include "annotation/AnnotationInputSink.h"
#include "model/AnnotationEnumerations.h"

#include <QObject>
#include <QPointer>

namespace rendivo {

class LiveAnnotationSession;

// Hand input into the take's session: a hand always draws, so the tools
// that do not draw become the pen. Holds the session weakly; input after
// the take released it is dropped. GUI thread.
class HandSessionBridge : public QObject, public AnnotationInputSink {
    Q_OBJECT

public:
    explicit HandSessionBridge(LiveAnnotationSession* session, QObject* parent = nullptr);

    LiveAnnotationSession* session() const { return m_session; }
    void handle(const AnnotationInputEvent& event) override;

    // The tool a hand draws with when the session holds `sessionTool`.
    static AnnotationTool handTool(AnnotationTool sessionTool);

private:
    QPointer<LiveAnnotationSession> m_session;
};

}  // namespace rendivo
