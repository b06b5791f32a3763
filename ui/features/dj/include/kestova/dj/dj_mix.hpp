// The arithmetic between the mixer's settings and what is heard and seen: one gain per deck from
// the crossfader, the channel volume, the master and the track's loudness; the engine volume that
// stands for a gain (its cube root); and the smoothed deck positions that the moving views read
// between two engine reports.
//
// Pure values except DjPlayheads, which belongs to the UI thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/dj/dj_model.hpp"

namespace kestova::dj {

// (deck A factor, deck B factor) for a crossfader position (clamped to 0..1): an equal-power curve
// with a dip of 15 % in the middle.
std::pair<double, double> djCrossfadeGains(double position);
// The two deck gains, deck A first: crossfader factor × channel volume × master × loudness gain.
std::array<double, 2> djDeckGains(const DjState& state);
// The engine volume for a gain (clamped to 0..1): its cube root, 1 for 1.
double djVolumeForGain(double gain);
using DjVolumeCurve = std::function<double(double)>;

// The audible deck: B (1) when the crossfader is at 0.5 or more (or not a number), else A (0).
int djAudibleDeck(double crossfader);

// Smoothed positions of the two decks. A playing deck runs on from its last anchor at its speed
// for at most one second; a snapshot re-anchors it unless it only refreshes what is known.
class DjPlayheads {
public:
    // `stopwatch` gives milliseconds of a monotonic clock; by default a steady clock from now.
    explicit DjPlayheads(std::function<std::int64_t()> stopwatch = {});
    // Takes in the decks' snapshots; `animate` says whether frames may run.
    void update(const std::vector<DjDeck>& decks, bool animate);
    double seconds(int deck) const;
    // Whether frames should run (animations allowed and a deck playing).
    bool ticking() const noexcept { return ticking_; }

private:
    struct Head {
        double anchor = 0;
        std::int64_t stamp = 0;
        double rate = 1;
        bool playing = false;
        double duration = 0;
        std::optional<std::chrono::microseconds> lastPosition;
    };
    std::function<std::int64_t()> stopwatch_;
    std::array<Head, 2> heads_{};
    bool ticking_ = false;
};

}  // namespace kestova::dj
