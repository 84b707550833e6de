/*
 * Builds the script editor widget: a plain text editor on a painted rounded field, a wrapping row
 * of cue buttons, and a caption with the cue rules. Typed text goes out through the binding's
 * setter on each textChanged. Each cue button appends through the free insertCue, writes the
 * result, and then refresh pulls the bound text back into the editor. The m_refreshing flag keeps
 * that pull from echoing into the setter.
 */
#include "teleprompter/ScriptEditor.h"

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"
#include "teleprompter/FlowLayout.h"
#include "teleprompter/PrompterRules.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendivo {

namespace {

constexpr int kEditorSpacing = 8;
constexpr int kRowSpacing = 6;
constexpr int kFieldPadding = 8;
constexpr qreal kFieldRadius = 10;
constexpr double kTextPixels = 14;

// The rounded field the text editor lies on.
class ScriptField : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints only the rounded fill; the editor's transparent base lets it show through behind the
    // text.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(RendivoPalette::controlFill(this));
        painter.drawRoundedRect(QRectF(rect()), kFieldRadius, kFieldRadius);
    }
};

// A caption-styled label in the secondary text colour, with its font derived from the parent's;
// used for the "Insert cue:" prompt and the rules line.
QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(rendivoFont(RendivoTextStyle::caption, parent->font()));
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(parent));
    return label;
}

}  // namespace

ScriptEditor::ScriptEditor(Binding text, const QStringList& cueTemplates, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kEditorSpacing);

    auto* field = new ScriptField(this);
    field->setMinimumHeight(kMinimumFieldHeight);
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->setContentsMargins(kFieldPadding, kFieldPadding, kFieldPadding, kFieldPadding);
    m_editor = new QPlainTextEdit(field);
    m_editor->setObjectName(QStringLiteral("scriptText"));
    m_editor->setAccessibleName(QStringLiteral("Script"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setTabChangesFocus(true);
    // The field's own fill shows through the editor.
    QPalette clear = m_editor->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(clear);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setLogicalPixelSize(font, kTextPixels, *this);
    m_editor->setFont(font);
    fieldLayout->addWidget(m_editor);
    // Stretch factor 1 gives the field all spare height, while the button row and the rules keep
    // their natural heights.
    layout->addWidget(field, 1);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText in refresh also fires textChanged; the flag drops that echo, so the setter
        // hears only user edits.
        if (!m_refreshing)
            m_text.set(m_editor->toPlainText());
    });

    // The buttons wrap onto more lines: in a narrow inspector one long row
    // would widen everything around it.
    auto* row = new FlowLayout(kRowSpacing, kRowSpacing);
    row->addWidget(captionLabel(QStringLiteral("Insert cue:"), this));
    const QFont buttonFont = rendivoFont(RendivoTextStyle::caption, this->font());
    for (const QString& cue : cueTemplates) {
        auto* button = new QToolButton(this);
        button->setText(cue);  // the template itself, never translated
        button->setFont(buttonFont);
        button->setFocusPolicy(Qt::StrongFocus);
        // cue is captured by value, so each button keeps its own template. The call resolves to
        // the member insertCue, which writes through the binding and then refreshes.
        connect(button, &QToolButton::clicked, this, [this, cue] { insertCue(cue); });
        row->addWidget(button);
        m_cueButtons.append(button);
    }
    layout->addLayout(row);

    auto* rules = captionLabel(
        tr("Write cues in CAPITALS inside square brackets. They are shown as pills, never spoken or captioned."), this);
    rules->setWordWrap(true);
    layout->addWidget(rules);
    refresh();
}

void ScriptEditor::refresh() {
    const QString text = m_text.get();
    // Equal text is left alone, so an editor already in sync keeps its cursor and undo history,
    // which setPlainText would reset.
    if (m_editor->toPlainText() == text)
        return;
    m_refreshing = true;
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
    m_refreshing = false;
}

void ScriptEditor::insertCue(const QString& cue) {
    // The qualified call reaches the free function from PrompterRules. The setter runs once, and
    // refresh then shows what the getter holds, even if the setter altered the text.
    m_text.set(rendivo::insertCue(m_text.get(), cue));
    refresh();
}

}  // namespace rendivo

#include "moc_ScriptEditor.cpp"
