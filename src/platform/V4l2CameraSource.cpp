/*
 * Opens a Video4Linux2 capture node, negotiates MJPEG or YUYV at the requested size, maps the
 * driver's buffers and runs a capture thread that dequeues, converts and requeues each buffer.
 * configure() opens the device once, setting up the fd, the converter, the buffers and the
 * eventfd. start() queues every buffer, turns streaming on and spawns the thread running
 * Impl::run. stop() writes the eventfd so poll wakes, joins the thread, clears the handlers under
 * the mutex, turns streaming off and releases everything, so a later start() configures anew. The
 * mutex is shared by the thread's handler calls and stop().
 */
#include "platform/V4l2CameraSource.h"

#include "platform/CameraFrameConverter.h"
#include "platform/LinuxDeviceDiscovery.h"

#include "model/LogCategories.h"

#include <QFile>

#include <linux/videodev2.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace rendivo {

namespace {

constexpr int kWantedWidth = 1280;
constexpr int kWantedHeight = 720;
constexpr int kWantedFrameRate = 30;
// Only a request: the driver may grant another count, and mapBuffers refuses fewer than two.
constexpr unsigned kBufferCount = 4;

// Appends the text of errno `code`; callers pass errno read right after the failed call, before
// another call can change it.
Error v4l2Error(int code, const QString& what) {
    return Error(QStringLiteral("V4L2"), code, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)));
}

// ioctl, retried when a signal interrupts it.
int xioctl(int fd, unsigned long request, void* arg) {
    int r = 0;
    do {
        r = ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

// When the wanted camera is absent this returns the first discovered one, so callers compare
// uniqueID to tell a substitute apart, as configure does.
std::optional<CaptureDevice> V4l2CameraSource::lookup(const std::optional<QString>& uniqueID,
                                                      const QString& deviceDirectory) {
    const auto all = LinuxDeviceDiscovery(deviceDirectory).videoDevices();
    if (uniqueID) {
        for (const CaptureDevice& d : all)
            if (d.uniqueID == *uniqueID)
                return d;
    }
    if (all.empty())
        return std::nullopt;
    return all.front();
}

struct V4l2CameraSource::Impl {
    // nullopt asks for the default (first) camera.
    std::optional<QString> requestedID;
    QString deviceDirectory;
    CaptureDevice device;
    // -1 while unconfigured; configure() and start() test it to decide whether to open the device.
    int fd = -1;
    // An eventfd polled beside the camera, so that stop() can wake run() without waiting out the
    // poll timeout.
    int wakeFd = -1;
    QSize requested{kWantedWidth, kWantedHeight};
    // `requested` is what chooseFormat asks for; `size` is what the driver granted, returned by
    // dimensions().
    QSize size{kWantedWidth, kWantedHeight};
    std::unique_ptr<CameraFrameConverter> converter;

    struct Buffer {
        // MAP_FAILED marks a slot that was never mapped, so release() skips it.
        void* start = MAP_FAILED;
        size_t length = 0;
    };
    std::vector<Buffer> buffers;

    std::mutex mutex;  // guards `handlers` against stop()
    CameraSourceHandlers handlers;
    std::thread thread;
    // Set only after STREAMON succeeds; stop() clears it with exchange, and run() reads it each
    // time round its loop.
    std::atomic<bool> streaming{false};

    ~Impl() { release(); }

    // Each handle is reset to its empty value, so a second call does nothing; the destructor
    // relies on this after stop() has already released. It neither stops streaming nor joins the
    // thread.
    void release() {
        for (Buffer& b : buffers)
            if (b.start != MAP_FAILED)
                munmap(b.start, b.length);
        buffers.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (wakeFd >= 0)
            ::close(wakeFd);
        wakeFd = -1;
        converter.reset();
    }

    void chooseFormat() {
        bool hasMjpeg = false;
        bool hasYuyv = false;
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Enumeration ends at the first index the driver rejects.
        for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
            hasMjpeg |= desc.pixelformat == V4L2_PIX_FMT_MJPEG;
            hasYuyv |= desc.pixelformat == V4L2_PIX_FMT_YUYV;
        }
        if (!hasMjpeg && !hasYuyv)
            throw Error(QStringLiteral("V4L2"), EINVAL,
                        QStringLiteral("%1 offers no picture format this program can read (MJPEG or YUYV)")
                            .arg(device.localizedName));

        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<unsigned>(requested.width());
        fmt.fmt.pix.height = static_cast<unsigned>(requested.height());
        // MJPEG reaches 1280 × 720 at 30 frames a second on USB 2 cameras; YUYV often cannot.
        fmt.fmt.pix.pixelformat = hasMjpeg ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        // S_FMT may replace width, height and pixel format with what the driver supports, and the
        // values written back are the ones used from here on.
        if (xioctl(fd, VIDIOC_S_FMT, &fmt) < 0)
            throw v4l2Error(errno, QStringLiteral("Could not set the picture format of %1").arg(device.localizedName));
        const auto pixel = fmt.fmt.pix.pixelformat;
        // Checked again because the driver may substitute a format other than the one asked for.
        if (pixel != V4L2_PIX_FMT_MJPEG && pixel != V4L2_PIX_FMT_YUYV)
            throw Error(QStringLiteral("V4L2"), EINVAL,
                        QStringLiteral("%1 refused the MJPEG and YUYV formats").arg(device.localizedName));
        size = QSize(static_cast<int>(fmt.fmt.pix.width), static_cast<int>(fmt.fmt.pix.height));
        // bytesperline is passed on because a row may be padded beyond its pixels.
        converter = std::make_unique<CameraFrameConverter>(
            pixel == V4L2_PIX_FMT_MJPEG ? CameraFrameConverter::InputFormat::MJPEG : CameraFrameConverter::InputFormat::YUYV,
            size.width(), size.height(), static_cast<int>(fmt.fmt.pix.bytesperline));

        // 30 frames a second when the driver lets us choose; not every driver does.
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = 1;
        parm.parm.capture.timeperframe.denominator = kWantedFrameRate;
        // The result is ignored: a driver without frame-rate control keeps its own rate.
        xioctl(fd, VIDIOC_S_PARM, &parm);
    }

    void mapBuffers() {
        v4l2_requestbuffers req{};
        req.count = kBufferCount;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // REQBUFS may change `count`; every granted buffer is then queried for its offset and
        // length and mapped shared.
        if (xioctl(fd, VIDIOC_REQBUFS, &req) < 0)
            throw v4l2Error(errno, QStringLiteral("Could not get capture buffers from %1").arg(device.localizedName));
        if (req.count < 2)
            throw Error(QStringLiteral("V4L2"), ENOMEM,
                        QStringLiteral("%1 gave too few capture buffers").arg(device.localizedName));
        for (unsigned i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (xioctl(fd, VIDIOC_QUERYBUF, &buf) < 0)
                throw v4l2Error(errno, QStringLiteral("Could not query a capture buffer"));
            Buffer b;
            b.length = buf.length;
            b.start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buf.m.offset);
            if (b.start == MAP_FAILED)
                throw v4l2Error(errno, QStringLiteral("Could not map a capture buffer"));
            // Pushed only once mapped; if a later buffer fails, configure's release() unmaps the
            // ones already pushed.
            buffers.push_back(b);
        }
    }

    // Held under the mutex so that stop() cannot clear the handlers mid-call. run() returns after
    // every call of this, so onLost fires at most once per start.
    void reportLost(const ErrorInfo& error) {
        std::lock_guard lock(mutex);
        if (handlers.onLost)
            handlers.onLost(error);
    }

    void run() {
        const ErrorInfo disconnected{QStringLiteral("V4L2"), ENODEV, QStringLiteral("disconnected")};
        while (streaming.load()) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            // The one-second timeout bounds how long a cleared `streaming` goes unseen when the
            // eventfd write fails.
            const int ready = poll(fds, 2, 1000);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                reportLost(v4l2Error(errno, QStringLiteral("Waiting for the camera failed")).info());
                return;
            }
            // Tested before the camera's readiness, so a stop wins over a frame that is waiting.
            if (fds[1].revents)
                return;  // stop()
            if (ready == 0)
                continue;
            // Error or hang-up on the node means the device went away.
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                reportLost(disconnected);
                return;
            }
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd, VIDIOC_DQBUF, &buf) < 0) {
                // The poll woke without a filled buffer; go back to waiting.
                if (errno == EAGAIN)
                    continue;
                if (errno == ENODEV || errno == EIO)
                    reportLost(disconnected);
                else
                    reportLost(v4l2Error(errno, QStringLiteral("Reading from the camera failed")).info());
                return;
            }
            // The driver's stamp is used only when flagged monotonic and non-zero; for example
            // tv_sec 12 and tv_usec 500 give 12 000 500 000 ns. Otherwise the time of dequeuing is
            // used.
            const bool monotonic = (buf.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC &&
                                   (buf.timestamp.tv_sec != 0 || buf.timestamp.tv_usec != 0);
            const HostTimeNs time = monotonic ? static_cast<HostTimeNs>(buf.timestamp.tv_sec) * kNanosecondsPerSecond +
                                                    static_cast<HostTimeNs>(buf.timestamp.tv_usec) * 1000
                                              : hostTimeNowNs();
            std::optional<VideoFrame> frame;
            // A buffer flagged as errored or indexed past the mapping is not converted but is
            // still requeued; bytesused is capped at the mapped length.
            if (buf.index < buffers.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
                const auto* data = static_cast<const std::uint8_t*>(buffers[buf.index].start);
                frame = converter->convert(data, std::min<size_t>(buf.bytesused, buffers[buf.index].length), time);
            }
            // Requeued before the handler runs, so the driver can fill it again while the frame is
            // delivered.
            if (xioctl(fd, VIDIOC_QBUF, &buf) < 0) {
                reportLost(errno == ENODEV ? disconnected
                                           : v4l2Error(errno, QStringLiteral("Returning a camera buffer failed")).info());
                return;
            }
            if (frame) {
                std::lock_guard lock(mutex);
                if (handlers.onFrame)
                    handlers.onFrame(std::move(*frame));
            }
        }
    }
};

V4l2CameraSource::V4l2CameraSource(std::optional<QString> deviceID, QString deviceDirectory)
    : d(std::make_unique<Impl>()) {
    // Only records what to open; the device is not touched until configure().
    d->requestedID = std::move(deviceID);
    d->deviceDirectory = std::move(deviceDirectory);
}

// stop() joins the capture thread, which captures `this`, and releases the device before Impl is
// destroyed.
V4l2CameraSource::~V4l2CameraSource() { stop(); }

void V4l2CameraSource::setRequestedSize(QSize size) {
    // Invalid or empty sizes are ignored. A new size takes effect only at the next configure,
    // which does nothing while the device is open.
    if (size.isValid() && !size.isEmpty())
        d->requested = size;
}

// Returns true at once when already open and false only when there is no camera at all; throws
// when a camera exists but cannot be opened or set up.
bool V4l2CameraSource::configure() {
    if (d->fd >= 0)
        return true;
    const auto found = lookup(d->requestedID, d->deviceDirectory);
    if (!found)
        return false;
    // A substitute camera is logged but accepted.
    if (d->requestedID && found->uniqueID != *d->requestedID)
        qCInfo(log::camera, "Camera %s is gone; using %s", qUtf8Printable(*d->requestedID),
               qUtf8Printable(found->localizedName));
    d->device = *found;
    // The identifier is the camera's /dev/v4l/by-id link or its node: a path either way.
    d->fd = ::open(QFile::encodeName(d->device.uniqueID).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (d->fd < 0)
        throw v4l2Error(errno, QStringLiteral("Could not open %1").arg(d->device.localizedName));
    // Any failure here releases the fd and the buffers mapped so far, leaving fd at -1 so a later
    // configure starts over.
    try {
        d->chooseFormat();
        d->mapBuffers();
        d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (d->wakeFd < 0)
            throw v4l2Error(errno, QStringLiteral("Could not create a wake-up event"));
    } catch (...) {
        d->release();
        throw;
    }
    return true;
}

QString V4l2CameraSource::deviceName() const { return d->device.localizedName; }
QString V4l2CameraSource::deviceID() const { return d->device.uniqueID; }
QSize V4l2CameraSource::dimensions() const { return d->size; }

void V4l2CameraSource::start(CameraSourceHandlers handlers) {
    // A second start while streaming returns early and keeps the first handlers; the new ones are
    // dropped.
    if (d->fd < 0 && !configure())
        throw Error(QStringLiteral("V4L2"), ENODEV, QStringLiteral("There is no camera."));
    if (d->streaming.load())
        return;
    // Every mapped buffer is queued before STREAMON, so the driver has buffers to fill from the
    // first frame.
    for (unsigned i = 0; i < d->buffers.size(); ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(d->fd, VIDIOC_QBUF, &buf) < 0)
            throw v4l2Error(errno, QStringLiteral("Could not queue a capture buffer"));
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(d->fd, VIDIOC_STREAMON, &type) < 0)
        throw v4l2Error(errno, QStringLiteral("Could not start %1").arg(d->device.localizedName));
    {
        // The handlers are in place before `streaming` is set and the thread exists, so the first
        // frame finds them.
        std::lock_guard lock(d->mutex);
        d->handlers = std::move(handlers);
    }
    d->streaming = true;
    d->thread = std::thread([this] { d->run(); });
}

void V4l2CameraSource::stop() {
    // Only the first call after a start writes the eventfd. The join, the handler reset, STREAMOFF
    // and the release run on every call.
    if (d->streaming.exchange(false)) {
        const std::uint64_t one = 1;
        if (d->wakeFd >= 0 && ::write(d->wakeFd, &one, sizeof one) < 0)
            qCWarning(log::camera, "Could not wake the camera thread: %s", std::strerror(errno));
    }
    if (d->thread.joinable())
        d->thread.join();
    {
        std::lock_guard lock(d->mutex);
        d->handlers = {};
    }
    if (d->fd >= 0) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(d->fd, VIDIOC_STREAMOFF, &type);
    }
    // fd is -1 afterwards, so the next start() reopens the device and negotiates its format again.
    d->release();
}

}  // namespace rendivo
