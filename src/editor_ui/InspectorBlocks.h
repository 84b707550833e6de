#pragma once

// The pieces every inspector tab is made of: a collapsible titled group, a
// slider row with its value text, and a footnote. GUI thread.

#include <QLabel>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QSlider;
class QVariantAnimation;
class QVBoxLayout;

namespace rendivo {

// A flat header button (title, optional subtitle, a chevron that turns
// down while expanded), the content below it only while expanded, and a
// divider under both. Whether it is expanded is the group's own state,
// starting at the creator's value: a group made anew starts there again.
class InspectorGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChevronTurnMs = 150;

    InspectorGroup(const QString& title, const QString& subtitle, bool expanded, QWidget* parent = nullptr);

    // Where the creator adds the group's views (10 px apart).
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    QWidget* content() const { return m_content; }
    QAbstractButton* header() const { return m_header; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* divider() const { return m_divider; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void setSubtitle(const QString& subtitle);
    // The chevron's turn in degrees: 90 expanded, 0 collapsed, between while turning.
    double chevronAngle() const { return m_angle; }

signals:
    void expandedChanged(bool expanded);

private:
    QAbstractButton* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_divider = nullptr;
    QVariantAnimation* m_turn = nullptr;
    bool m_expanded = true;
    double m_angle = 90;

    void drawChevron();
};

// A label with the formatted value at its right (digits of equal width so
// the text does not jitter) over a slider. The slider moves in whole steps
// of `step` from the range's low end; every move is handed to the binding
// at once, also while dragging, and the value text follows it.
class LabeledSlider : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<double()> get;
        std::function<void(double)> set;
    };
    using Format = std::function<QString(double)>;

    LabeledSlider(const QString& label, Binding value, double minimum, double maximum, double step, Format format,
                  QWidget* parent = nullptr);

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_value; }
    QLabel* label() const { return m_label; }
    // Reads the binding again (after the value changed elsewhere).
    void refresh();

    // A format of printf style with one double, e.g. "%.1f s".
    static Format printfFormat(const char* format);

private:
    int position(double value) const;
    double valueAt(int position) const;
    void showValue(double value);

    Binding m_binding;
    double m_minimum;
    double m_maximum;
    double m_step;
    Format m_format;
    QLabel* m_label = nullptr;
    QLabel* m_value = nullptr;
    QSlider* m_slider = nullptr;
};

// A tab's explanation, hint or status line: caption size, secondary colour.
class Note : public QLabel {
    Q_OBJECT
public:
    explicit Note(const QString& text, QWidget* parent = nullptr);
};

// A horizontal hairline at half opacity.
QWidget* makeInspectorDivider(QWidget* parent);

}  // namespace rendivo

namespace rendivo {
// The title size between the headline and title2, semibold: the inspector's
// header and the export sheet's title.
QFont inspectorTitleFont(const QFont& base);
// `sized`'s size and weight with digits of one width, for values that change.
QFont equalDigitsFont(const QFont& sized);
}  // namespace rendivo
