#pragma once

#include "platform/MediaSample.h"
#include "platform/TrackProbe.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rendivo {

// An editable arrangement of track files on one timeline: per track an
// ordered list of pieces, each either a range of a file's stream placed at a
// composition time or an empty range. What the player and the export read
// through `lookup`; the builder creates and changes it on one thread, after
// which it is shared read-only.
//
// Every time is a MediaTime at the movie timescale 600 (seconds rounded to
// the nearest 1/600 s); times given in another timescale are converted.
// Invariants: each track's pieces are sorted, never overlap and have a
// positive length; the space before the first piece and between pieces that
// do not touch reads as empty.
class Composition {
public:
    static constexpr std::int32_t kTimescale = MediaTime::kMovieTimescale;

    enum class MediaKind { video, audio };

    struct Piece {
        QString file;  // empty for an empty range
        int stream = -1;
        MediaTime sourceStart{0, kTimescale};
        MediaTime sourceEnd{0, kTimescale};
        MediaTime compositionStart{0, kTimescale};

        bool isEmpty() const { return file.isEmpty(); }
        MediaTime duration() const { return MediaTime{sourceEnd.value - sourceStart.value, kTimescale}; }
        MediaTime compositionEnd() const {
            return MediaTime{compositionStart.value + duration().value, kTimescale};
        }
        bool operator==(const Piece&) const = default;
    };

    struct Track {
        std::int32_t id = 0;
        MediaKind kind = MediaKind::video;
        std::vector<Piece> pieces;
    };

    struct Range {
        MediaTime start{0, kTimescale};
        MediaTime end{0, kTimescale};
        bool operator==(const Range&) const = default;
    };

    // Where a composition time reads from.
    struct Location {
        QString file;
        int stream = -1;
        MediaTime fileTime{0, kTimescale};
        bool operator==(const Location&) const = default;
    };

    // Adds an empty track with `preferredID` when that id is positive and
    // free, otherwise with the smallest free positive id; returns the id.
    std::int32_t addTrack(MediaKind kind, std::int32_t preferredID);
    // False when there is no such track.
    bool removeTrack(std::int32_t trackID);
    const Track* track(std::int32_t trackID) const;
    const std::vector<Track>& tracks() const { return m_tracks; }

    // Inserts [sourceStart, sourceEnd) of the probed stream of `file` at
    // composition time `at`; material of the track at or after `at` moves
    // later by the range's length. Throws an Error (domain "Composition") for
    // an unknown track, a range that is empty or lies outside `probed`, or a
    // negative `at`; the composition is then unchanged.
    void insertSourceRange(std::int32_t trackID, const QString& file, const ProbedTrack& probed,
                           MediaTime sourceStart, MediaTime sourceEnd, MediaTime at);
    // Inserts an empty range of `duration` at `at`, moving later material the same way.
    void insertEmptyRange(std::int32_t trackID, MediaTime at, MediaTime duration);
    // Removes [start, start + duration) from every track; later material moves earlier.
    void removeTimeRange(MediaTime start, MediaTime duration);

    // From the first piece's start to the last piece's end; none for a track
    // without pieces (or an unknown one).
    std::optional<Range> timeRange(std::int32_t trackID) const;
    // The end of the longest track; 0 when there is none.
    MediaTime duration() const;

    // The file and file time a composition time of the track reads; none
    // where the track is empty there or the track is unknown.
    std::optional<Location> lookup(std::int32_t trackID, MediaTime time) const;

private:
    Track* mutableTrack(std::int32_t trackID);
    void insertPiece(Track& track, Piece piece);

    std::vector<Track> m_tracks;
};

}  // namespace rendivo
