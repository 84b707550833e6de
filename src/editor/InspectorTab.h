#pragma once

#include "model/Json.h"

#include <QString>

#include <array>
#include <optional>

namespace rendivo {

// The tabs of the editor's inspector, in the order they are listed.
enum class InspectorTab { video, audio, captions, suggestions, chapters };

inline constexpr std::array<InspectorTab, 5> allInspectorTabs{
    InspectorTab::video, InspectorTab::audio, InspectorTab::captions, InspectorTab::suggestions,
    InspectorTab::chapters};

namespace json {
template <>
struct EnumNames<InspectorTab> {
    static constexpr std::array<std::pair<InspectorTab, std::string_view>, 5> values{{
        {InspectorTab::video, "video"},
        {InspectorTab::audio, "audio"},
        {InspectorTab::captions, "captions"},
        {InspectorTab::suggestions, "suggestions"},
        {InspectorTab::chapters, "chapters"},
    }};
};
}  // namespace json

inline QString rawValue(InspectorTab tab) { return json::enumName(tab); }
// None for any text that names no tab.
inline std::optional<InspectorTab> inspectorTab(const QString& raw) { return json::enumFromName<InspectorTab>(raw); }

}  // namespace rendivo
