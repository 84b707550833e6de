#include "app/RenameSheet.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendivo {

RenameSheet::RenameSheet(const QString& name, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("renameSheet"));
    setWindowTitle(QStringLiteral("Name"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Name"), this);
    title->setFont(rendivoFont(RendivoTextStyle::headline, this->font()));
    layout->addWidget(title);

    m_field = new QLineEdit(name, this);
    m_field->setPlaceholderText(QStringLiteral("Name"));
    m_field->setFixedWidth(320);
    selectFromStart();
    layout->addWidget(m_field);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    layout->addLayout(row);

    m_save->setEnabled(canSave(name));
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_save->setEnabled(canSave(text)); });
    connect(m_field, &QLineEdit::textEdited, this, &RenameSheet::nameEdited);
    connect(m_cancel, &QPushButton::clicked, this, &RenameSheet::cancelRequested);
    connect(m_save, &QPushButton::clicked, this, &RenameSheet::saveRequested);
    // The field's own submit: it does not look at the text.
    connect(m_field, &QLineEdit::returnPressed, this, &RenameSheet::saveRequested);
}

QString RenameSheet::name() const { return m_field->text(); }

void RenameSheet::setName(const QString& name) {
    if (m_field->text() == name)
        return;
    m_field->setText(name);
    selectFromStart();
}

void RenameSheet::selectFromStart() {
    // The cursor at the start of the selection: the field shows a long
    // name from its beginning, and typing replaces it.
    const int length = int(m_field->text().size());
    m_field->setSelection(length, -length);
}

bool RenameSheet::canSave(const QString& name) {
    // Line breaks are not trimmed for this test, only spaces and tabs.
    for (QChar c : name)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    return false;
}

void RenameSheet::reject() { emit cancelRequested(); }

void RenameSheet::keyPressEvent(QKeyEvent* event) {
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The field answers Return itself; elsewhere Return is "Save", when offered.
        if (focusWidget() != m_field && m_save->isEnabled())
            emit saveRequested();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace rendivo

#include "moc_RenameSheet.cpp"
