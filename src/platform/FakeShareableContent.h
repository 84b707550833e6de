#pragma once

#include "platform/ShareableContent.h"

#include "model/Error.h"

#include <mutex>
#include <optional>
#include <set>

namespace rendivo {

// A fixed list of displays, screens and windows for tests; `failWith` makes
// the next calls of `current` throw that error until cleared. Every window
// asked for has the same icon, `fixedIcon`, unless it is made iconless.
class FakeShareableContent : public ShareableContent {
public:
    FakeShareableContent() = default;
    FakeShareableContent(ShareableContentSnapshot snapshot, std::vector<ShareableScreen> screens);

    // Two displays side by side, `size` points each: display 1 ("Main", the
    // primary screen) and display 2 ("Second") to its right, no window.
    void offerTwoDisplays(const QSizeF& size);
    void setSnapshot(ShareableContentSnapshot snapshot);
    void setScreens(std::vector<ShareableScreen> screens);
    void failWith(std::optional<Error> error);
    // These windows answer no icon.
    void setIconlessWindows(std::set<uint32_t> windowIDs);
    int requestCount() const;

    // A 16 × 16 square of one colour.
    static QImage fixedIcon();

    ShareableContentSnapshot current() override;
    std::vector<ShareableScreen> screens() override;
    std::map<uint32_t, QImage> windowIcons(const std::vector<uint32_t>& windowIDs, int side) override;

private:
    mutable std::mutex m_mutex;
    ShareableContentSnapshot m_snapshot;
    std::vector<ShareableScreen> m_screens;
    std::optional<Error> m_failure;
    std::set<uint32_t> m_iconless;
    int m_requests = 0;
};

}  // namespace rendivo
