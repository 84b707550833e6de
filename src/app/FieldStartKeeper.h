#pragma once

#include <QObject>

class QLineEdit;

namespace rendivo {

// Keeps a one-line name field showing its text from the start while it does
// not have the focus. A line edit leaves its cursor, and so its view, at the
// end of a text the program sets or the person last typed, which shows only
// the tail of a long name. With the focus the field behaves as any text
// field; a window switch or a menu opened over it keeps its cursor where it
// was. Owned by the field. GUI thread.
class FieldStartKeeper : public QObject {
    Q_OBJECT
public:
    static void attach(QLineEdit& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FieldStartKeeper(QLineEdit& field);

    QLineEdit& m_field;
};

}  // namespace rendivo
