#pragma once

// Small controls the audio tab's groups share: its fainter divider, the
// small text buttons, and a checkbox or button named for assistive tools.
// GUI thread.

#include <QString>
#include <QWidget>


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

// A row of controls that stacks them when the inspector is too narrow for
// the row, instead of pushing the column wider than the screen gives it.
class AudioWrappingRow : public QWidget {
    Q_OBJECT
public:
    AudioWrappingRow(int spacing, QWidget* parent);
    void addWidget(QWidget* widget);
    bool isStacked() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowWidth() const;
    int stackedHeight() const;
    QList<QWidget*> m_items;
    int m_spacing;
    bool m_stacked = false;
};

}  // namespace rendivo
