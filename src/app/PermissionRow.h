#pragma once

#include "app/RendivoCardModifier.h"
#include "app/RendivoPalette.h"
#include "model/Permission.h"

class QLabel;

namespace rendivo {

class AppModel;
class RendivoButton;

// One permission on the permissions screen, as a card: the kind's symbol,
// title ("Optional" for all but screen recording) and explanation, and its
// status with what the user can do about it: "Request" (not for a camera
// or microphone the user already refused) and "Open Settings", neither
// once allowed. It follows the permission manager's statuses; a kind
// without one reads "Not Requested". GUI thread; `model` outlives it.
//
// Children a test or screen reader finds by object name: "status",
// "request", "openSettings", "optionalBadge".
class PermissionRow : public RendivoCardModifier {
    Q_OBJECT
public:
    PermissionRow(AppModel& model, PermissionKind kind, QWidget* parent = nullptr);

    PermissionKind kind() const { return m_kind; }

    static QString title(PermissionKind kind);
    static QString symbolName(PermissionKind kind);
    static QString statusText(PermissionStatus status);
    static QString statusSymbol(PermissionKind kind, PermissionStatus status);
    static RendivoPalette::Name statusColor(PermissionKind kind, PermissionStatus status);
    // Whether "Request" is offered in `status`.
    static bool offersRequest(PermissionKind kind, PermissionStatus status);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showStatus();
    void openSettings();

    AppModel& m_model;
    PermissionKind m_kind;
    QLabel* m_explanation;
    QLabel* m_statusSymbol;
    QLabel* m_statusText;
    QWidget* m_actions;
    RendivoButton* m_request;
    RendivoButton* m_openSettings;
};

}  // namespace rendivo
