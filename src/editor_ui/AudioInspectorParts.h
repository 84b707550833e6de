#pragma once

// Small controls the audio tab's groups share: its fainter divider, the
// small text buttons, and a checkbox or button named for assistive tools.
// GUI thread.

#include <QString>

class QCheckBox;
class QPushButton;
class QWidget;

namespace rendivo {

// A hairline at 30 % opacity, fainter than the groups' own dividers.
QWidget* makeAudioDivider(QWidget* parent);
// A small push button with an optional symbol and help text; its
// accessible name is its text.
QPushButton* makeAudioButton(const QString& text, QWidget* parent, const QString& symbol = {},
                             const QString& help = {});
QCheckBox* makeAudioCheckBox(const QString& text, QWidget* parent, const QString& help = {});

}  // namespace rendivo
