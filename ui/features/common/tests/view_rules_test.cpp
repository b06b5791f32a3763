// The shared views' decisions.
#include "kestova/views/view_rules.hpp"

#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <cmath>

using namespace kestova::views;

TEST(ClassifyPlayback, FirstMatchingGroupDecides) {
    struct Case {
        const char* message;
        PlaybackProblem problem;
    };
    // The order of the groups shows in the fourth case: "permission" alone means access, but
    // "unreadable" comes with it and missing wins. Upper-case words match too, and a text that
    // fits no group, even an empty one, is other.
    for (const Case& c : {Case{"Failed to recognize file format.", PlaybackProblem::format},
                          Case{"open: Permission denied", PlaybackProblem::access},
                          Case{"no such file or directory", PlaybackProblem::missing},
                          Case{"Source error: file unreadable, permission", PlaybackProblem::missing},
                          Case{"Invalid data found when processing input", PlaybackProblem::damaged},
                          Case{"DEMUXER failed", PlaybackProblem::damaged},
                          Case{"Unsupported CODEC", PlaybackProblem::format},
                          Case{"Connection reset by peer", PlaybackProblem::other},
                          Case{"", PlaybackProblem::other}})
        EXPECT_EQ(classify_playback(QString::fromUtf8(c.message)), c.problem) << c.message;
}

TEST(LibraryError, DamagedIndexPattern) {
    EXPECT_TRUE(is_damaged_library("database disk image is malformed"));
    EXPECT_TRUE(is_damaged_library("file is NOT A DATABASE"));
    EXPECT_TRUE(is_damaged_library("Corrupt page"));
    // A locked database is busy, not broken, so it must not be taken for a damaged index.
    EXPECT_FALSE(is_damaged_library("database is locked"));
}

TEST(SkeletonGrid, ColumnsStayBetweenTwoAndEight) {
    struct Case {
        double width, tile, inset;
        int columns;
    };
    // Width 1000 with insets of 20 leaves 960; five tiles with four gaps of 18 are then (960 - 72)
    // / 5 = 177.6 wide, at least the 160 asked for. The other cases hit the limits: 5000 would fit
    // far more than eight, and 300 not even one tile of 240.
    for (const Case& c : {Case{300, 240, 32, 2}, Case{5000, 160, 20, 8}, Case{1000, 160, 20, 5},
                          Case{400, 160, 20, 2}, Case{0, 160, 20, 2}}) {
        const SkeletonGrid g = skeleton_grid(c.width, c.tile, c.inset);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        // Width 0 less its insets is negative, so it is held at 0; the fill check is then skipped,
        // as two columns and a gap cannot fit into nothing.
        const double usable = std::max(0.0, c.width - 2 * c.inset);
        if (usable > 0) {
            EXPECT_NEAR(g.columns * g.tileWidth + (g.columns - 1) * 18, usable, 1e-9) << c.width;
        }
    }
}

TEST(PathText, SplitsAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // Both slashes count as separators, even mixed in one path. The folder keeps its trailing
    // separator, so folder + name gives the path back, and a bare name has an empty folder.
    for (const Case& c : {Case{"song.mp3", "", "song.mp3"}, Case{"/music/a/song.mp3", "/music/a/", "song.mp3"},
                          Case{"C:\\Music\\x.flac", "C:\\Music\\", "x.flac"}, Case{"C:\\a/b\\c", "C:\\a/b\\", "c"}}) {
        const PathParts p = split_path(QString::fromUtf8(c.path));
        EXPECT_EQ(p.folder.toStdString(), c.folder);
        EXPECT_EQ(p.name.toStdString(), c.name);
    }
}

TEST(FileUrl, ReservedCharactersOfAFolderStayInThePath) {
    // In a URL "#" starts a fragment, "?" a query and "%" an escape, so each would cut or change
    // the path unless encoded; spaces, accents and "&" must survive as well.
    for (const char* path : {"/music/AC#DC/cover.jpg", "/films/Why?/poster 1.png", "/v/100% live/folder.jpg",
                             "/séries/Été & co/backdrop.jpg", "/plain/cover.jpg"}) {
        const QUrl url = file_url(QString::fromUtf8(path));
        EXPECT_TRUE(url.isLocalFile()) << path;
        EXPECT_EQ(url.toLocalFile(), QString::fromUtf8(path));
        EXPECT_FALSE(url.hasFragment()) << path;
        EXPECT_FALSE(url.hasQuery()) << path;
        // What an Image source gets back from the text form.
        EXPECT_EQ(QUrl(url.toString()).toLocalFile(), QString::fromUtf8(path));
    }
    // An empty path gives an empty URL, not a file URL with no path in it.
    EXPECT_TRUE(file_url(QString()).isEmpty());
}

// Every view goes through the one helper: a path glued onto "file://" breaks on "#", "?" and "%".
TEST(FileUrl, NoViewGluesAPathOntoTheScheme) {
    // Finds the quoted scheme followed by a plus; \s also covers line breaks, so a plus on the
    // next line is caught.
    const QRegularExpression glued(QStringLiteral(R"("file://"\s*\+)"));
    QStringList offenders;
    QDirIterator it(QStringLiteral(KV_SOURCE_DIR "/ui"), {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        ++seen;
        if (glued.match(QString::fromUtf8(f.readAll())).hasMatch()) offenders << f.fileName();
    }
    // A wrong source folder would yield no files and thus no offenders, and the test would pass
    // without having checked anything.
    EXPECT_GT(seen, 0);  // the folder was found
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

TEST(MorphGroup, PressedSlotWidensAndTheRowKeepsItsWidth) {
    const std::vector<double> weights{1.0, 1.65, 1.0};
    // Two gaps of 10 leave 300 of 320 to share by weight: 300 / 3.65 = 82.2 for weight 1, and 1.65
    // times that, 135.6, for the middle.
    auto rest = morph_slot_widths(weights, 10, 320, std::nullopt, false);
    EXPECT_NEAR(rest[0], 82.2, 0.05);
    EXPECT_NEAR(rest[1], 135.6, 0.05);
    EXPECT_NEAR(rest[2], 82.2, 0.05);
    auto pressed = morph_slot_widths(weights, 10, 320, 1, false);
    EXPECT_NEAR(pressed[0], 77.0, 0.05);
    // The middle gains about 10.5 and its neighbours give up about 5.2 each, so slots and gaps
    // still add up to 320.
    EXPECT_NEAR(pressed[1], 146.1, 0.05);
    EXPECT_NEAR(pressed[0] + pressed[1] + pressed[2] + 20, 320, 1e-9);
    EXPECT_EQ(morph_slot_widths(weights, 10, 320, 1, true), rest);  // reduced motion: no widening
}

TEST(Marquee, CycleAtThirtyTwoPixelsASecond) {
    // 272 px at 32 px a second take 8.5 s, and a fixed 1.5 s comes on top; that part remains when
    // there is nothing to scroll.
    EXPECT_EQ(marquee_cycle_ms(272), 10000);
    EXPECT_EQ(marquee_cycle_ms(0), 1500);
}

TEST(Scallop, TipsOnTheCircleValleysAtOneMinusDepth) {
    const auto pts = scallop_outline(200, 100, 9, 0.07, 0);
    // 180 steps round the outline plus the first point again, which closes the shape.
    ASSERT_EQ(pts.size(), 181u);
    EXPECT_NEAR(pts.front().x(), pts.back().x(), 1e-9);
    EXPECT_NEAR(pts.front().y(), pts.back().y(), 1e-9);
    double lo = 1e9, hi = 0;
    for (const QPointF& p : pts) {
        // The circle takes the shorter side as its diameter: in 200 x 100 the centre is (100, 50)
        // and the radius 50, so valleys lie at 46.5.
        const double r = std::hypot(p.x() - 100, p.y() - 50);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_NEAR(hi, 50, 1e-9);
    EXPECT_NEAR(lo, 50 * 0.93, 0.05);
}

TEST(ActionSheet, RowCornersAndGroupEntrance) {
    // A single row is both first and last, so it gets the large radius all round; otherwise only
    // the outer edge of the first and last row does, and inner edges get 6.
    EXPECT_EQ(sheet_row_corners(0, 1), (RowCorners{24, 24, 24, 24}));
    EXPECT_EQ(sheet_row_corners(0, 3), (RowCorners{24, 24, 6, 6}));
    EXPECT_EQ(sheet_row_corners(1, 3), (RowCorners{6, 6, 6, 6}));
    EXPECT_EQ(sheet_row_corners(2, 3), (RowCorners{6, 6, 24, 24}));
    EXPECT_EQ(sheet_group_entrance(0).durationMs, 320);
    EXPECT_DOUBLE_EQ(sheet_group_entrance(2).startFraction, 0.24);
    EXPECT_EQ(sheet_group_entrance(7).durationMs, 600);
    // Group 2 starts at 0.24; at that pace group 7 would start at 0.84, but it is held at 0.6,
    // which leaves it time to play.
    EXPECT_DOUBLE_EQ(sheet_group_entrance(7).startFraction, 0.6);
}
