#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace rendivo {

// The small sheet that names a project, a folder or a preset: the title
// "Name", one field, "Cancel" (Escape) and "Save" (Return). It keeps no
// state of its own: the caller owns the text (nameEdited follows every edit,
// setName replaces it), decides what saving means and closes the sheet.
//
// "Save" is disabled while the name, trimmed of spaces and tabs, is empty;
// Return in the field asks to save whatever it holds, so callers guard
// their own names. A name given to the sheet opens whole selected and
// shown from its start. GUI thread.
class RenameSheet : public QDialog {
    Q_OBJECT
public:
    explicit RenameSheet(const QString& name, QWidget* parent = nullptr);

    QString name() const;
    void setName(const QString& name);
    QLineEdit* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Whether "Save" is offered for `name`: something other than spaces and tabs.
    static bool canSave(const QString& name);

signals:
    void nameEdited(const QString& name);
    void saveRequested();
    void cancelRequested();

public slots:
    // Escape and the window's own close: the caller decides.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectFromStart();

    QLineEdit* m_field = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

}  // namespace rendivo
