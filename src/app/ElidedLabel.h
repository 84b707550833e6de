#pragma once

#include <QFont>
#include <QLabel>
#include <QStringList>

namespace rendivo {

// A label for a text that may be longer than any room a row gives it: it
// takes the room left, shows as much of the text as fits followed by "…",
// and shows the whole text in its tooltip. It keeps to one line, or wraps
// onto at most the lines it is given, eliding the last. Its text (and so its
// accessible name) stays whole. GUI thread.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // Wraps the text at word boundaries onto at most `lines` lines (1, the
    // default, keeps it on one); the label is then as high as the lines its
    // width needs.
    void setMaximumLineCount(int lines);
    int maximumLineCount() const { return m_maximumLines; }

    // The text as drawn at the label's present width, its lines joined by "\n".
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines shown within `width` pixels of text.
    QStringList shownLines(int width) const;
    int textHeight(int lines) const;

    int m_maximumLines = 1;
    // The lines of the last wrap, and what they were made of.
    struct Wrapped {
        QString text;
        QFont font;
        int width = -1;
        int lineLimit = 0;
        QStringList lines;
    };
    mutable Wrapped m_wrapped;
    // The width of the whole text on one line.
    struct Measured {
        QString text;
        QFont font;
        int advance = 0;
    };
    mutable Measured m_measured;
};

}  // namespace rendivo
