/*
 * Computes how loud each of the two decks plays and where its playhead stands between two reports
 * of the player. The gain functions hold no state. DjPlayheads keeps one anchor per deck: update()
 * sets it from a snapshot and seconds() extrapolates from it by the stopwatch, so the playhead
 * moves on without a new report.
 */
#include "kestova/dj/dj_mix.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestova::dj {

std::pair<double, double> djCrossfadeGains(double position) {
    const double x = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    // The cosine and sine curves alone keep the summed power constant; k lowers the middle by up
    // to 15 percent. At 0.5 both gains are 0.707 * 0.85, about 0.60, and at either end k is 1.
    const double k = 1 - 0.15 * std::sin(std::numbers::pi * x);
    return {std::cos(std::numbers::pi * x / 2) * k, std::sin(std::numbers::pi * x / 2) * k};
}

std::array<double, 2> djDeckGains(const DjState& state) {
    const auto [a, b] = djCrossfadeGains(state.crossfader);
    std::array<double, 2> gains{a, b};
    for (std::size_t i = 0; i < 2; ++i) {
        const DjDeck& deck = (*state.decks)[i];
        // A track without an analysis plays at factor 1.
        double loudness = 1.0;
        if (deck.item)
            if (auto it = state.analyses->find(deck.item->id); it != state.analyses->end())
                loudness = it->second.loudnessGain();
        gains[i] = gains[i] * deck.volume * state.master * loudness;
    }
    return gains;
}

double djVolumeForGain(double gain) {
    const double g = std::isnan(gain) ? 0.0 : std::clamp(gain, 0.0, 1.0);
    if (g == 1.0) return 1.0;
    // The cube root makes the volume cubed equal the gain: 0.125 gives 0.5.
    return std::pow(g, 1.0 / 3.0);
}

int djAudibleDeck(double crossfader) { return std::isnan(crossfader) || crossfader >= 0.5 ? 1 : 0; }

DjPlayheads::DjPlayheads(std::function<std::int64_t()> stopwatch) : stopwatch_(std::move(stopwatch)) {
    if (!stopwatch_) {
        const auto start = std::chrono::steady_clock::now();
        stopwatch_ = [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        };
    }
}

double DjPlayheads::seconds(int deck) const {
    const Head& h = heads_[static_cast<std::size_t>(deck & 1)];
    // A player reports a little below 0 while a new file starts (its decoder's delay): the
    // playhead stands at 0 then, as the deck's own time does.
    if (!h.playing) return std::max(0.0, h.anchor);
    // Without a new anchor the playhead runs on for at most one second, then stands. Anchor 10 s,
    // rate 1.05 and 400 ms give 10.42.
    const double dt = std::min(static_cast<double>(stopwatch_() - h.stamp) / 1000.0, 1.0);
    const double p = std::max(0.0, h.anchor + dt * h.rate);
    return h.duration > 0 ? std::min(p, h.duration) : p;
}

void DjPlayheads::update(const std::vector<DjDeck>& decks, bool animate) {
    bool anyPlaying = false;
    for (std::size_t i = 0; i < 2 && i < decks.size(); ++i) {
        const engine::PlaybackSnapshot& s = decks[i].snapshot;
        Head& h = heads_[i];
        const bool playing = s.status == engine::PlaybackStatus::playing;
        const bool moved = !h.lastPosition || *h.lastPosition != s.position;
        const double duration = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(s.duration).count()) / 1000.0;
        if (!moved && playing == h.playing && s.speed == h.rate && decks[i].item) {
            h.lastPosition = s.position;
            h.duration = duration;
        } else {
            const double predicted = seconds(static_cast<int>(i));
            const double reported =
                static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(s.position).count()) / 1000.0;
            // When just the speed changes, the reported position is already old: with 10.0
            // reported and 10.2 predicted, anchoring at 10.2 avoids a jump back.
            const bool keep = playing && !moved && h.playing && std::abs(predicted - reported) < 0.25;
            h.anchor = keep ? predicted : reported;
            h.stamp = stopwatch_();
            h.lastPosition = s.position;
            h.playing = playing;
            h.rate = s.speed;
            h.duration = duration;
        }
        anyPlaying = anyPlaying || h.playing;
    }
    ticking_ = animate && anyPlaying;
}

}  // namespace kestova::dj
