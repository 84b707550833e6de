#pragma once

#include <QComboBox>

namespace rendivo {

// A picker of devices whose names can be long and alike at both ends
// ("USB Audio Device Analog Stereo"): it is as wide as its longest name
// needs, up to `maxWidth`, whatever it held when first shown, and a name
// wider than that loses its middle, so that both its start and its end
// stay readable. The list that opens shows every name in full. GUI thread.
class DevicePicker : public QComboBox {
    Q_OBJECT
public:
    explicit DevicePicker(int maxWidth, QWidget* parent = nullptr);

    // The text the closed picker shows for its current entry.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room for the text of a picker `width` wide.
    int textWidth(int width) const;

    int m_maxWidth;
};

}  // namespace rendivo
