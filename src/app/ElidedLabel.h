#pragma once

#include <QLabel>

namespace rendivo {

// A one-line label for a name the user chose, which may be longer than any
// room a row gives it: it takes the room left, shows as much of the text as
// fits followed by "…", and shows the whole text in its tooltip. Its text
// (and so its accessible name) stays whole. GUI thread.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString displayedText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace rendivo
