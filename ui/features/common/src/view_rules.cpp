/*
 * Holds the calculations and text rules behind the views: sorting error messages, splitting paths,
 * and working out sizes, outlines and timings. The functions keep no changing state and need no
 * order of calls, so a result follows from the arguments alone.
 */
#include "kestova/views/view_rules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestova::views {

QString playback_problem_name(PlaybackProblem problem) {
    switch (problem) {
    case PlaybackProblem::missing: return QStringLiteral("missing");
    case PlaybackProblem::access: return QStringLiteral("access");
    case PlaybackProblem::format: return QStringLiteral("format");
    case PlaybackProblem::damaged: return QStringLiteral("damaged");
    case PlaybackProblem::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// The groups are tried in order and the first hit wins, so "codec not found" counts as missing and
// not as format. The words must stay lower case, since they are looked up in the lowered message.
PlaybackProblem classify_playback(const QString& message) {
    struct Group {
        PlaybackProblem problem;
        std::vector<const char*> words;
    };
    static const std::vector<Group> groups = {
        {PlaybackProblem::missing, {"no such file", "not found", "filenotfound", "source error: file"}},
        {PlaybackProblem::access, {"denied", "permission", "eacces"}},
        {PlaybackProblem::format,
         {"codec", "decoder", "unsupported", "not supported", "unrecognized", "failed to recognize"}},
        {PlaybackProblem::damaged, {"demux", "invalid data", "corrupt", "truncated", "malformed", "parser"}},
    };
    const QString lower = message.toLower();
    for (const Group& g : groups)
        for (const char* word : g.words)
            if (lower.contains(QLatin1String(word))) return g.problem;
    return PlaybackProblem::other;
}

bool is_damaged_library(const QString& errorText) {
    const QString lower = errorText.toLower();
    for (const char* word : {"malformed", "corrupt", "not a database", "disk image"})
        if (lower.contains(QLatin1String(word))) return true;
    return false;
}

SkeletonGrid skeleton_grid(double width, double tileWidth, double inset) {
    const double usable = std::max(0.0, width - 2 * inset);
    const double per = tileWidth + kSkeletonGridGap;
    // n tiles have only n - 1 gaps between them; adding one gap to the usable width lets a plain
    // division by tile plus gap count them.
    const int fit = per > 0 ? static_cast<int>(std::floor((usable + kSkeletonGridGap) / per)) : 2;
    SkeletonGrid g;
    g.columns = std::clamp(fit, 2, 8);
    // tileWidth only guides the column count. The tiles are then resized so that they and their
    // gaps fill the usable width.
    g.tileWidth = std::max(0.0, (usable - (g.columns - 1) * kSkeletonGridGap) / g.columns);
    return g;
}

// Either kind of slash separates, and the last one stays with the folder: "a/b/c.mp4" gives "a/b/"
// and "c.mp4". A path ending in a slash has an empty name.
PathParts split_path(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0) return PathParts{QString(), path};
    return PathParts{path.left(cut + 1), path.mid(cut + 1)};
}

QUrl file_url(const QString& path) {
    if (path.isEmpty()) return {};
    return QUrl::fromLocalFile(path);
}

std::vector<double> morph_slot_widths(const std::vector<double>& weights, double gap, double width,
                                      std::optional<int> pressed, bool reduced) {
    std::vector<double> w = weights;
    if (pressed && !reduced && *pressed >= 0 && *pressed < static_cast<int>(w.size()))
        w[static_cast<std::size_t>(*pressed)] *= 1.15;
    double sum = 0;
    for (double x : w) sum += x;
    const double free = width - (static_cast<double>(w.size()) - 1) * gap;
    for (double& x : w) x = sum > 0 ? x * free / sum : 0;
    return w;
}

int marquee_cycle_ms(double textWidth) {
    // The time grows with the distance at 32 units a second, so long and short texts move equally
    // fast.
    return static_cast<int>(std::lround((textWidth + kMarqueeGap) / 32.0 * 1000.0));
}

std::vector<QPointF> scallop_outline(double width, double height, int lobes, double depth, double rotation) {
    const double radius = std::min(width, height) / 2;
    const QPointF centre(width / 2, height / 2);
    std::vector<QPointF> points;
    points.reserve(181);
    // Both ends are included, so the last point falls on the first and closes the outline.
    for (int k = 0; k <= 180; ++k) {
        const double theta = k / 180.0 * 2 * std::numbers::pi;
        // The radius swings between the full one and (1 - depth) of it, once per lobe.
        const double r = radius * (1 - (1 - std::cos(lobes * theta)) * depth / 2);
        points.emplace_back(centre.x() + r * std::cos(theta + rotation), centre.y() + r * std::sin(theta + rotation));
    }
    return points;
}

// A single row is both first and last, so all its corners get 24.
RowCorners sheet_row_corners(int index, int count) {
    const double top = index == 0 ? 24 : 6;
    const double bottom = index == count - 1 ? 24 : 6;
    return RowCorners{top, top, bottom, bottom};
}

Entrance sheet_group_entrance(int index) {
    // Index 2 gives 400 ms and 0.24. The start stops growing at index 5, while the duration keeps
    // rising.
    return Entrance{320 + 40 * index, std::min(0.12 * index, 0.6)};
}

}  // namespace kestova::views
