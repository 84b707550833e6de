#include "app/FieldStartKeeper.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace rendivo {

void FieldStartKeeper::attach(QLineEdit& field) { new FieldStartKeeper(field); }

FieldStartKeeper::FieldStartKeeper(QLineEdit& field) : QObject(&field), m_field(field) {
    field.installEventFilter(this);
    // A text the program set (which clears the modified flag that typing
    // raises) while the field is not being typed in.
    connect(&field, &QLineEdit::textChanged, this, [this] {
        if (!m_field.hasFocus() && !m_field.isModified())
            m_field.home(false);
    });
    if (!field.hasFocus())
        field.home(false);
}

bool FieldStartKeeper::eventFilter(QObject* watched, QEvent* event) {
    // A field being destroyed gives its focus up from QWidget's destructor,
    // when it is no longer a line edit: it is left alone then.
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) == &m_field) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_field.home(false);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace rendivo

#include "moc_FieldStartKeeper.cpp"
