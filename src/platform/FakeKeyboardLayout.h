#pragma once

#include "platform/KeyboardLayout.h"

#include <map>

namespace rendivo {

// A layout given as a table of key code → character; an empty table stands
// for a system without layout data.
class FakeKeyboardLayout : public KeyboardLayout {
public:
    FakeKeyboardLayout() = default;
    explicit FakeKeyboardLayout(std::map<std::uint32_t, QString> characters);

    void setCharacter(std::uint32_t keyCode, const QString& character);

    std::optional<QString> layoutKeyName(std::uint32_t keyCode) const override;

    // How often the layout was asked.
    int lookupCount() const { return m_lookups; }

private:
    std::map<std::uint32_t, QString> m_characters;
    mutable int m_lookups = 0;
};

}  // namespace rendivo
