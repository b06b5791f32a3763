// The Celebi quantiser: Wu's boxes over a 32-level-per-channel histogram, then weighted k-means in
// L*a*b* from the box colours. Sums are kept in doubles as the reference does (they stay exact
// integers far below 2^53 for any cover), so the cuts and averages agree with it.
#include "color_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kestova::covers::material {

namespace {

constexpr int kIndexBits = 5;
// Each axis has 32 levels, stored at 1 to 32, plus a plane 0 that stays zero. Differences of
// cumulative sums can then read the lower bound of a box without a special case at the edge.
constexpr int kSideLength = 33;
constexpr int kTotalSize = kSideLength * kSideLength * kSideLength;

// Row-major position r * 1089 + g * 33 + b, written with shifts: 1024 + 64 + 1 = 1089 = 33 * 33,
// and 32 + 1 = 33. The highest cell (32, 32, 32) lands on 35936, the last of the 35937 cells.
constexpr int index_of(int r, int g, int b) {
    return (r << (kIndexBits * 2)) + (r << (kIndexBits + 1)) + r + (g << kIndexBits) + g + b;
}

// A range of cells, lower bounds exclusive and upper ones inclusive: r0 = 0, r1 = 32 covers levels
// 1 to 32. Two boxes can thus share a bound without sharing a cell. vol counts cells, not pixels,
// and is set by cut().
struct Box {
    int r0 = 0, r1 = 0, g0 = 0, g1 = 0, b0 = 0, b1 = 0, vol = 0;
};

enum class Direction { red, green, blue };

// The best cut along one axis. cut is -1 exactly when value is 0, which cut() relies on to tell
// that nothing can be split.
struct Maximum {
    int cut;
    double value;
};

// Splits the colour cube into boxes and averages each. histogram() fills the cells and moments_()
// turns them in place into cumulative sums, after which the sum over a box takes eight reads. The
// steps of run() must keep this order; each run resets cells_ and cubes_.
class Wu {
public:
    std::vector<Argb> run(std::span<const Argb> pixels, int maxColors) {
        histogram(pixels);
        moments_();
        const int count = boxes(maxColors);
        return result(count);
    }

private:
    // The five sums of a cell lie side by side (one cache line per cell, not five).
    static constexpr int kSums = 5;
    struct Moment {
        double* base;
        double& operator[](int index) const { return base[index * kSums]; }
    };

    void histogram(std::span<const Argb> pixels) {
        cells_.assign(size_t(kTotalSize) * kSums, 0);  // reused: no page faults per cover
        // The views are set after assign(), since that call may move the storage they point into.
        weights_ = {cells_.data()};
        momentsR_ = {cells_.data() + 1};
        momentsG_ = {cells_.data() + 2};
        momentsB_ = {cells_.data() + 3};
        moments_2 = {cells_.data() + 4};
        for (const Argb pixel : pixels) {
            if ((pixel >> 24) < 255) continue;
            const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            constexpr int shift = 8 - kIndexBits;
            // The top five bits choose the cell, moved up by one to keep plane 0 empty: 255 gives
            // 31 + 1 = 32. The sums below take the full 8-bit values, so a box's average is finer
            // than its cells.
            const int index = index_of((red >> shift) + 1, (green >> shift) + 1, (blue >> shift) + 1);
            weights_[index] += 1;
            momentsR_[index] += red;
            momentsG_[index] += green;
            momentsB_[index] += blue;
            moments_2[index] += red * red + green * green + blue * blue;
        }
    }

    // After this pass cell (r, g, b) holds the sum over all cells from (1, 1, 1) up to it. line
    // runs along b, area[b] gathers the lines of the rows up to g, and the finished plane r - 1
    // supplies the rest.
    void moments_() {
        for (int r = 1; r < kSideLength; r++) {
            std::array<double, kSideLength> area{}, areaR{}, areaG{}, areaB{}, area2{};
            for (int g = 1; g < kSideLength; g++) {
                double line = 0, lineR = 0, lineG = 0, lineB = 0, line2 = 0;
                for (int b = 1; b < kSideLength; b++) {
                    const int index = index_of(r, g, b);
                    // The cell's own count has to be read here, before the cumulative value
                    // overwrites it further down.
                    line += weights_[index];
                    lineR += momentsR_[index];
                    lineG += momentsG_[index];
                    lineB += momentsB_[index];
                    line2 += moments_2[index];
                    area[b] += line;
                    areaR[b] += lineR;
                    areaG[b] += lineG;
                    areaB[b] += lineB;
                    area2[b] += line2;
                    const int previous = index_of(r - 1, g, b);
                    weights_[index] = weights_[previous] + area[b];
                    momentsR_[index] = momentsR_[previous] + areaR[b];
                    momentsG_[index] = momentsG_[previous] + areaG[b];
                    momentsB_[index] = momentsB_[previous] + areaB[b];
                    moments_2[index] = moments_2[previous] + area2[b];
                }
            }
        }
    }

    // Cuts the box with the largest variance until there are maxColors boxes or none is worth
    // cutting, and returns how many are in use. Needs maxColors >= 1, which quantize_wu() checks.
    int boxes(int maxColors) {
        cubes_.assign(maxColors, Box{});
        std::vector<double> variances(maxColors, 0.0);
        cubes_[0].r1 = cubes_[0].g1 = cubes_[0].b1 = kSideLength - 1;
        int generated = maxColors;
        int next = 0;
        for (int i = 1; i < maxColors; i++) {
            if (cut(cubes_[next], cubes_[i])) {
                // A box of a single cell cannot be cut, so its variance counts as zero and it is
                // not picked again. Both boxes from a cut hold pixels, so variance() does not
                // divide by zero.
                variances[next] = cubes_[next].vol > 1 ? variance(cubes_[next]) : 0.0;
                variances[i] = cubes_[i].vol > 1 ? variance(cubes_[i]) : 0.0;
            } else {
                // A box that cannot be cut drops out of the contest, and slot i is tried again
                // with the next candidate. The loop still ends, because each failure zeroes one
                // more variance until the largest is 0.
                variances[next] = 0.0;
                i--;
            }
            next = 0;
            double temp = variances[0];
            for (int j = 1; j <= i; j++) {
                if (variances[j] > temp) {
                    temp = variances[j];
                    next = j;
                }
            }
            // An image of one colour stops here at once: the first cut fails, i falls back to 0
            // and generated becomes 1.
            if (temp <= 0.0) {
                generated = i + 1;
                break;
            }
        }
        return generated;
    }

    std::vector<Argb> result(int count) const {
        std::vector<Argb> colors;
        for (int i = 0; i < count; ++i) {
            const Box& cube = cubes_[i];
            const double weight = volume(cube, weights_);
            // Only the uncut first box can be empty, when no pixel was opaque.
            if (weight > 0) {
                const int r = static_cast<int>(js_round(volume(cube, momentsR_) / weight));
                const int g = static_cast<int>(js_round(volume(cube, momentsG_) / weight));
                const int b = static_cast<int>(js_round(volume(cube, momentsB_) / weight));
                colors.push_back(argb_from_rgb(r, g, b));
            }
        }
        return colors;
    }

    // The sum of squared distances of the box's pixels from their mean, not divided by the count,
    // so populous boxes weigh more. Two pixels that differ only in red, 10 and 20, contribute 500
    // - 30 * 30 / 2 = 50 there, which is 25 + 25.
    double variance(const Box& c) const {
        const double dr = volume(c, momentsR_), dg = volume(c, momentsG_), db = volume(c, momentsB_);
        const Moment& m = moments_2;
        const double xx = m[index_of(c.r1, c.g1, c.b1)] - m[index_of(c.r1, c.g1, c.b0)] -
                          m[index_of(c.r1, c.g0, c.b1)] + m[index_of(c.r1, c.g0, c.b0)] -
                          m[index_of(c.r0, c.g1, c.b1)] + m[index_of(c.r0, c.g1, c.b0)] +
                          m[index_of(c.r0, c.g0, c.b1)] - m[index_of(c.r0, c.g0, c.b0)];
        const double hypotenuse = dr * dr + dg * dg + db * db;
        return xx - hypotenuse / volume(c, weights_);
    }

    // Tries all three axes. The sum of squares of the whole box is the same for every cut, so the
    // cut with the largest total of squared sums over weight leaves the least variance in the two
    // parts.
    bool cut(Box& one, Box& two) const {
        const double wholeR = volume(one, momentsR_), wholeG = volume(one, momentsG_),
                     wholeB = volume(one, momentsB_), wholeW = volume(one, weights_);
        const Maximum maxR = maximize(one, Direction::red, one.r0 + 1, one.r1, wholeR, wholeG, wholeB, wholeW);
        const Maximum maxG = maximize(one, Direction::green, one.g0 + 1, one.g1, wholeR, wholeG, wholeB, wholeW);
        const Maximum maxB = maximize(one, Direction::blue, one.b0 + 1, one.b1, wholeR, wholeG, wholeB, wholeW);
        Direction direction;
        if (maxR.value >= maxG.value && maxR.value >= maxB.value) {
            // Red wins ties, so a red maximum without a cut means the value is 0 on all three
            // axes. The other two branches are reached only with a value above red's, hence above
            // 0, and so have a cut.
            if (maxR.cut < 0) return false;
            direction = Direction::red;
        } else if (maxG.value >= maxR.value && maxG.value >= maxB.value) {
            direction = Direction::green;
        } else {
            direction = Direction::blue;
        }
        // two takes the upper corner before one is shrunk; in the switch, two's lower bound is
        // then read from one's new upper bound. Cutting 0 to 32 at 10 leaves cells 1 to 10 and 11
        // to 32.
        two.r1 = one.r1;
        two.g1 = one.g1;
        two.b1 = one.b1;
        switch (direction) {
        case Direction::red:
            one.r1 = maxR.cut;
            two.r0 = one.r1;
            two.g0 = one.g0;
            two.b0 = one.b0;
            break;
        case Direction::green:
            one.g1 = maxG.cut;
            two.r0 = one.r0;
            two.g0 = one.g1;
            two.b0 = one.b0;
            break;
        case Direction::blue:
            one.b1 = maxB.cut;
            two.r0 = one.r0;
            two.g0 = one.g0;
            two.b0 = one.b1;
            break;
        }
        one.vol = (one.r1 - one.r0) * (one.g1 - one.g0) * (one.b1 - one.b0);
        two.vol = (two.r1 - two.r0) * (two.g1 - two.g0) * (two.b1 - two.b0);
        return true;
    }

    // Tries each plane i from first up to but not including last, so that both parts keep at least
    // one layer of cells. bottom() does not depend on i and is computed once; adding top() at i
    // gives the sums of the lower part.
    Maximum maximize(const Box& cube, Direction direction, int first, int last, double wholeR,
                     double wholeG, double wholeB, double wholeW) const {
        const double bottomR = bottom(cube, direction, momentsR_);
        const double bottomG = bottom(cube, direction, momentsG_);
        const double bottomB = bottom(cube, direction, momentsB_);
        const double bottomW = bottom(cube, direction, weights_);
        double max = 0.0;
        int cut = -1;
        for (int i = first; i < last; i++) {
            double halfR = bottomR + top(cube, direction, i, momentsR_);
            double halfG = bottomG + top(cube, direction, i, momentsG_);
            double halfB = bottomB + top(cube, direction, i, momentsB_);
            double halfW = bottomW + top(cube, direction, i, weights_);
            // A part without pixels would divide by zero and split nothing, so such planes are
            // passed over.
            if (halfW == 0) continue;
            double temp = (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
            halfR = wholeR - halfR;
            halfG = wholeG - halfG;
            halfB = wholeB - halfB;
            halfW = wholeW - halfW;
            if (halfW == 0) continue;
            temp += (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
            if (temp > max) {
                max = temp;
                cut = i;
            }
        }
        return {cut, max};
    }

    // Inclusion and exclusion over the eight corners: those with an odd number of lower bounds are
    // subtracted. It holds only once moments_() has run.
    static double volume(const Box& c, const Moment& m) {
        return m[index_of(c.r1, c.g1, c.b1)] - m[index_of(c.r1, c.g1, c.b0)] -
               m[index_of(c.r1, c.g0, c.b1)] + m[index_of(c.r1, c.g0, c.b0)] -
               m[index_of(c.r0, c.g1, c.b1)] + m[index_of(c.r0, c.g1, c.b0)] +
               m[index_of(c.r0, c.g0, c.b1)] - m[index_of(c.r0, c.g0, c.b0)];
    }

    // The four terms of volume() that use the lower bound of the given axis. bottom() plus top()
    // at the upper bound equals volume(), and top() at a plane p in between gives the part up to
    // p.
    static double bottom(const Box& c, Direction direction, const Moment& m) {
        switch (direction) {
        case Direction::red:
            return -m[index_of(c.r0, c.g1, c.b1)] + m[index_of(c.r0, c.g1, c.b0)] +
                   m[index_of(c.r0, c.g0, c.b1)] - m[index_of(c.r0, c.g0, c.b0)];
        case Direction::green:
            return -m[index_of(c.r1, c.g0, c.b1)] + m[index_of(c.r1, c.g0, c.b0)] +
                   m[index_of(c.r0, c.g0, c.b1)] - m[index_of(c.r0, c.g0, c.b0)];
        case Direction::blue:
            break;
        }
        return -m[index_of(c.r1, c.g1, c.b0)] + m[index_of(c.r1, c.g0, c.b0)] +
               m[index_of(c.r0, c.g1, c.b0)] - m[index_of(c.r0, c.g0, c.b0)];
    }

    static double top(const Box& c, Direction direction, int p, const Moment& m) {
        switch (direction) {
        case Direction::red:
            return m[index_of(p, c.g1, c.b1)] - m[index_of(p, c.g1, c.b0)] -
                   m[index_of(p, c.g0, c.b1)] + m[index_of(p, c.g0, c.b0)];
        case Direction::green:
            return m[index_of(c.r1, p, c.b1)] - m[index_of(c.r1, p, c.b0)] -
                   m[index_of(c.r0, p, c.b1)] + m[index_of(c.r0, p, c.b0)];
        case Direction::blue:
            break;
        }
        return m[index_of(c.r1, c.g1, p)] - m[index_of(c.r1, c.g0, p)] -
               m[index_of(c.r0, c.g1, p)] + m[index_of(c.r0, c.g0, p)];
    }

    std::vector<double> cells_;
    Moment weights_{}, momentsR_{}, momentsG_{}, momentsB_{}, moments_2{};
    std::vector<Box> cubes_;
};

// java.util.Random's generator with a fixed seed: the same initial assignment on every run (the
// fixture script gives the reference implementation this sequence too, so that the two agree).
// The state is unsigned: the generator's product wraps modulo 2^64 by design (only its low 48
// bits are kept).
class SeededRandom {
public:
    explicit SeededRandom(int64_t seed) : seed_((static_cast<uint64_t>(seed) ^ kMultiplier) & kMask) {}
    // Joins 26 high and 27 low bits into a 53-bit integer and scales it into [0, 1). Drawing the
    // high part in its own statement fixes the order of the two draws.
    double nextDouble() {
        const int64_t hi = static_cast<int64_t>(next(26)) << 27;
        return static_cast<double>(hi + next(27)) * 0x1.0p-53;
    }

private:
    static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
    static constexpr uint64_t kMask = (1ULL << 48) - 1;
    int next(int bits) {
        seed_ = (seed_ * kMultiplier + 0xBULL) & kMask;
        return static_cast<int>(seed_ >> (48 - bits));
    }
    uint64_t seed_;
};

struct Nearest {
    double distance;
    int index;
};

// Clusters in order of one coordinate, for exact nearest-cluster searches that stop once that
// coordinate alone is farther than the best distance found.
class ClusterIndex {
public:
    // find() uses the keys copied here, so build() has to run again whenever the clusters move.
    void build(const std::vector<Lab>& clusters, int count) {
        // the axis along which the clusters spread most prunes best
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (int i = 0; i < count; i++) {
            const double v[3] = {clusters[i].l, clusters[i].a, clusters[i].b};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        }
        axis_ = 0;
        for (int k = 1; k < 3; k++) {
            if (hi[k] - lo[k] > hi[axis_] - lo[axis_]) axis_ = k;
        }
        order_.resize(count);
        keys_.resize(count);
        for (int i = 0; i < count; i++) order_[i] = i;
        std::sort(order_.begin(), order_.end(), [&](int a, int b) {
            return key(clusters[a]) < key(clusters[b]) || (key(clusters[a]) == key(clusters[b]) && a < b);
        });
        for (int i = 0; i < count; i++) keys_[i] = key(clusters[order_[i]]);
    }

    // The nearest cluster j with between[j] < limit and a distance below `bound`, the lowest index
    // among equally near ones; index -1 when there is none. The same answer as a scan by index.
    Nearest find(const Lab& p, const std::vector<Lab>& clusters, const double* between, double limit,
                 double bound) const {
        Nearest best{bound, -1};
        const auto consider = [&](int j) {
            if (between[j] >= limit) return;
            const double d = distance(p, clusters[j]);
            // The first hit has to be strictly nearer than the bound, so the point's own cluster,
            // whose distance is the bound, does not win. After that a tie goes to the lower index,
            // whatever the order of visits.
            if (d < best.distance || (d == best.distance && best.index != -1 && j < best.index)) {
                best = {d, j};
            }
        };
        const double x = key(p);
        const int n = static_cast<int>(order_.size());
        // branch-free lower bound: the first key not below x
        const double* base = keys_.data();
        int len = n;
        while (len > 1) {
            const int half = len / 2;
            base = base[half - 1] < x ? base + half : base;
            len -= half;
        }
        // The search ends on one remaining key, and if that is still below x the position moves
        // one on. With keys 10, 20, 30, x = 25 gives right = 2 and left = 1; x = 35 gives right =
        // 3, past the end.
        int right = static_cast<int>(base - keys_.data()) + (n > 0 && *base < x ? 1 : 0);
        int left = right - 1;
        while (left >= 0 || right < n) {
            const double dl = left >= 0 ? x - keys_[left] : 1e300;
            const double dr = right < n ? keys_[right] - x : 1e300;
            const bool goLeft = dl <= dr;
            const double gap = goLeft ? dl : dr;
            // Only a strictly larger gap ends the walk, because a cluster at exactly the best
            // distance may still win by its lower index. With a best of 9, a gap of 3 is visited
            // and 3.1 is not.
            if (gap * gap > best.distance) break;  // every cluster left is farther still
            if (goLeft) {
                consider(order_[left--]);
            } else {
                consider(order_[right++]);
            }
        }
        return best;
    }

private:
    double key(const Lab& c) const { return axis_ == 0 ? c.l : axis_ == 1 ? c.a : c.b; }
    static double distance(const Lab& a, const Lab& b) {
        const double dL = a.l - b.l, dA = a.a - b.a, dB = a.b - b.b;
        return dL * dL + dA * dA + dB * dB;
    }
    int axis_ = 0;
    std::vector<int> order_;
    std::vector<double> keys_;
};

double distance(const Lab& a, const Lab& b) {
    const double dL = a.l - b.l, dA = a.a - b.a, dB = a.b - b.b;
    return dL * dL + dA * dA + dB * dB;
}

} // namespace

std::vector<Argb> quantize_wu(std::span<const Argb> pixels, int maxColors) {
    if (maxColors < 1) return {};
    // The histogram (1.4 MB) is kept per thread between covers.
    thread_local Wu wu;
    return wu.run(pixels, maxColors);
}

std::vector<ColorCount> quantize_wsmeans(std::span<const Argb> inputPixels,
                                         std::span<const Argb> startingClusters, int maxColors) {
    constexpr int kMaxIterations = 10;
    constexpr double kMinMovementDistance = 3.0;

    // Distinct pixels in order of first appearance (that order meets the generator's sequence),
    // counted through an open-addressing table.
    int bits = 4;
    while ((size_t(1) << bits) < inputPixels.size() * 2) ++bits;
    // A power of two, at least 16 and at least twice the number of pixels: 1000 pixels get 2048
    // slots. At most half are filled, so probing reaches a free slot.
    const size_t capacity = size_t(1) << bits;
    std::vector<int> slots(capacity, -1);
    std::vector<Argb> distinct;
    std::vector<Lab> points;
    std::vector<uint32_t> counts;
    for (const Argb pixel : inputPixels) {
        size_t slot = (uint64_t(pixel) * 0x9E3779B97F4A7C15ull) >> (64 - bits);
        while (slots[slot] >= 0 && distinct[slots[slot]] != pixel) slot = (slot + 1) & (capacity - 1);
        if (slots[slot] >= 0) {
            ++counts[slots[slot]];
            continue;
        }
        slots[slot] = static_cast<int>(distinct.size());
        distinct.push_back(pixel);
        points.push_back(lab_from_argb(pixel));
        counts.push_back(1);
    }
    const int pointCount = static_cast<int>(points.size());
    int clusterCount = std::min(maxColors, pointCount);
    if (!startingClusters.empty()) {
        clusterCount = std::min(clusterCount, static_cast<int>(startingClusters.size()));
    }
    if (clusterCount <= 0) return {};

    SeededRandom random(0x42688);
    std::vector<Lab> clusters;
    // There may be more starting clusters than clusterCount, for instance 128 starts for 50
    // distinct pixels; the loops below use only the first clusterCount.
    for (const Argb argb : startingClusters) clusters.push_back(lab_from_argb(argb));
    if (startingClusters.empty()) {
        for (int i = 0; i < clusterCount; i++) {
            const double l = random.nextDouble() * 100.0;
            const double a = random.nextDouble() * 201.0 - 100.0;
            const double b = random.nextDouble() * 201.0 - 100.0;
            clusters.push_back({l, a, b});
        }
    }
    std::vector<int> clusterIndices(pointCount);
    for (int& index : clusterIndices) {
        // The first assignment is random, not nearest. nextDouble() stays below 1, so the index
        // stays below clusterCount: 0.73 * 8 = 5.84 gives 5.
        index = static_cast<int>(std::floor(random.nextDouble() * clusterCount));
    }

    // between[i][j]: distance of clusters i and j; a point whose cluster p is at d from it cannot
    // be nearer to a cluster j with between[p][j] >= 4 d (squared distances), so j is skipped.
    std::vector<double> between(static_cast<size_t>(clusterCount) * clusterCount, -1.0);
    ClusterIndex index;
    std::vector<double> nearestOther(clusterCount);
    constexpr int kShortList = 24;
    std::vector<double> previous(pointCount), reach(clusterCount);
    std::vector<int> reachable, reachableStart(clusterCount), reachableEnd(clusterCount);
    reachable.reserve(static_cast<size_t>(clusterCount) * (kShortList + 1));
    std::vector<uint32_t> pixelCountSums(clusterCount, 0);
    std::vector<double> sumL(clusterCount), sumA(clusterCount), sumB(clusterCount);
    for (int iteration = 0; iteration < kMaxIterations; iteration++) {
        for (int i = 0; i < clusterCount; i++) {
            for (int j = i + 1; j < clusterCount; j++) {
                const double d = distance(clusters[i], clusters[j]);
                between[static_cast<size_t>(j) * clusterCount + i] = d;
                between[static_cast<size_t>(i) * clusterCount + j] = d;
            }
        }
        index.build(clusters, clusterCount);
        for (int i = 0; i < clusterCount; i++) {
            double m = std::numeric_limits<double>::infinity();
            for (int j = 0; j < clusterCount; j++) {
                if (j != i) m = std::min(m, between[static_cast<size_t>(i) * clusterCount + j]);
            }
            nearestOther[i] = m;
        }
        // Per cluster, the clusters any of its points could look at (in index order); when that
        // list is short its scan is cheaper than the search by coordinate.
        std::fill(reach.begin(), reach.end(), 0.0);
        for (int i = 0; i < pointCount; i++) {
            previous[i] = distance(points[i], clusters[clusterIndices[i]]);
            reach[clusterIndices[i]] = std::max(reach[clusterIndices[i]], 4 * previous[i]);
        }
        reachable.clear();
        for (int c = 0; c < clusterCount; c++) {
            reachableStart[c] = static_cast<int>(reachable.size());
            const double* row = &between[static_cast<size_t>(c) * clusterCount];
            int count = 0;
            for (int j = 0; j < clusterCount && count <= kShortList; j++) {
                if (row[j] < reach[c]) {
                    reachable.push_back(j);
                    ++count;
                }
            }
            if (count > kShortList) {
                reachable.resize(reachableStart[c]);
                // More than 24 entries: the partial list is taken back and -1 sends this cluster's
                // points to index.find().
                reachableStart[c] = -1;
            }
            reachableEnd[c] = static_cast<int>(reachable.size());
        }
        int pointsMoved = 0;
        for (int i = 0; i < pointCount; i++) {
            const Lab point = points[i];
            const int previousIndex = clusterIndices[i];
            const double previousDistance = previous[i];
            // With squared distances the factor 2 of the triangle inequality becomes 4. A point 3
            // away from its cluster has the limit 36, so a centre 6 or more from that cluster is
            // at least 3 from the point.
            const double limit = 4 * previousDistance;
            // Every other cluster skipped (the point lies well inside its own): it stays.
            if (nearestOther[previousIndex] >= limit) continue;
            const double* row = &between[static_cast<size_t>(previousIndex) * clusterCount];
            double minimumDistance = previousDistance;
            int newIndex = -1;
            if (reachableStart[previousIndex] >= 0) {
                for (int k = reachableStart[previousIndex]; k < reachableEnd[previousIndex]; k++) {
                    const int j = reachable[k];
                    if (row[j] >= limit) continue;
                    const double d = distance(point, clusters[j]);
                    if (d < minimumDistance) {
                        minimumDistance = d;
                        newIndex = j;
                    }
                }
            } else {
                const Nearest found = index.find(point, clusters, row, limit, previousDistance);
                if (found.index != -1) {
                    minimumDistance = found.distance;
                    newIndex = found.index;
                }
            }
            if (newIndex != -1) {
                // The roots give real distances: going from 10 to 6.5 moves the point, from 10 to
                // 8 does not.
                const double change = std::abs(std::sqrt(minimumDistance) - std::sqrt(previousDistance));
                if (change > kMinMovementDistance) {
                    pointsMoved++;
                    clusterIndices[i] = newIndex;
                }
            }
        }
        // The first pass must go on even when nothing moved, since the sums are still zero and
        // would yield no colours. Later, clusters and sums already match the unchanged assignment.
        if (pointsMoved == 0 && iteration != 0) break;

        std::fill(sumL.begin(), sumL.end(), 0.0);
        std::fill(sumA.begin(), sumA.end(), 0.0);
        std::fill(sumB.begin(), sumB.end(), 0.0);
        std::fill(pixelCountSums.begin(), pixelCountSums.end(), 0);
        for (int i = 0; i < pointCount; i++) {
            const int c = clusterIndices[i];
            const double count = counts[i];
            pixelCountSums[c] += counts[i];
            sumL[c] += points[i].l * count;
            sumA[c] += points[i].a * count;
            sumB[c] += points[i].b * count;
        }
        for (int i = 0; i < clusterCount; i++) {
            const double count = pixelCountSums[i];
            // An empty cluster is parked at Lab 0, 0, 0, which avoids a division by zero; it still
            // takes part in the next pass and may win points there.
            clusters[i] = count == 0 ? Lab{0.0, 0.0, 0.0}
                                     : Lab{sumL[i] / count, sumA[i] / count, sumB[i] / count};
        }
    }

    std::vector<ColorCount> out;
    for (int i = 0; i < clusterCount; i++) {
        if (pixelCountSums[i] == 0) continue;
        const Argb argb = argb_from_lab(clusters[i]);
        if (std::any_of(out.begin(), out.end(), [argb](const ColorCount& c) { return c.argb == argb; })) {
            continue;
        }
        out.push_back({argb, pixelCountSums[i]});
    }
    return out;
}

// Without an opaque pixel quantize_wu() returns nothing, and quantize_wsmeans() then starts from
// random clusters; with maxColors below 1 both return nothing.
std::vector<ColorCount> quantize_celebi(std::span<const Argb> pixels, int maxColors) {
    const std::vector<Argb> wu = quantize_wu(pixels, maxColors);
    return quantize_wsmeans(pixels, wu, maxColors);
}

} // namespace kestova::covers::material
