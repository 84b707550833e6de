/*
 * Lists capture devices: cameras by scanning V4L2 video nodes under a configurable directory and
 * asking each for its capabilities, microphones through a short-lived PulseAudio connection. Every
 * list and default-ID call does its own fresh scan or query; nothing is cached, so a default ID
 * can come from a different scan than a list fetched just before it.
 */
#include "platform/LinuxDeviceDiscovery.h"

#include "model/LogCategories.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <pulse/pulseaudio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace rendivo {

namespace {

struct PulseSources {
    std::vector<CaptureDevice> sources;
    std::optional<QString> defaultSource;
};

// One short-lived PulseAudio connection on a private main loop: lists the
// sources and the default source name, or gives up after the deadline.
PulseSources readPulseSources() {
    // Lives on this stack frame and is the callbacks' user data; they are dispatched only from
    // pa_mainloop_dispatch inside the loop below, before the context is disconnected and freed.
    struct State {
        PulseSources result;
        bool serverInfoDone = false;
        bool sourcesDone = false;
        bool failed = false;
    } state;

    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return {};
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Rendivo device list");
    if (!context) {
        pa_mainloop_free(loop);
        return {};
    }
    // PA_CONTEXT_NOAUTOSPAWN starts no server when none runs; a failed connect gives empty
    // results.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        pa_context_unref(context);
        pa_mainloop_free(loop);
        return {};
    }

    // The two-second deadline bounds the whole exchange, connecting included.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool requested = false;
    while (!state.failed && !(state.serverInfoDone && state.sourcesDone)) {
        if (std::chrono::steady_clock::now() > deadline) {
            qCWarning(rendivo::log::capture, "PulseAudio did not answer the source list in time");
            state.failed = true;
            break;
        }
        // Wait at most 10 ms for the server, then look at the state again.
        if (pa_mainloop_prepare(loop, 10000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
            state.failed = true;
            break;
        }
        const pa_context_state_t contextState = pa_context_get_state(context);
        if (contextState == PA_CONTEXT_FAILED || contextState == PA_CONTEXT_TERMINATED) {
            state.failed = true;
            break;
        }
        // Both requests go out once, as soon as the context is ready; the loop ends when both
        // callbacks report completion.
        if (contextState == PA_CONTEXT_READY && !requested) {
            requested = true;
            pa_operation* info = pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* i, void* data) {
                    auto* s = static_cast<State*>(data);
                    if (i && i->default_source_name)
                        s->result.defaultSource = QString::fromUtf8(i->default_source_name);
                    s->serverInfoDone = true;
                },
                &state);
            pa_operation* list = pa_context_get_source_info_list(
                context,
                [](pa_context*, const pa_source_info* i, int eol, void* data) {
                    auto* s = static_cast<State*>(data);
                    // A non-zero eol ends the list, also on error, so entries received before an
                    // error are kept.
                    if (eol != 0) {
                        s->sourcesDone = true;
                        return;
                    }
                    if (!i || i->monitor_of_sink != PA_INVALID_INDEX)
                        return;  // monitors of sinks are system audio, not microphones
                    const QString name = QString::fromUtf8(i->name);
                    // A missing or empty description falls back to the source name.
                    const QString description = i->description ? QString::fromUtf8(i->description) : name;
                    s->result.sources.push_back({name, description.isEmpty() ? name : description});
                },
                &state);
            // Unref only drops this reference; the requests go on and their callbacks still fire.
            if (!info || !list)
                state.failed = true;
            if (info)
                pa_operation_unref(info);
            if (list)
                pa_operation_unref(list);
        }
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    // Any failure, including a timeout after some sources arrived, yields no sources and no
    // default.
    if (state.failed)
        return {};
    return state.result;
}

}  // namespace

LinuxDeviceDiscovery::LinuxDeviceDiscovery(QString deviceDirectory) : m_deviceDirectory(std::move(deviceDirectory)) {}

std::vector<CaptureDevice> LinuxDeviceDiscovery::videoDevices() {
    // Stable names first: /dev/v4l/by-id links to the nodes.
    std::map<QString, QString> stableNames;  // canonical node → by-id path
    // Entries come sorted by name and the first link to a node wins, so a camera with several
    // by-id links keeps the alphabetically first.
    const QDir byId(m_deviceDirectory + QStringLiteral("/v4l/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString target = link.canonicalFilePath();
        if (!target.isEmpty() && !stableNames.count(target))
            stableNames[target] = link.absoluteFilePath();
    }

    QDir dev(m_deviceDirectory);
    // QDir::System is needed because device nodes are not regular files.
    QStringList nodes = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
        // Sorts by the number after "video", so video10 follows video2 rather than video1; a name
        // without a number reads as 0.
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    std::vector<CaptureDevice> cameras;
    for (const QString& node : nodes) {
        const QString path = dev.absoluteFilePath(node);
        // O_NONBLOCK keeps open from waiting on a busy device; nodes that cannot be opened are
        // skipped silently.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability capability{};
        const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
        ::close(fd);
        if (!queried)
            continue;
        // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone, while capabilities
        // covers the whole device and its other nodes.
        const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                               : capability.capabilities;
        if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)))
            continue;  // metadata nodes, encoders, outputs
        // Looked up by canonical path, the same form the link targets were stored in.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        auto stable = stableNames.find(canonical);
        const QString id = stable != stableNames.end() ? stable->second : path;
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(capability.card)).trimmed();
        if (name.isEmpty())
            name = node;
        cameras.push_back({id, name});
    }
    return cameras;
}

std::optional<QString> LinuxDeviceDiscovery::defaultVideoDeviceID() {
    const std::vector<CaptureDevice> cameras = videoDevices();
    if (cameras.empty())
        return std::nullopt;
    return cameras.front().uniqueID;
}

std::vector<CaptureDevice> LinuxDeviceDiscovery::audioDevices() {
    PulseSources pulse = readPulseSources();
    if (pulse.defaultSource) {
        auto it = std::find_if(pulse.sources.begin(), pulse.sources.end(),
                               [&](const CaptureDevice& d) { return d.uniqueID == *pulse.defaultSource; });
        if (it != pulse.sources.end())
            std::rotate(pulse.sources.begin(), it, it + 1);
    }
    return pulse.sources;
}

std::optional<QString> LinuxDeviceDiscovery::defaultAudioDeviceID() {
    const PulseSources pulse = readPulseSources();
    if (!pulse.defaultSource)
        return std::nullopt;
    // A monitor as the default source is no microphone.
    const bool listed = std::any_of(pulse.sources.begin(), pulse.sources.end(),
                                    [&](const CaptureDevice& d) { return d.uniqueID == *pulse.defaultSource; });
    return listed ? pulse.defaultSource : std::nullopt;
}

}  // namespace rendivo
