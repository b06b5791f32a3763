// The decisions of the shared views, as plain functions: what a playback error is, when a library
// error means a damaged index, how a skeleton grid lays out, how a path splits into folder and
// name, how a morph group shares its width, how long a marquee cycle lasts, the outline of a
// scallop, the corners of action-sheet rows and the entrance of their groups.
//
// Pure; any thread.
#pragma once

#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace kestova::views {

enum class PlaybackProblem { missing, access, format, damaged, other };
QString playback_problem_name(PlaybackProblem problem);  // "missing" … "other"

// The first group with a word contained in the lower-cased message decides (missing, access,
// format, damaged, in this order); none: other.
PlaybackProblem classify_playback(const QString& message);

// Whether a library error's text speaks of a damaged index ("malformed", "corrupt",
// "not a database", "disk image"; case-insensitive).
bool is_damaged_library(const QString& errorText);

inline constexpr double kSkeletonGridGap = 18;
struct SkeletonGrid {
    int columns = 2;
    double tileWidth = 0;
};
// For the available width: columns = floor((U + 18) / (tileWidth + 18)) clamped to 2..8 with
// U = width − 2 × inset; tiles share U less the gaps.
SkeletonGrid skeleton_grid(double width, double tileWidth, double inset);

// A path split after its last separator (slash or backslash); no folder when it has none.
struct PathParts {
    QString folder;  // up to and including the last separator
    QString name;
};
PathParts split_path(const QString& path);

// The file URL of a local path, every character that a URL reserves ("#", "?", "%", spaces)
// escaped; the empty URL for an empty path. The one way a view turns a path into an image source
// (KvViews.fileUrl in QML).
QUrl file_url(const QString& path);

// The slot widths of a morph group across `width`: each weight (× 1.15 for the pressed slot
// unless motion is reduced) shares the width less the gaps.
std::vector<double> morph_slot_widths(const std::vector<double>& weights, double gap, double width,
                                      std::optional<int> pressed, bool reduced);

inline constexpr double kMarqueeGap = 48;
inline constexpr int kMarqueePauseMs = 1800;
// One scroll cycle over the text width plus the gap at 32 px a second, in milliseconds.
int marquee_cycle_ms(double textWidth);

// The closed outline of a scallop in a rectangle: 181 points, lobe tips on the circle of half the
// shorter side, valleys at (1 − depth) of it.
std::vector<QPointF> scallop_outline(double width, double height, int lobes = 9, double depth = 0.07,
                                     double rotation = 0);

// Corner radii of row `index` of a group of `count`: the first row's top corners 24, the last
// row's bottom corners 24, every other corner 6.
struct RowCorners {
    double topLeft, topRight, bottomLeft, bottomRight;
    bool operator==(const RowCorners&) const = default;
};
RowCorners sheet_row_corners(int index, int count);

// The entrance of group i: over (320 + 40 i) ms, the motion starting at the fraction
// min(0.12 i, 0.6) of that time.
struct Entrance {
    int durationMs;
    double startFraction;
};
Entrance sheet_group_entrance(int index);

}  // namespace kestova::views
