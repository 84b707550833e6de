#pragma once

#include <QAbstractButton>

namespace rendivo {

class RendivoStateAnimation;

// One choice of a RendivoSegmentedControl: its symbol alone when it has
// one (with the title as tooltip), otherwise its title; the accent fill and
// on-accent content when selected, the surface fill while hovered. At least
// 34 px wide with a symbol, 48 px without. The control owns and sets it.
class RendivoSegment : public QAbstractButton {
    Q_OBJECT
public:
    RendivoSegment(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& symbol() const { return m_symbol; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    bool isHovered() const;

    static constexpr qreal kCornerRadius = 6.0;
    static constexpr int kMinimumWidthWithSymbol = 34;
    static constexpr int kMinimumWidthWithTitle = 48;
    static constexpr int kSelectionMs = 150;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;

private:
    QFont contentFont() const;

    QString m_title;
    QString m_symbol;
    RendivoStateAnimation* m_hover;
    RendivoStateAnimation* m_selection;
};

}  // namespace rendivo
