/*
 * Passes hand input to a take's live session with pointer, text and eraser turned into the pen;
 * the QPointer turns null once the session is destroyed, and events are then dropped.
 */
#include "annotation/HandSessionBridge.h"

#include "annotation/LiveAnnotationSession.h"

namespace rendivo {

HandSessionBridge::HandSessionBridge(LiveAnnotationSession* session, QObject* parent)
    : QObject(parent), m_session(session) {}

std::unique_ptr<HandSessionBridge> HandSessionBridge::forSession(AnnotationSession& session) {
    // dynamic_cast gives null for a session of another kind, so that bridge drops all input.
    return std::make_unique<HandSessionBridge>(dynamic_cast<LiveAnnotationSession*>(&session));
}

AnnotationTool HandSessionBridge::handTool(AnnotationTool sessionTool) {
    switch (sessionTool) {
    case AnnotationTool::pointer:
    case AnnotationTool::text:
    case AnnotationTool::eraser: return AnnotationTool::pen;
    default: return sessionTool;
    }
}

void HandSessionBridge::handle(const AnnotationInputEvent& event) {
    if (LiveAnnotationSession* session = m_session)
        session->handle(event, handTool(session->tool()));
}

}  // namespace rendivo

#include "moc_HandSessionBridge.cpp"
