#pragma once

// Small controls the Video tab is made of, each named for assistive
// technology by what it shows: a toggle, a symbol-only button, a caption
// text, a labelled picker row. GUI thread.

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QColor;
class QIcon;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;

namespace rendivo {

enum class RendivoTextStyle;

// A check box titled `title`, its accessible name the same.
QCheckBox* makeInspectorToggle(const QString& title, QWidget* parent);

enum class SymbolRole { plain, destructive };
// A borderless button showing only `symbol` at `side` px in the secondary
// text colour (the destructive colour for `destructive`).
QToolButton* makeSymbolButton(const QString& symbol, const QString& accessibleName, int side, SymbolRole role,
                              QWidget* parent);

// `symbol` at `side` px in the secondary text colour of `widget`.
QIcon secondarySymbolIcon(const QString& symbol, int side, const QWidget* widget);

// A borderless text button in `style`.
QToolButton* makeTextButton(const QString& text, RendivoTextStyle style, QWidget* parent);

// A plain-text label in `style` and `color`.
QLabel* makeStyledLabel(const QString& text, RendivoTextStyle style, const QColor& color, QWidget* parent);

// The symbol sides the inspector rows share: a small symbol on a button,
// a mini one inside a list row.
inline constexpr int kSmallSymbolSide = 12;
inline constexpr int kMiniSymbolSide = 10;

// A label showing `symbol` at `side` px in `color`.
QLabel* makeSymbolLabel(const QString& symbol, int side, const QColor& color, QWidget* parent);

// Shows `checked` without handing it back to the binding.
void setCheckedQuietly(QAbstractButton* button, bool checked);
// Selects the entry whose data is `value` without handing it back.
void setComboValueQuietly(QComboBox* box, int value);

// A row "<title>  [picker]" whose picker lists `labels` with the data 0…n−1
// (an enumeration's cases in order); `changed` gets the chosen index.
QWidget* makePickerRow(const QString& title, const QStringList& labels, QComboBox** picker,
                       const std::function<void(int)>& changed, QWidget* parent);

}  // namespace rendivo
