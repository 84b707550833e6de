/*
 * Builds the parts of the Chapters and Captions list rows: a time button that seeks the editor
 * when clicked, a mini delete button, and the removal step that showKeyedRows also uses for rows
 * whose ids are gone.
 */
#include "editor_ui/InspectorRowParts.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "editor_ui/InspectorBlocks.h"
#include "editor_ui/TimelineGestures.h"

#include <QToolButton>

namespace rendivo {

namespace {

constexpr int kMiniIconSide = 9;

}  // namespace

QToolButton* makeSeekButton(EditorModel& editor, std::function<double()> time, RendivoTextStyle style,
                            QFont::Weight weight, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setFont(equalDigitsFont(rendivoFont(style, parent->font(), weight)));
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, RendivoPalette::secondaryText(parent));
    button->setPalette(palette);
    QObject::connect(button, &QToolButton::clicked, button,
                     [&editor, time = std::move(time)] { TimelineGestures::startSeek(editor, time()); });
    return button;
}

void setSeekButtonText(QToolButton* button, const QString& text) {
    button->setText(text);
    // Text "1:05" names the button "Go to 1:05".
    button->setAccessibleName(QStringLiteral("Go to ") + text);
}

QToolButton* makeDeleteButton(const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(kMiniIconSide, kMiniIconSide));
    button->setIcon(QIcon(RendivoSymbols::pixmap(QStringLiteral("xmark"), kMiniIconSide,
                                                 RendivoPalette::destructive(parent), parent->devicePixelRatioF())));
    button->setProperty("systemImage", QStringLiteral("xmark"));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    return button;
}

void discardRow(QWidget* row) {
    // Hiding and removing at once lets the layout close the gap now; deleteLater defers
    // destruction, since the row's own button may still be inside its click handler.
    row->hide();
    if (row->parentWidget() && row->parentWidget()->layout())
        row->parentWidget()->layout()->removeWidget(row);
    row->deleteLater();
}

}  // namespace rendivo
