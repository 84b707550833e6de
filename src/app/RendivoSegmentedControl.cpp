/*
 * Keeps a list of options, one segment per option in the same order, and a selection value;
 * showSelection marks the segment whose option equals the selection. Index i of the segments
 * matches index i of the options, so setOptions rebuilds both together. A click goes through
 * setSelection, which signals only on a change, and then always emits activated.
 */
#include "app/RendivoSegmentedControl.h"

#include "app/RendivoPainting.h"
#include "app/RendivoPalette.h"
#include "app/RendivoSegment.h"
#include "app/RendivoStyleFlags.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace rendivo {

RendivoSegmentedControl::RendivoSegmentedControl(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    row->setSpacing(kSpacing);
    // The fixed size constraint makes the widget take the layout's ideal size.
    row->setSizeConstraint(QLayout::SetFixedSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RendivoSegmentedControl::setOptions(const QList<Option>& options) {
    // Deleting the old segments also removes them from the layout.
    qDeleteAll(m_segments);
    m_segments.clear();
    m_options = options;
    for (const Option& option : m_options) {
        auto* segment = new RendivoSegment(option.title, option.symbol, this);
        layout()->addWidget(segment);
        const QVariant value = option.value;
        connect(segment, &QAbstractButton::clicked, this, [this, value] {
            setSelection(value);
            // This marks the segments again even when setSelection returned early because the
            // value was unchanged.
            showSelection();
            emit activated(value);
        });
        m_segments.append(segment);
    }
    showSelection();
}

void RendivoSegmentedControl::setSelection(const QVariant& value) {
    if (value == m_selection)
        return;
    m_selection = value;
    showSelection();
    emit selectionChanged(m_selection);
}

void RendivoSegmentedControl::showSelection() {
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setSelected(m_selection.isValid() && m_options[i].value == m_selection);
}

void RendivoSegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    std::optional<QColor> border;
    if (RendivoStyleFlags::increasedContrast())
        border = RendivoPalette::hairline(this);
    paintRendivoShape(painter, QRectF(rect()), kCornerRadius, RendivoPalette::controlFill(this), border);
}

void RendivoSegmentedControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // The segments are children: one opacity over the whole row dims them too.
    if (isEnabled()) {
        // Replacing the effect deletes the previous one, so repeated toggles do not pile up
        // effects.
        setGraphicsEffect(nullptr);
    } else {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.45);
        setGraphicsEffect(dim);
    }
}

}  // namespace rendivo

#include "moc_RendivoSegmentedControl.cpp"
