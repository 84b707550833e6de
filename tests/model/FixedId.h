#pragma once

// One id written into the documents the reading tests spell out, so that
// what was read can be compared with the text.

namespace rendivo::test {

inline constexpr const char* kId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

}  // namespace rendivo::test
