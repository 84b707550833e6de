#pragma once

// Files for the loaders at their size limits, and the peak memory of one
// load measured alone. Shared by the limit tests and the load benchmark.

#include "model/Json.h"
#include "model/LiveAnnotationItem.h"
#include "model/RetakeMarker.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace rendivo::test {

enum class LoaderFile { events, annotations, project };

// What fills the list of a generated file: records as the shared encoder
// writes them, short records without spaces, or hostile elements.
enum class ListContent { valid, compact, nestedLists, zeros, emptyObjects };

// One element as the shared encoder writes it inside a list.
inline QByteArray prettyElement(const QJsonValue& value) {
    return json::toBytes(QJsonArray{value}).mid(1).chopped(2).trimmed();
}

inline QByteArray listElement(LoaderFile file, ListContent content) {
    switch (content) {
    case ListContent::nestedLists:
        return "[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]";
    case ListContent::zeros:
        return "0";
    case ListContent::emptyObjects:
        return "{}";
    case ListContent::compact:
        switch (file) {
        case LoaderFile::events:
            return R"({"t":1,"x":0,"y":0})";
        case LoaderFile::annotations:
            return R"({"t":1,"points":[{"x":0,"y":0}]})";
        case LoaderFile::project:
            return R"({"time":1,"kind":"retake"})";
        }
        return {};
    case ListContent::valid:
        break;
    }
    switch (file) {
    case LoaderFile::events:
        return prettyElement(QJsonObject{{"t", 12.016666666666666}, {"x", 0.51234}, {"y", 0.25678}});
    case LoaderFile::annotations: {
        LiveAnnotationItem item;
        item.points = {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}};
        item.t = 3.5;
        return prettyElement(item.toJson());
    }
    case LoaderFile::project: {
        RetakeMarker marker;
        marker.time = 4;
        return prettyElement(marker.toJson());
    }
    }
    return {};
}

inline QString loaderFileName(LoaderFile file) {
    switch (file) {
    case LoaderFile::events:
        return QStringLiteral("events.json");
    case LoaderFile::annotations:
        return QStringLiteral("annotations.json");
    case LoaderFile::project:
        return QStringLiteral("project.json");
    }
    return {};
}

// The text around the list: the events' mouse samples, the annotation
// items, the retakes of a project.
inline std::pair<QByteArray, QByteArray> listFrame(LoaderFile file) {
    switch (file) {
    case LoaderFile::events:
        return {R"({"keyboardCaptureEnabled": true, "mouseSamples": [)", "]}"};
    case LoaderFile::annotations:
        return {R"({"formatVersion": 1, "items": [)", "]}"};
    case LoaderFile::project:
        return {R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Demo","createdAt":"2025-03-01T09:30:00Z",)"
                R"("source":{"kind":"display","title":"Screen","pixelWidth":1920,"pixelHeight":1080,"frameRate":60},)"
                R"("retakes":[)",
                "]}"};
    }
    return {};
}

// Writes `head`, `element` repeated with commas, then `tail`, padded with
// spaces to exactly `size` bytes, without holding the file in memory.
// Returns how many elements it wrote, or -1.
inline std::int64_t writeListFile(const QString& path, std::int64_t size, const QByteArray& head, const QByteArray& element,
                                  const QByteArray& tail) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const QByteArray separated = element + ',';
    const std::int64_t room = size - head.size() - tail.size() - element.size();
    if (room < 0)
        return -1;
    const std::int64_t count = room / separated.size() + 1;
    constexpr int kChunkElements = 4096;
    const QByteArray chunk = separated.repeated(kChunkElements);
    out.write(head);
    std::int64_t left = count - 1;
    for (; left >= kChunkElements; left -= kChunkElements)
        out.write(chunk);
    out.write(separated.repeated(qsizetype(left)));
    out.write(element);
    out.write(tail);
    out.write(QByteArray(qsizetype(size - out.pos()), ' '));
    return out.size() == size ? count : -1;
}

inline std::int64_t writeLoaderFile(const QString& folder, LoaderFile file, ListContent content, std::int64_t size) {
    const auto [head, tail] = listFrame(file);
    return writeListFile(folder + '/' + loaderFileName(file), size, head, listElement(file, content), tail);
}

inline std::int64_t statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// What a load in a child process reported: its own two numbers and how far
// its resident size rose above the size it started with.
struct ChildLoad {
    bool finished = false;  // false: the child ended without reporting (a crash, an escaped exception)
    std::int64_t outcome = -1;
    std::int64_t count = -1;
    std::int64_t peakGrowthBytes = -1;
};

// Runs `load` (which returns its outcome and a count) in a forked child.
inline ChildLoad loadInChild(const std::function<std::pair<std::int64_t, std::int64_t>()>& load) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // "5" resets the high-water mark to the current resident size.
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        const bool reset = clear >= 0 && write(clear, "5", 1) == 1;
        if (clear >= 0)
            close(clear);
        const std::int64_t startKb = reset ? statusKilobytes("VmRSS") : statusKilobytes("VmHWM");
        ChildLoad result;
        const auto [outcome, count] = load();  // an exception ends the child without a report
        result = ChildLoad{true, outcome, count, (statusKilobytes("VmHWM") - startKb) * 1024};
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    ChildLoad result;
    const ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return result;
}

}  // namespace rendivo::test
