// The random generator of shuffles and weighted picks: xoshiro256** seeded through splitmix64,
// with its own uniform doubles, bounded integers and Fisher–Yates shuffle, so that one seed gives
// the same sequence, and therefore the same queue or mix, with every standard library.
//
// RandomBits is the interface the pickers draw from; tests may hand in their own source of bits.
// SeededRandom also meets the standard's uniform random bit generator requirements.
//
// Not thread-safe: one generator per caller and thread. Header-only, no Qt.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace kestova::playback {

class RandomBits {
public:
    virtual ~RandomBits() = default;
    // 64 uniform random bits.
    virtual uint64_t next() = 0;

    // A uniform double in [0, 1) from the top 53 bits of one draw.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // A uniform integer in [0, bound), bound > 0 (rejection of the biased remainder; on average
    // barely more than one draw).
    uint64_t below(uint64_t bound) {
        const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % bound;
        uint64_t x = next();
        while (x >= limit) x = next();
        return x % bound;
    }
};

class SeededRandom final : public RandomBits {
public:
    using result_type = uint64_t;

    explicit SeededRandom(uint64_t seed = 0) { reseed(seed); }
    // A generator with a different sequence in each run.
    static SeededRandom fromDevice() {
        std::random_device device;
        return SeededRandom((static_cast<uint64_t>(device()) << 32) ^ device());
    }

    void reseed(uint64_t seed) {
        for (uint64_t& word : s_) word = splitmix64(seed);
    }

    uint64_t next() override {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<uint64_t>::max(); }
    result_type operator()() { return next(); }

    // One step of splitmix64: advances `state` and answers its mixed value.
    static uint64_t splitmix64(uint64_t& state) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

// Shuffles `items` uniformly in place (Fisher–Yates from the back, one bounded draw per step).
template <class T>
void fisher_yates(std::vector<T>& items, RandomBits& random) {
    for (std::size_t i = items.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(random.below(i));
        std::swap(items[i - 1], items[j]);
    }
}

}  // namespace kestova::playback
