#pragma once

#include <QAbstractButton>
#include <QImage>

namespace rendivo {

// One source in the bar's source picker: its icon (the window's own picture
// or a symbol of the style's table), its title and, when there is one, a
// smaller subtitle; the row being recorded is tinted with the accent at
// 0.12 and ends with a check mark. The whole row is the button. GUI thread.
class SourcePickerRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kIconSide = 18;

    SourcePickerRow(const QString& symbol, const QString& title, const QString& subtitle, bool current,
                    QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }
    bool isCurrent() const { return m_current; }
    // The picture shown in place of the symbol; null: the symbol.
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;

    QString m_symbol;
    QString m_title;
    QString m_subtitle;
    bool m_current;
    QImage m_picture;
};

}  // namespace rendivo
