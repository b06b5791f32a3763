// The home pages' seeded generator and shuffle: the same seed gives the same sequence on every
// run and every standard library (std:: distributions and std::shuffle differ between them).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kestova::home {

// splitmix64; below(n) by rejection, so every index is equally likely.
class SeededRandom {
public:
    explicit SeededRandom(int64_t seed) : state_(static_cast<uint64_t>(seed)) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An integer in [0, n), n > 0.
    int below(int n) {
        const uint64_t bound = static_cast<uint64_t>(n);
        const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        uint64_t x = next();
        while (x >= limit) x = next();
        return static_cast<int>(x % bound);
    }

private:
    uint64_t state_;
};

template <class T, class R>
void seeded_fisher_yates(std::vector<T>& items, R& random) {
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
        const int j = random.below(i + 1);
        std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
    }
}

}  // namespace kestova::home
