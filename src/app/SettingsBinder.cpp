/*
 * Ties form controls to fields of the settings record through two paths per control. A reader
 * closure is kept in m_readers and run once at creation, then again by readAll on every
 * dataChanged; it pushes the stored value into the control under a QSignalBlocker. The control's
 * own signal writes the field through AppSettings::update. Fields are reached through accessor
 * closures that return a reference into a Data, so readers work on a copy of the record and
 * writers on the record that update passes in.
 */
#include "app/SettingsBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "app/RendivoPalette.h"
#include "app/RendivoTextStyle.h"

#include <cmath>

namespace rendivo {

SettingsBinder::SettingsBinder(AppSettings& settings, QWidget* page) : QObject(page), m_settings(settings) {
    connect(&settings, &AppSettings::dataChanged, this, &SettingsBinder::readAll);
}

void SettingsBinder::follow(std::function<void()> read) {
    // Run at once so the control shows the stored value before any change.
    read();
    m_readers.push_back(std::move(read));
}

void SettingsBinder::readAll() {
    for (const auto& read : m_readers)
        read();
}

QCheckBox* SettingsBinder::toggle(QFormLayout* form, const QString& label, std::function<bool&(Data&)> field) {
    auto* box = new QCheckBox(label);
    box->setObjectName(label);
    form->addRow(box);
    follow([this, box, field] {
        const QSignalBlocker block(box);
        // The accessor needs a mutable Data, so the reader works on a copy of the record.
        Data copy = m_settings.data();
        box->setChecked(field(copy));
    });
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) { m_settings.update([&](Data& d) { field(d) = on; }); });
    return box;
}

QComboBox* SettingsBinder::addPicker(QFormLayout* form, const QString& label, int count,
                                     const std::function<QString(int)>& textOf,
                                     const std::function<int(const Data&)>& indexOf,
                                     const std::function<void(Data&, int)>& write) {
    auto* combo = new QComboBox;
    combo->setObjectName(label);
    for (int i = 0; i < count; ++i)
        combo->addItem(textOf(i));
    form->addRow(label, combo);
    follow([this, combo, indexOf] {
        const QSignalBlocker block(combo);
        // indexOf gives -1 for a value no option carries, which clears the selection and writes
        // nothing back.
        combo->setCurrentIndex(indexOf(m_settings.data()));
    });
    // activated fires only on a person's choice, not on setCurrentIndex, and an index of -1 never
    // reaches write, which indexes the options with it.
    connect(combo, &QComboBox::activated, this, [this, write](int i) {
        if (i >= 0)
            m_settings.update([&](Data& d) { write(d, i); });
    });
    return combo;
}

QLabel* settingsNote(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(rendivoFont(RendivoTextStyle::callout, label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, RendivoPalette::secondaryText(label));
    label->setPalette(palette);
    return label;
}

QSlider* SettingsBinder::slider(QFormLayout* form, const QString& label, std::function<double&(Data&)> field,
                                double minimum, double maximum, double step, std::function<QString(double)> format,
                                QLabel** valueText) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    // The slider counts steps from minimum: for 1.3 to 2.0 in steps of 0.1 the quotient may miss 7
    // by a rounding error, which lround absorbs, giving positions 0 to 7.
    slider->setRange(0, int(std::lround((maximum - minimum) / step)));
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("value"));
    text->setMinimumWidth(44);
    layout->addWidget(slider, 1);
    layout->addWidget(text);
    if (label.isEmpty())
        form->addRow(row);
    else
        form->addRow(label, row);
    follow([this, slider, text, field, minimum, step, format] {
        Data copy = m_settings.data();
        const double value = field(copy);
        const QSignalBlocker block(slider);
        // The reverse mapping: a stored 1.9 gives lround(0.6 / 0.1) = 6.
        slider->setValue(int(std::lround((value - minimum) / step)));
        text->setText(format(value));
    });
    connect(slider, &QSlider::valueChanged, this, [this, field, minimum, step](int steps) {
        // Rounded so that 1.3 + 6 × 0.1 stores 1.9, not 1.9000000000000001.
        const double value = std::round((minimum + steps * step) * 1e6) / 1e6;
        m_settings.update([&](Data& d) { field(d) = value; });
    });
    if (valueText)
        *valueText = text;
    return slider;
}

}  // namespace rendivo

#include "moc_SettingsBinder.cpp"
