/*
 * Lays a frameless plain text field over a whiteboard text and writes each change of its string
 * into the model under the text's id. The constructor copies the text's string once. After that,
 * follow() only reapplies place, font size and colour through applyLook(), which ends in
 * relayout() to size the overlay around the longest line. The field's keys and its focus loss all
 * reach finish(), whose m_finished guard ends the model's editing at most once, and not at all
 * after dismiss().
 */
#include "whiteboard/TextEditingOverlay.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "render/SharedDrawing.h"
#include "whiteboard/WhiteboardModel.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <functional>

namespace rendivo {

namespace {

// The plain text field with the editing's keys: Return and Escape finish,
// Shift+Return breaks the line, and losing the focus to another control of
// the window finishes too. Tabbing to the toolbar (to pick a size or a
// colour for this text), another window taking the keyboard, or the field's
// own menu leave the editing open.
class WhiteboardTextField : public QPlainTextEdit {
public:
    WhiteboardTextField(std::function<void()> onFinish, QWidget* parent)
        : QPlainTextEdit(parent), m_onFinish(std::move(onFinish)) {}

protected:
    // Shift is checked before the plain Return branch, so Shift+Return inserts a newline instead
    // of finishing. Every other key goes to the ordinary editor.
    void keyPressEvent(QKeyEvent* event) override {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (isReturn && (event->modifiers() & Qt::ShiftModifier)) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        if (isReturn || event->key() == Qt::Key_Escape) {
            m_onFinish();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    // The base handler runs first, then the focus reason decides. A move by Tab or Backtab, a
    // window switch or the field's popup keep the editing open; any other reason finishes it.
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            m_onFinish();
        }
    }

private:
    std::function<void()> m_onFinish;
};

}  // namespace

TextEditingOverlay::TextEditingOverlay(WhiteboardModel& model, const WhiteboardText& text, const QRectF& frame,
                                       double scale, QWidget* parent)
    : QWidget(parent), m_model(model), m_textID(text.id), m_frame(frame) {
    setObjectName(QStringLiteral("textEditingOverlay"));
    // Every key and focus rule of the field reaches finish() through this lambda, so all of them
    // pass the same once-only guard.
    m_field = new WhiteboardTextField([this] { finish(); }, this);
    m_field->setObjectName(QStringLiteral("textEditingField"));
    m_field->setAccessibleName(QStringLiteral("Text"));
    m_field->setPlaceholderText(QStringLiteral("Text"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With tab changing focus, Tab leaves the field with TabFocusReason, which the field's
    // focusOutEvent treats as keeping the editing open.
    m_field->setTabChangesFocus(true);
    // No document margin and a transparent viewport, so the letters start at the field's edge and
    // the overlay's painted background shows through.
    m_field->document()->setDocumentMargin(0);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setPlainText(text.text);
    // The cursor starts after the existing string, so typing appends to it.
    m_field->moveCursor(QTextCursor::End);
    applyLook(text, scale);
    // Each change resizes the overlay and sends the whole string to the model. The model's echo
    // comes back through follow(), which leaves the field's string alone.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        relayout();
        m_model.updateText(m_textID, m_field->toPlainText());
    });
    m_field->setFocus(Qt::OtherFocusReason);
}

void TextEditingOverlay::follow(const WhiteboardText& text, const QRectF& frame, double scale) {
    m_frame = frame;
    applyLook(text, scale);
}

// The font comes from the board's text style at the text's board size, then its pixel size is set
// to fontSize × scale; e.g. 24 at scale 1.5 gives 36 pixels. A non-finite or non-positive product
// keeps the style's size.
void TextEditingOverlay::applyLook(const WhiteboardText& text, double scale) {
    QFont font = whiteboardAttributedText(QString(), drawingColor(text.color), text.fontSize).font;
    const double pixels = text.fontSize * scale;
    if (std::isfinite(pixels) && pixels > 0)
        setLogicalPixelSize(font, pixels, *m_field);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, drawingColor(text.color));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    if (m_field->font() != font)
        m_field->setFont(font);
    relayout();
}

void TextEditingOverlay::relayout() {
    const QFontMetricsF metrics(m_field->font());
    // The placeholder's width sizes an empty field, so the placeholder stays fully visible.
    double longest = metrics.horizontalAdvance(m_field->placeholderText());
    if (!m_field->document()->isEmpty()) {
        longest = 0;
        for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
            longest = std::max(longest, metrics.horizontalAdvance(block.text()));
    }
    // Room for the cursor after the last letter, so the line never scrolls sideways.
    const double textWidth = std::ceil(longest) + m_field->cursorWidth() + 1;
    // The widest of the text's frame, kMinimumWidth and the longest line plus padding. E.g. a 50.3
    // wide line with a 1 wide cursor gives 51 + 1 + 1 = 53, plus 2 is 55, so the minimum of 80
    // wins.
    const double width = std::max({m_frame.width(), kMinimumWidth, textWidth + 2 * kPadding});
    // Height follows the line count up to kMaximumVisibleLines, then stops growing. The +2 leaves
    // the one pixel above and below that the field's geometry keeps free.
    const int lines = std::clamp(m_field->document()->blockCount(), 1, kMaximumVisibleLines);
    const double height = std::ceil(lines * metrics.lineSpacing()) + 2;
    setGeometry(int(std::round(m_frame.x())), int(std::round(m_frame.y())), int(std::ceil(width)),
                int(std::ceil(height)));
    // The field sits kPadding in from the left and right and one pixel in from the top and bottom,
    // inside the border paintEvent draws.
    m_field->setGeometry(int(kPadding), 1, this->width() - 2 * int(kPadding), this->height() - 2);
    m_field->ensureCursorVisible();
}

// m_finished is set before calling the model, so any reentry while the model ends the editing does
// nothing.
void TextEditingOverlay::finish() {
    if (m_finished)
        return;
    m_finished = true;
    // Editing may have moved on to another text since this field opened.
    if (m_model.editingTextID() == m_textID)
        m_model.endTextEditing();
}

void TextEditingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen width, since the stroke is centred on the path; the whole border then
    // stays inside the widget.
    const double inset = kBorderWidth / 2;
    const QRectF edge = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(edge, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, RendivoPalette::withOpacity(Qt::white, kBackgroundOpacity));
    painter.setPen(QPen(RendivoPalette::accent(this), kBorderWidth));
    painter.drawPath(shape);
}

}  // namespace rendivo

#include "moc_TextEditingOverlay.cpp"
