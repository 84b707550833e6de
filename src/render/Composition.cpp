/*
 * Holds tracks whose pieces map spans of composition time to spans of a source file, or to nothing
 * for an empty piece, all in ticks of kTimescale. Insertion pushes later pieces right by the
 * inserted length, splitting any piece that straddles the insertion point. Removing a time range
 * cuts it from every track and pulls later pieces left. Lookups binary-search a track's pieces,
 * which insertPiece keeps sorted by composition start. Every MediaTime is converted to ticks on
 * entry.
 */
#include "render/Composition.h"

#include "model/Error.h"

#include <algorithm>

namespace rendivo {

namespace {

constexpr std::int32_t kScale = Composition::kTimescale;

MediaTime ticks(std::int64_t value) { return MediaTime{value, kScale}; }

std::int64_t at600(MediaTime time) { return time.convertedTo(kScale).value; }

// Rounded towards negative or positive infinity, so that a probed range
// converted to the movie timescale never loses a tick it holds.
std::int64_t floorAt600(MediaTime time) {
    // The product is formed in 128 bits so large values cannot overflow. Integer division
    // truncates towards zero, so inexact negative results are lowered: −5/2 gives −2, corrected to
    // −3.
    const __int128 scaled = static_cast<__int128>(time.value) * kScale;
    __int128 q = scaled / time.timescale;
    if (scaled % time.timescale != 0 && scaled < 0)
        --q;
    return static_cast<std::int64_t>(q);
}

// Mirror of floorAt600: 5/2 gives 2, raised to 3.
std::int64_t ceilAt600(MediaTime time) {
    const __int128 scaled = static_cast<__int128>(time.value) * kScale;
    __int128 q = scaled / time.timescale;
    if (scaled % time.timescale != 0 && scaled > 0)
        ++q;
    return static_cast<std::int64_t>(q);
}

Error compositionError(const QString& description) {
    return Error(QStringLiteral("Composition"), 1, description);
}

QString secondsText(std::int64_t value) { return QString::number(double(value) / kScale, 'f', 3); }

// The part of `piece` between composition times a and b (a < b, both inside it).
Composition::Piece slice(const Composition::Piece& piece, std::int64_t a, std::int64_t b) {
    // Keeps the file and stream and moves the source start by the same offset as the composition
    // start. A piece at composition 100–300 from source 40, sliced to 150–300, reads source
    // 90–240.
    Composition::Piece part = piece;
    const std::int64_t offset = a - piece.compositionStart.value;
    part.compositionStart = ticks(a);
    part.sourceStart = ticks(piece.sourceStart.value + offset);
    part.sourceEnd = ticks(part.sourceStart.value + (b - a));
    return part;
}

// Moves the piece in composition time only; its source span is unchanged.
Composition::Piece shifted(Composition::Piece piece, std::int64_t by) {
    piece.compositionStart = ticks(piece.compositionStart.value + by);
    return piece;
}

}  // namespace

std::int32_t Composition::addTrack(MediaKind kind, std::int32_t preferredID) {
    // Uses the preferred id if it is positive and free, otherwise the smallest free positive id;
    // with 1 and 2 taken, a preferred 2 becomes 3.
    std::int32_t id = preferredID;
    if (id <= 0 || track(id)) {
        id = 1;
        while (track(id))
            ++id;
    }
    m_tracks.push_back(Track{id, kind, {}});
    return id;
}

bool Composition::removeTrack(std::int32_t trackID) {
    const auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const Track& t) { return t.id == trackID; });
    if (it == m_tracks.end())
        return false;
    m_tracks.erase(it);
    return true;
}

const Composition::Track* Composition::track(std::int32_t trackID) const {
    for (const Track& t : m_tracks)
        if (t.id == trackID)
            return &t;
    return nullptr;
}

Composition::Track* Composition::mutableTrack(std::int32_t trackID) {
    return const_cast<Track*>(std::as_const(*this).track(trackID));
}

// Pieces ending at or before the insertion point stay, those starting at or after it move right by
// the new length, and a straddling piece is split. Inserting 50 ticks at 40 into a piece at 0–100
// gives 0–40, the new piece at 40–90, and 90–150.
void Composition::insertPiece(Track& track, Piece piece) {
    const std::int64_t at = piece.compositionStart.value;
    const std::int64_t length = piece.duration().value;
    std::vector<Piece> result;
    result.reserve(track.pieces.size() + 2);
    for (const Piece& p : track.pieces) {
        const std::int64_t start = p.compositionStart.value;
        const std::int64_t end = p.compositionEnd().value;
        if (end <= at) {
            result.push_back(p);
        } else if (start >= at) {
            result.push_back(shifted(p, length));
        } else {
            result.push_back(slice(p, start, at));
            result.push_back(shifted(slice(p, at, end), length));
        }
    }
    result.push_back(std::move(piece));
    // The new piece was appended last, so sorting restores order by composition start, which
    // lookup and timeRange rely on.
    std::stable_sort(result.begin(), result.end(), [](const Piece& a, const Piece& b) {
        return a.compositionStart.value < b.compositionStart.value;
    });
    track.pieces = std::move(result);
}

void Composition::insertSourceRange(std::int32_t trackID, const QString& file, const ProbedTrack& probed,
                                    MediaTime sourceStart, MediaTime sourceEnd, MediaTime at) {
    Track* target = mutableTrack(trackID);
    if (!target)
        throw compositionError(QStringLiteral("The composition has no track %1.").arg(trackID));
    const std::int64_t start = at600(sourceStart);
    const std::int64_t end = at600(sourceEnd);
    const std::int64_t position = at600(at);
    if (end <= start)
        throw compositionError(QStringLiteral("The range %1–%2 s of %3 is empty.")
                                   .arg(secondsText(start), secondsText(end), file));
    // The probed range is rounded outward so that a request for the whole probed stream is not
    // rejected by rounding.
    if (start < floorAt600(probed.start) || end > ceilAt600(probed.end()))
        throw compositionError(QStringLiteral("The range %1–%2 s lies outside the %3–%4 s of %5.")
                                   .arg(secondsText(start), secondsText(end), secondsText(floorAt600(probed.start)),
                                        secondsText(ceilAt600(probed.end())), file));
    if (position < 0)
        throw compositionError(QStringLiteral("A range cannot be inserted before the composition's start."));
    insertPiece(*target, Piece{file, probed.streamIndex, ticks(start), ticks(end), ticks(position)});
}

void Composition::insertEmptyRange(std::int32_t trackID, MediaTime at, MediaTime duration) {
    Track* target = mutableTrack(trackID);
    if (!target)
        throw compositionError(QStringLiteral("The composition has no track %1.").arg(trackID));
    const std::int64_t position = at600(at);
    const std::int64_t length = at600(duration);
    // Unlike insertSourceRange, an empty length or a negative position is silently ignored here
    // instead of throwing.
    if (length <= 0 || position < 0)
        return;
    // No file and stream −1; the source span 0–length only gives the piece its duration.
    insertPiece(*target, Piece{QString(), -1, ticks(0), ticks(length), ticks(position)});
}

// Pieces wholly inside the range are dropped, straddling pieces are trimmed, and later pieces move
// left. Removing 40–90 from a piece at 0–150 leaves 0–40 and 40–100.
void Composition::removeTimeRange(MediaTime startTime, MediaTime duration) {
    const std::int64_t start = at600(startTime);
    const std::int64_t length = at600(duration);
    if (length <= 0)
        return;
    const std::int64_t end = start + length;
    for (Track& t : m_tracks) {
        std::vector<Piece> result;
        result.reserve(t.pieces.size() + 1);
        for (const Piece& p : t.pieces) {
            const std::int64_t pieceStart = p.compositionStart.value;
            const std::int64_t pieceEnd = p.compositionEnd().value;
            if (pieceEnd <= start) {
                result.push_back(p);
            } else if (pieceStart >= end) {
                result.push_back(shifted(p, -length));
            } else {
                if (pieceStart < start)
                    result.push_back(slice(p, pieceStart, start));
                if (pieceEnd > end)
                    result.push_back(shifted(slice(p, end, pieceEnd), -length));
            }
        }
        t.pieces = std::move(result);
    }
}

std::optional<Composition::Range> Composition::timeRange(std::int32_t trackID) const {
    const Track* t = track(trackID);
    if (!t || t->pieces.empty())
        return std::nullopt;
    // Spans from the first piece's start to the last piece's end, counting empty pieces and gaps.
    return Range{t->pieces.front().compositionStart, t->pieces.back().compositionEnd()};
}

// The end of the longest track, or 0 when no track has pieces.
MediaTime Composition::duration() const {
    std::int64_t longest = 0;
    for (const Track& t : m_tracks)
        if (!t.pieces.empty())
            longest = std::max(longest, t.pieces.back().compositionEnd().value);
    return ticks(longest);
}

std::optional<Composition::Location> Composition::lookup(std::int32_t trackID, MediaTime time) const {
    const Track* t = track(trackID);
    if (!t)
        return std::nullopt;
    const std::int64_t position = at600(time);
    // The last piece that starts at or before the time.
    auto it = std::upper_bound(t->pieces.begin(), t->pieces.end(), position,
                               [](std::int64_t value, const Piece& p) { return value < p.compositionStart.value; });
    // None when the time lies before the first piece, inside an empty piece, or past the piece it
    // falls after.
    if (it == t->pieces.begin())
        return std::nullopt;
    const Piece& piece = *std::prev(it);
    if (piece.isEmpty() || position >= piece.compositionEnd().value)
        return std::nullopt;
    // The source time is the piece's source start plus the offset into the piece.
    return Location{piece.file, piece.stream, ticks(piece.sourceStart.value + (position - piece.compositionStart.value))};
}

}  // namespace rendivo
