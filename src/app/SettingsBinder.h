#pragma once

#include "storage/AppSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QSlider;

namespace rendivo {

// Binds the controls of a settings page to fields of the settings record:
// a change of a control writes its field at once (AppSettings::update, which
// saves), and every change of the record, wherever it was made, is read back
// into every control with its signals blocked, so reading never writes.
// The binder lives as a child of its page. GUI thread.
class SettingsBinder : public QObject {
    Q_OBJECT
public:
    using Data = AppSettingsData;

    SettingsBinder(AppSettings& settings, QWidget* page);

    AppSettings& settings() { return m_settings; }

    // Controls are named after their labels; a slider's value text is "value".
    // A check box labelled `label` added as a row of `form`.
    QCheckBox* toggle(QFormLayout* form, const QString& label, std::function<bool&(Data&)> field);

    // A picker added as a row of `form`: one option per (text, value) pair.
    // A stored value that no option carries selects nothing and stays stored.
    template <typename T>
    QComboBox* picker(QFormLayout* form, const QString& label, std::function<T&(Data&)> field,
                      std::vector<std::pair<QString, T>> options);

    // A slider over [minimum, maximum] in steps of `step` (an integer slider
    // counting steps) with its value text made by `format`.
    QSlider* slider(QFormLayout* form, const QString& label, std::function<double&(Data&)> field, double minimum,
                    double maximum, double step, std::function<QString(double)> format, QLabel** valueText = nullptr);

    // Runs `read` now and after every change of the record.
    void follow(std::function<void()> read);

private:
    QComboBox* addPicker(QFormLayout* form, const QString& label, int count,
                         const std::function<QString(int)>& textOf,
                         const std::function<int(const Data&)>& indexOf,
                         const std::function<void(Data&, int)>& write);
    void readAll();

    AppSettings& m_settings;
    std::vector<std::function<void()>> m_readers;
};

// An explanatory text of a settings page: callout font, secondary colour,
// wrapped.
QLabel* settingsNote(const QString& text);

template <typename T>
QComboBox* SettingsBinder::picker(QFormLayout* form, const QString& label, std::function<T&(Data&)> field,
                                  std::vector<std::pair<QString, T>> options) {
    return addPicker(
        form, label, int(options.size()), [options](int i) { return options[std::size_t(i)].first; },
        [options, field](const Data& data) {
            Data copy = data;
            const T& value = field(copy);
            for (std::size_t i = 0; i < options.size(); ++i)
                if (options[i].second == value)
                    return int(i);
            return -1;
        },
        [options, field](Data& data, int i) { field(data) = options[std::size_t(i)].second; });
}

}  // namespace rendivo
