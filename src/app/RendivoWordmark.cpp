/*
 * Builds a fixed-size row of the mark and a "Rendivo" label, both sized from the scale's metrics.
 * The label takes the primary text colour at construction and again whenever the wordmark's
 * palette changes.
 */
#include "app/RendivoWordmark.h"

#include "app/RendivoMark.h"
#include "app/RendivoPalette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace rendivo {

RendivoWordmark::Metrics RendivoWordmark::metricsOf(Scale scale) {
    // Any scale other than toolbar gets the header values.
    return scale == Scale::toolbar ? Metrics{16, 15, -0.2, 7} : Metrics{26, 28, -0.6, 11};
}

RendivoWordmark::RendivoWordmark(Scale scale, QWidget* parent) : QWidget(parent), m_scale(scale) {
    const Metrics metrics = metricsOf(scale);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics.spacing);
    m_mark = new RendivoMark(metrics.markSide, this);
    m_text = new QLabel(QStringLiteral("Rendivo"), this);
    QFont font = m_text->font();
    font.setPixelSize(metrics.textPixelSize);
    font.setWeight(QFont::DemiBold);
    // Absolute spacing adds the negative tracking in pixels between letters, tightening the word.
    font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.tracking);
    m_text->setFont(font);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Rendivo"));
    colourText();
}

void RendivoWordmark::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourText();
}

void RendivoWordmark::colourText() {
    // Only the label's own palette changes, so this does not come back here.
    RendivoPalette::setTextColor(m_text, RendivoPalette::primaryText(this));
}

}  // namespace rendivo

#include "moc_RendivoWordmark.cpp"
