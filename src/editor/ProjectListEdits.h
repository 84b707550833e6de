#pragma once

// List steps shared by the editing operations: elements are found by their
// `id` (the first one for a change, every one for a removal) and markers are
// kept sorted by time, stably, so equal times keep their order.

#include <QUuid>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace rendivo::listedits {

template <class T>
std::optional<std::size_t> indexOfId(const std::vector<T>& list, const QUuid& id) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const T& element) { return element.id == id; });
    if (found == list.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - list.begin());
}

template <class T>
void removeWithId(std::vector<T>& list, const QUuid& id) {
    std::erase_if(list, [&](const T& element) { return element.id == id; });
}

// Sorts by the member `time` (chapters, zoom markers) or `t` (annotations).
template <class T, class Time>
void sortStablyBy(std::vector<T>& list, Time T::*time) {
    std::stable_sort(list.begin(), list.end(), [time](const T& a, const T& b) { return a.*time < b.*time; });
}

}  // namespace rendivo::listedits
