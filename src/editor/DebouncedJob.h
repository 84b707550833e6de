#pragma once

#include "platform/CancelToken.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace rendivo {

class TimeSource;

// One debounced job of the editor: sleeps `delayNs` on the time source,
// then runs `work` on the GUI thread unless its token was cancelled (by the
// next request of its kind, or by closing) or `owner` is gone by then. A
// cancelled sleep ends at once and is not an error. The time source must
// outlive the job, or the token must be cancelled before it goes.
class DebouncedJob {
public:
    static void start(TimeSource& time, std::int64_t delayNs, const CancelToken& token, QObject* owner,
                      std::function<void()> work);
};

}  // namespace rendivo
