/*
 * Turns a composition time on a video track into a picture. locate clamps early times to the
 * track's start, looks up the file and file time, and fetches that file's decoder from a cache
 * filled on first use. read then chooses between a near, an exact and a fitted frame, and decoded
 * turns decoder exceptions into an empty result or a thrown undecodableFile, following
 * DecodeFailures. imageOf wraps the frame's BGRA memory without copying it.
 */
#include "render/CompositionFrameReader.h"

#include "model/Error.h"
#include "model/LogCategories.h"

namespace rendivo {

CompositionFrameReader::CompositionFrameReader(std::shared_ptr<const Composition> composition,
                                               VideoTrackDecoderFactory factory, DecodeFailures failures)
    : m_composition(std::move(composition)), m_factory(std::move(factory)), m_failures(failures) {}

CompositionFrameReader::~CompositionFrameReader() = default;

VideoTrackDecoder* CompositionFrameReader::decoder(const QString& file) {
    // A decoder already open for this file is reused.
    if (const auto found = m_decoders.find(file); found != m_decoders.end())
        return found->second.get();
    // Only the leave-out mode records failures here; in raise mode nothing is recorded, so a later
    // call tries to open the file again.
    if (m_failed.contains(file) || !m_factory)
        return nullptr;
    try {
        // The decoder is stored before its pointer is returned; the map owns it for the reader's
        // lifetime.
        auto opened = m_factory(file);
        auto* raw = opened.get();
        m_decoders.emplace(file, std::move(opened));
        return raw;
    } catch (const std::exception& error) {
        if (m_failures == DecodeFailures::raise)
            throw undecodableFile(file, errorInfo(error).description);
        qCWarning(log::playback, "Could not open %s for playback: %s", qUtf8Printable(file), error.what());
        m_failed.insert(file);
        return nullptr;
    }
}

QImage CompositionFrameReader::frame(std::int32_t trackID, MediaTime time, double toleranceSeconds) {
    return read(trackID, time, toleranceSeconds, {});
}

QImage CompositionFrameReader::fittedFrame(std::int32_t trackID, MediaTime time, QSize bounds) {
    return read(trackID, time, 0, bounds);
}

std::optional<CompositionFrameReader::Located> CompositionFrameReader::locate(std::int32_t trackID, MediaTime time) {
    if (!m_composition)
        return std::nullopt;
    // Before a track's first frame (a capture stamps its first frame a few
    // milliseconds into the take) the picture is that first frame, as after
    // its end the last one stays: never a black gap at the start.
    if (const auto range = m_composition->timeRange(trackID); range && time < range->start)
        time = range->start;
    const auto location = m_composition->lookup(trackID, time);
    // An empty file name marks an empty range, which reads as no picture.
    if (!location || location->file.isEmpty())
        return std::nullopt;
    VideoTrackDecoder* source = decoder(location->file);
    if (!source)
        return std::nullopt;
    return Located{source, location->file, location->fileTime};
}

template <typename Decode>
auto CompositionFrameReader::decoded(const Located& where, Decode decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const std::exception& error) {
        if (m_failures == DecodeFailures::raise)
            throw undecodableFile(where.file, errorInfo(error).description);
        qCWarning(log::playback, "No frame of %s at %.3f s: %s", qUtf8Printable(where.file), where.fileTime.seconds(),
                  error.what());
        // A default value: a null QImage from read or none from fittedPlanarFrame.
        return {};
    }
}

QImage CompositionFrameReader::read(std::int32_t trackID, MediaTime time, double toleranceSeconds, QSize bounds) {
    const std::optional<Located> where = locate(trackID, time);
    if (!where)
        return {};
    return decoded(*where, [&] {
        VideoTrackDecoder* source = where->decoder;
        // A positive tolerance wins over bounds, frame() passes empty bounds, and fittedFrame
        // passes zero tolerance.
        const VideoFrame frame = toleranceSeconds > 0 ? source->frameNear(where->fileTime, toleranceSeconds)
                                 : bounds.isEmpty()   ? source->frameAt(where->fileTime)
                                                      : source->fittedFrameAt(where->fileTime, bounds);
        return imageOf(frame);
    });
}

std::optional<Yuv420Frame> CompositionFrameReader::fittedPlanarFrame(std::int32_t trackID, MediaTime time,
                                                                     QSize bounds) {
    const std::optional<Located> where = locate(trackID, time);
    if (!where)
        return std::nullopt;
    return decoded(*where, [&] { return where->decoder->fittedPlanarFrameAt(where->fileTime, bounds); });
}

QImage imageOf(const VideoFrame& frame) {
    // Any other pixel format, or an invalid frame, gives a null image.
    if (frame.format != PixelFormat::BGRA || !frame.isValid())
        return {};
    // The image keeps the frame's memory alive through a copy of its owner.
    auto* owner = new std::shared_ptr<void>(frame.storage);
    return QImage(
        frame.planes[0].data, frame.width, frame.height, frame.planes[0].stride, QImage::Format_ARGB32_Premultiplied,
        [](void* p) { delete static_cast<std::shared_ptr<void>*>(p); }, owner);
}

}  // namespace rendivo
