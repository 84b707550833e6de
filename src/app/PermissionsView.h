#pragma once

#include <QScrollArea>

class QLabel;

namespace rendivo {

class AppModel;
class RendivoButton;

// The screen of the permissions route: a welcome, one PermissionRow per
// permission in the order of allPermissionKinds, a tip about screen
// recording on Linux, "Refresh Status" and "Continue" (the default action:
// Return anywhere on the screen presses it). Continue records that
// onboarding is done and goes home without checking any permission. The
// statuses are read again each time the screen is shown. It holds no
// state of its own. GUI thread; `model` outlives it.
class PermissionsView : public QScrollArea {
    Q_OBJECT
public:
    explicit PermissionsView(AppModel& model, QWidget* parent = nullptr);

    static constexpr int kMaximumColumnWidth = 720;

    RendivoButton* continueButton() const { return m_continue; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void finishOnboarding();
    void applyColours();

    AppModel& m_model;
    QList<QLabel*> m_secondaryTexts;
    RendivoButton* m_continue;
};

}  // namespace rendivo
