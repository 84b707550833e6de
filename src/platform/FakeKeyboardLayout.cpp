/*
 * Answers key names from a code-to-character map and counts every lookup, hits and misses alike. A
 * code not in the map yields no name.
 */
#include "platform/FakeKeyboardLayout.h"

#include <utility>

namespace rendivo {

FakeKeyboardLayout::FakeKeyboardLayout(std::map<std::uint32_t, QString> characters)
    : m_characters(std::move(characters)) {}

void FakeKeyboardLayout::setCharacter(std::uint32_t keyCode, const QString& character) {
    m_characters[keyCode] = character;
}

// m_lookups is mutable so this const lookup can still count.
std::optional<QString> FakeKeyboardLayout::layoutKeyName(std::uint32_t keyCode) const {
    ++m_lookups;
    if (auto it = m_characters.find(keyCode); it != m_characters.end())
        return it->second;
    return std::nullopt;
}

}  // namespace rendivo
