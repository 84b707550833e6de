#pragma once

#include <QWidget>

class QLabel;

namespace rendivo {

class RendivoMark;

// The mark followed by "Rendivo" in semibold primary text with tightened
// letter spacing, in one of two scales: toolbar (mark 16 px, text 15 px,
// 7 px apart) and header (26, 28, 11). One accessible element named
// "Rendivo".
class RendivoWordmark : public QWidget {
    Q_OBJECT
public:
    enum class Scale { toolbar, header };

    struct Metrics {
        int markSide;
        int textPixelSize;
        qreal tracking;
        int spacing;
    };
    static Metrics metricsOf(Scale scale);

    explicit RendivoWordmark(Scale scale, QWidget* parent = nullptr);

    Scale scale() const { return m_scale; }
    RendivoMark* mark() const { return m_mark; }
    QLabel* text() const { return m_text; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void colourText();

    Scale m_scale;
    RendivoMark* m_mark;
    QLabel* m_text;
};

}  // namespace rendivo
