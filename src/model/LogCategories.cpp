/*
 * Hands out one QLoggingCategory per category name. Each logger is built on first request under a
 * mutex and kept in a static map for the life of the process. Each accessor in the log namespace
 * caches the reference from makeLogger in its own function-local static, so the lock and the map
 * lookup are paid only on that accessor's first call.
 */
#include "model/LogCategories.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rendivo {

const QString& bundleIdentifier() {
    static const QString identifier = QStringLiteral("com.marrowfield.rendivo");
    return identifier;
}

const QLoggingCategory& makeLogger(const char* category) {
    // QLoggingCategory keeps the name pointer, so names live as long as the map.
    struct Entry {
        std::string name;
        std::unique_ptr<QLoggingCategory> logger;
    };
    static std::mutex mutex;
    static std::map<std::string, Entry> loggers;
    std::lock_guard lock(mutex);
    // Asking twice for the same category, such as "capture", finds the existing entry and returns
    // the same logger, so no category ever gets a second logger.
    auto it = loggers.find(category);
    if (it == loggers.end()) {
        Entry entry;
        // For "capture" this yields "com.marrowfield.rendivo.capture".
        entry.name = bundleIdentifier().toStdString() + "." + category;
        // The logger is built only after the entry sits in the map, so c_str() points into the map
        // node's string, which stays put. It must not point at the local entry, whose string is
        // moved from and whose buffer may go away.
        it = loggers.emplace(category, std::move(entry)).first;
        it->second.logger = std::make_unique<QLoggingCategory>(it->second.name.c_str());
    }
    return *it->second.logger;
}

namespace log {
// The function-local static is initialized once even with concurrent first callers, so makeLogger
// runs at most once per accessor. The exporting accessor uses the category "export".
#define RENDIVO_LOGGER(fn, name)                                   \
    const QLoggingCategory& fn() {                                 \
        static const QLoggingCategory& logger = makeLogger(name);  \
        return logger;                                             \
    }
RENDIVO_LOGGER(app, "app")
RENDIVO_LOGGER(capture, "capture")
RENDIVO_LOGGER(camera, "camera")
RENDIVO_LOGGER(events, "events")
RENDIVO_LOGGER(recording, "recording")
RENDIVO_LOGGER(projects, "projects")
RENDIVO_LOGGER(permissions, "permissions")
RENDIVO_LOGGER(playback, "playback")
RENDIVO_LOGGER(exporting, "export")
RENDIVO_LOGGER(captions, "captions")
RENDIVO_LOGGER(hand, "hand")
RENDIVO_LOGGER(annotation, "annotation")
#undef RENDIVO_LOGGER
}  // namespace log

}  // namespace rendivo
