#pragma once

#include "model/TeleprompterScript.h"
#include "teleprompter/PromptColumnLayout.h"

#include <QFont>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;
class QVariantAnimation;

namespace rendivo {

class CuePillView;
class TeleprompterModel;

// The prompt column: every block of the model's script laid out as one
// row (speech as wrapped text, a cue as a pill) and drawn moved up by the
// scroll offset. It is the model's eyes: it reports the viewport height,
// the content height and each row's frame in "promptContent" (each frame
// followed by a cue check) whenever they are first known or change. The
// rows are laid out again only when the text, the font size, the presenter
// view or the width changes; scrolling only repaints.
//
// The drawn text is kept in bands of the column's full width (built when
// first shown, dropped when what they show changes or when they are far
// from sight), each over the one colour found under the column, so that a
// move copies pixels instead of blending every glyph again. A band's pixels
// are the ones drawing the text there afresh gives: it is used only where
// what lies under the view is that one colour, and only where the view's
// pixels map one to one onto the painted image; elsewhere the text is drawn
// as before.
//
// Fills the prompt area (its size is the area's). GUI thread.
class PromptContentView : public QWidget {
    Q_OBJECT
public:
    explicit PromptContentView(TeleprompterModel& model, QWidget* parent = nullptr);
    ~PromptContentView() override;

    // The speech font at the script's current settings.
    QFont speechFont() const;
    // The layout of the last pass.
    const PromptColumnLayout& column() const { return m_column; }
    // The pills, in block order.
    std::vector<CuePillView*> pills() const;
    // The opacity a speech block is drawn with now (it eases to its target).
    std::optional<qreal> speechOpacity(int blockIndex) const;
    // Whether drawn text is kept in bands (on by default); off, every paint
    // draws the text afresh, which the bands reproduce pixel for pixel.
    void setKeepsDrawnText(bool keeps);

signals:
    // After each layout pass that laid out rows, with how many.
    void rowsLaidOut(int rows);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row;
    struct Bands;

    void rebuildRows();
    void scriptChanged();
    // Measures (laying out what is stale), places and reports.
    void layOut();
    double measure(Row& row, double innerWidth, int& laidOut);
    // The scroll offset the column is drawn at: the model's, to the
    // nearest device pixel.
    double paintedOffset() const;
    void placePills();
    void followReadingLine(bool animate);
    qreal dimmedOpacity() const;
    QColor ink() const;
    // Draws the rows that reach `area` (content coordinates) with `painter`
    // already moved to the content's coordinates.
    void drawRows(QPainter& painter, const QRectF& area) const;
    // Paints what it can of `region` from the bands; returns the rest.
    QRegion paintFromBands(QPainter& painter, const QRegion& region, double offset);
    // Whether any glyph drawRows() would draw for `area` may reach into it.
    bool inkMayReach(const QRectF& area) const;
    // Forgets the bands that show part of `area` (content coordinates).
    void dropBandsOver(const QRectF& area);
    // Forgets the bands over `row` (all of them if its place is unknown).
    void dropBandsOfRow(const Row& row);
    // `area` widened by the lines drawn for it (content coordinates).
    QRectF reachOf(const QRectF& area) const;

    TeleprompterModel& m_model;
    std::vector<std::unique_ptr<Row>> m_rows;
    PromptColumnLayout m_column;
    TeleprompterScript m_style;  // the settings the rows were laid out with
    bool m_shown = false;
    std::optional<double> m_reportedHeight;
    std::optional<double> m_reportedColumnHeight;
    std::map<int, QRectF> m_reportedFrames;
    // The painted offset the pills were last placed at, each placing
    // followed by a repaint; none before the first.
    std::optional<double> m_placedOffset;
    bool m_keepsDrawnText = true;
    std::unique_ptr<Bands> m_bands;
};

}  // namespace rendivo
