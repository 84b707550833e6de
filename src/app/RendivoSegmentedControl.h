#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace rendivo {

class RendivoSegment;

// A row of choices, one RendivoSegment per option in order, on a rounded
// track (radius 8, control fill, a hairline border with increased
// contrast). The option equal to the selection is selected; a selection
// equal to none shows none. A click selects its option (a click on the
// selected one selects it again). It takes its ideal size and never
// stretches; disabled it is drawn at 45 % opacity.
//
// Options are any values a QVariant compares (enums included):
//
//     control->setOptions(RendivoSegmentedControl::makeOptions<Corner>(
//         {Corner::topLeft, Corner::topRight}, [](Corner c) { return cornerTitle(c); }));
//     control->setSelection(QVariant::fromValue(model.corner()));
//     connect(control, &RendivoSegmentedControl::activated, &model,
//             [&](const QVariant& v) { model.setCorner(v.value<Corner>()); });
class RendivoSegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString title;
        QString symbol;  // empty for a segment that shows its title
    };

    explicit RendivoSegmentedControl(QWidget* parent = nullptr);

    template <typename T>
    static QList<Option> makeOptions(const QList<T>& values, const std::function<QString(const T&)>& label,
                                     const std::function<QString(const T&)>& symbol = {}) {
        QList<Option> options;
        for (const T& value : values)
            options.append({QVariant::fromValue(value), label(value), symbol ? symbol(value) : QString()});
        return options;
    }

    const QList<Option>& options() const { return m_options; }
    // Replaces the segments; the selection stays as it is.
    void setOptions(const QList<Option>& options);
    const QVariant& selection() const { return m_selection; }
    template <typename T>
    std::optional<T> selectionAs() const {
        if (!m_selection.isValid() || !m_selection.canConvert<T>())
            return std::nullopt;
        return m_selection.value<T>();
    }
    // Shows `value` as the selection; signals selectionChanged on a change.
    void setSelection(const QVariant& value);
    const QList<RendivoSegment*>& segments() const { return m_segments; }

    static constexpr qreal kCornerRadius = 8.0;
    static constexpr int kSpacing = 2;

signals:
    // The selection changed, by a click or by setSelection.
    void selectionChanged(const QVariant& value);
    // A click chose `value` (also when it was already selected).
    void activated(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showSelection();

    QList<Option> m_options;
    QList<RendivoSegment*> m_segments;
    QVariant m_selection;
};

}  // namespace rendivo
