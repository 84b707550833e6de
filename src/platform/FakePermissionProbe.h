#pragma once

#include "platform/PermissionProbe.h"

#include <QStringList>

#include <map>

namespace rendivo {

// Settable statuses (denied until set) that log every call as
// "probe <kind>" or "request <kind>".
class FakePermissionProbe : public PermissionProbe {
public:
    PermissionStatus probe(PermissionKind kind) override;
    PermissionStatus request(PermissionKind kind) override;

    void set(PermissionKind kind, PermissionStatus status) { m_statuses[kind] = status; }
    void setAll(PermissionStatus status);
    // A request of `kind` changes its status to `status` (as a user who
    // allows or refuses when asked).
    void setRequestAnswer(PermissionKind kind, PermissionStatus status) { m_requestAnswers[kind] = status; }
    // A reading made in the background: sets the status and calls the
    // change handler, on the caller's thread.
    void announce(PermissionKind kind, PermissionStatus status);
    void setOnChange(ChangeHandler handler) override { m_onChange = std::move(handler); }
    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    PermissionStatus lookUp(PermissionKind kind) const;

    std::map<PermissionKind, PermissionStatus> m_statuses;
    std::map<PermissionKind, PermissionStatus> m_requestAnswers;
    QStringList m_calls;
    ChangeHandler m_onChange;
};

}  // namespace rendivo
