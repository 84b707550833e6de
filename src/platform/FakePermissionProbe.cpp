/*
 * Keeps a status per permission kind and logs each probe and request. A request can switch a
 * status to a preset answer. announce imitates a background change by storing the status and
 * calling the handler.
 */
#include "platform/FakePermissionProbe.h"

namespace rendivo {

PermissionStatus FakePermissionProbe::probe(PermissionKind kind) {
    m_calls << QStringLiteral("probe ") + json::enumName(kind);
    return lookUp(kind);
}

PermissionStatus FakePermissionProbe::request(PermissionKind kind) {
    m_calls << QStringLiteral("request ") + json::enumName(kind);
    // Without a preset answer, a request leaves the status as it was, so a denied kind stays
    // denied.
    if (const auto answer = m_requestAnswers.find(kind); answer != m_requestAnswers.end())
        m_statuses[kind] = answer->second;
    return lookUp(kind);
}

PermissionStatus FakePermissionProbe::lookUp(PermissionKind kind) const {
    const auto found = m_statuses.find(kind);
    // A kind that was never set reads as denied.
    return found == m_statuses.end() ? PermissionStatus::denied : found->second;
}

void FakePermissionProbe::announce(PermissionKind kind, PermissionStatus status) {
    m_statuses[kind] = status;
    if (m_onChange)
        m_onChange(kind, status);
}

void FakePermissionProbe::setAll(PermissionStatus status) {
    for (PermissionKind kind : allPermissionKinds)
        set(kind, status);
}

}  // namespace rendivo
