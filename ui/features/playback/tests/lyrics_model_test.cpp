/*
 * Checks how lyrics text becomes timed or plain lines and how a lyrics file beside a media file is
 * found. The parser tests pass strings directly, while the sidecar tests write real files to a
 * temporary folder and load them through a coroutine that is run to its end. Both ways yield a
 * shared lyrics object, where null means that there are no lyrics, so each test checks the pointer
 * before it looks at lines. The index test builds its lines by hand and needs neither parser nor
 * files.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "kestova/playback/lyrics_model.hpp"

using namespace kestova::playback;
using std::chrono::milliseconds;

namespace {

// Runs a task that never suspends for real (file work only) to its end.
template <class T>
T run(QCoro::Task<T> task) {
    // waitFor() runs a nested event loop until the task is done and hands back its result, so a
    // test can stay an ordinary function.
    return QCoro::waitFor(std::move(task));
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. The file is closed, and
// so flushed, when `f` goes out of scope, before a test loads it.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(LrcParse, TableOfLines) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<qint64, QString>> expected;  // empty: nothing
    };
    // Expected starts are in milliseconds and sorted by time, not by place in the text. With
    // offset +250, A moves from 1000 to 750 and B from 100 to -150, which is raised to 0, while
    // "before" keeps 2000 because it stands above the tag. In "[1:2.5]" the sum is 60000 + 2000 +
    // 500 = 62500. The largest negative offset moves a line by one day at most: 1000 + 86400000 =
    // 86401000.
    const std::vector<Case> cases = {
        {"two stamps on one line", "[00:12.34][01:02]Chorus", {{12340, "Chorus"}, {62000, "Chorus"}}},
        {"a space ends the stamps", "[00:12.34] [01:02]Chorus", {{12340, "[01:02]Chorus"}}},
        {"short fields", "[1:2.5]x", {{62500, "x"}}},
        {"colon before the fraction", "[00:01:05]y", {{1050, "y"}}},
        {"fraction widths", "[00:00.5]a\n[00:01.05]b\n[00:02.45]c\n[00:03.123]d",
         {{500, "a"}, {1050, "b"}, {2450, "c"}, {3123, "d"}}},
        {"seconds past 59", "[0:75]z", {{75000, "z"}}},
        {"offset shifts later lines only", "[00:02.00]before\n[offset:+250]\n[00:01.00]A\n[00:00.10]B",
         {{0, "B"}, {750, "A"}, {2000, "before"}}},
        {"offset in capitals with spaces", "[OFFSET: -100 ]\n[00:01.00]A", {{1100, "A"}}},
        {"a later offset replaces it", "[offset:500]\n[00:01.00]A\n[offset:0]\n[00:01.00]B", {{500, "A"}, {1000, "B"}}},
        {"huge offset saturates", "[offset:-9223372036854775808]\n[00:01.00]A\n[offset:9223372036854775807]\n[00:02.00]B",
         {{0, "B"}, {86401000, "A"}}},
        {"line endings and trimming", "\xEF\xBB\xBF[00:01.00]  one \r\n[00:02.00]two\r[00:03.00]three\n",
         {{1000, "one"}, {2000, "two"}, {3000, "three"}}},
        {"tags, blanks and untimed lines give nothing", "[ar:Artist]\n[ti:Song]\n[00:05.00]\n[00:06.00]   \njust text\n", {}},
        {"not a stamp: four minute digits", "[1000:00]x", {}},
        {"a surrogate pair right after a stamp", "[10:01.500]\xF0\x9F\x8E\xB5 la", {{601500, "\xF0\x9F\x8E\xB5 la"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LyricsRef l = parseLrc(QString::fromUtf8(c.text), QStringLiteral("src"));
        // Text without a usable line must give null, not an object with an empty list. `continue`
        // goes on to the next case, where a failed ASSERT would end the whole test.
        if (c.expected.empty()) {
            EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->synced);
        EXPECT_FALSE(l->kept);
        EXPECT_EQ(l->source, QStringLiteral("src"));
        ASSERT_EQ(l->lines.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(l->lines[i].start.count(), c.expected[i].first) << i;
            EXPECT_EQ(l->lines[i].text, c.expected[i].second) << i;
        }
    }
}

// The first two numbers are one past either end of the signed 64-bit range. The ends themselves
// are accepted and saturate, as the table above shows, so the error is about numbers that can't be
// held, not about large shifts.
TEST(LrcParse, OffsetBeyond64BitsFails) {
    EXPECT_THROW(parseLrc(QStringLiteral("[offset:9223372036854775808]\n[00:01.00]A")), LrcOffsetError);
    EXPECT_THROW(parseLrc(QStringLiteral("[offset:-9223372036854775809]\n[00:01.00]A")), LrcOffsetError);
    EXPECT_THROW(parseLrc(QStringLiteral("[offset:+99999999999999999999999]\n[00:01.00]A")), LrcOffsetError);
}

// A sidecar just under the read limit: 52,000 stamps before one long line. Each stamp made its own
// copy of the line once (about 27 GB); now the stamps are capped and the lines share one text.
TEST(LrcParse, ManyStampsOnOneLongLineStayBounded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray hostile;
    for (int i = 0; i < 52000; ++i) hostile += "[0:0]";
    hostile += QByteArray(250000, 'x');
    // 52,000 stamps of 5 bytes and 250,000 letters make 510,000 bytes. Were that over the limit,
    // the load would give null because of the size and the stamp cap would not be tested.
    ASSERT_LE(hostile.size(), kLyricsFileLimit);
    write_file(dir.filePath(QStringLiteral("Song.lrc")), hostile);

    const LyricsRef l = run(loadSidecarLyrics(dir.filePath(QStringLiteral("Song.flac"))));
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->lines.size(), kLrcStampsPerLine);
    for (const LyricLine& line : l->lines) {
        EXPECT_EQ(line.start.count(), 0);
        // Comparing the data pointers shows that the lines share one buffer; comparing the strings
        // would also pass for separate copies.
        EXPECT_EQ(line.text.constData(), l->lines.front().text.constData());  // one shared text
    }
    EXPECT_EQ(l->lines.front().text.size(), 250000);

    // Many such lines: the first kLrcLineLimit stamped lines of the text are kept (equal stamps
    // keep their text order).
    QString many;
    // Fifty text lines more than are needed to reach the limit, so the parser has something to
    // leave out.
    const int textLines = int(kLrcLineLimit / kLrcStampsPerLine) + 50;
    for (int n = 0; n < textLines; ++n) {
        for (std::size_t i = 0; i < kLrcStampsPerLine; ++i) many += QStringLiteral("[1:00]");
        many += QStringLiteral("line %1\n").arg(n);
    }
    const LyricsRef capped = parseLrc(many);
    ASSERT_NE(capped, nullptr);
    ASSERT_EQ(capped->lines.size(), kLrcLineLimit);
    // Text lines are numbered from 0, so the last one kept is the quotient minus one. This holds
    // as long as kLrcLineLimit is a multiple of kLrcStampsPerLine; otherwise part of the next text
    // line would be kept as well.
    EXPECT_EQ(capped->lines.back().text, QStringLiteral("line %1").arg(kLrcLineLimit / kLrcStampsPerLine - 1));
}

// The three blank lines between A and B become one empty line, and those at the edges go. A text
// with a single line left counts as no lyrics and gives null.
TEST(PlainParse, BlankRunsShrinkAndEdgesGo) {
    const LyricsRef l = parsePlainLyrics(QStringLiteral("\n\nA\n\n\n\nB\n\n\n"), QStringLiteral("Song.txt"));
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->synced);
    ASSERT_EQ(l->lines.size(), 3u);
    EXPECT_EQ(l->lines[0].text, "A");
    EXPECT_EQ(l->lines[1].text, "");
    EXPECT_EQ(l->lines[2].text, "B");
    for (const LyricLine& line : l->lines) EXPECT_EQ(line.start.count(), 0);
    EXPECT_EQ(parsePlainLyrics(QStringLiteral("\n  only one line  \n\n")), nullptr);
}

TEST(LyricsIndex, LastLineAtOrBeforeThePosition) {
    Lyrics l;
    // Two lines share the start 5 s, at indexes 1 and 2. At 4999 ms the answer is still 0, at 5000
    // ms it is the later of the two, and past the end it stays on the last line. Before the first
    // line it is -1.
    for (qint64 s : {0, 5, 5, 10}) l.lines.push_back(LyricLine{milliseconds(s * 1000), QStringLiteral("x")});
    EXPECT_EQ(l.indexAt(milliseconds(4999)), 0);
    EXPECT_EQ(l.indexAt(milliseconds(5000)), 2);
    EXPECT_EQ(l.indexAt(milliseconds(60000)), 3);
    Lyrics late;
    late.lines.push_back(LyricLine{milliseconds(1000), QStringLiteral("x")});
    EXPECT_EQ(late.indexAt(milliseconds(500)), -1);
    EXPECT_EQ(late.indexAt(milliseconds(1000)), 0);
}

// The extension is cut at a dot only after the last separator. Otherwise "/m/Music.d/Song" would
// lose ".d/Song" and look for "/m/Music.lrc". Backslashes count as separators too.
TEST(Sidecar, CandidatesKeepDottedFolders) {
    EXPECT_EQ(sidecar_candidates(QStringLiteral("/m/Music/Song.flac")).front(), QStringLiteral("/m/Music/Song.lrc"));
    EXPECT_EQ(sidecar_candidates(QStringLiteral("/m/Music.d/Song")).front(), QStringLiteral("/m/Music.d/Song.lrc"));
    EXPECT_EQ(sidecar_candidates(QStringLiteral("C:\\Music.d\\Song")).front(), QStringLiteral("C:\\Music.d\\Song.lrc"));
}

// On a case-sensitive file system each spelling is found, and ".lrc" wins over the others.
TEST(Sidecar, FindsEachSpellingInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString media = dir.filePath(QStringLiteral("Song.flac"));
    write_file(media, "not audio");
    EXPECT_EQ(run(loadSidecarLyrics(media)), nullptr);

    // The files are added from the weakest spelling to the strongest, so each load shows the new
    // file winning over those already there. In the opposite order the first file would hide the
    // rest.
    write_file(dir.filePath(QStringLiteral("Song.Lrc")), "[00:01.00]mixed");
    LyricsRef l = run(loadSidecarLyrics(media));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->source, QStringLiteral("Song.Lrc"));
    EXPECT_EQ(l->lines[0].text, "mixed");

    write_file(dir.filePath(QStringLiteral("Song.LRC")), "[00:01.00]upper");
    l = run(loadSidecarLyrics(media));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->source, QStringLiteral("Song.LRC"));

    // The byte order mark must not hide the first stamp, and the invalid byte FF becomes U+FFFD
    // instead of making the whole file unreadable.
    write_file(dir.filePath(QStringLiteral("Song.lrc")), "\xEF\xBB\xBF[00:01.00]lower \xFF");
    l = run(loadSidecarLyrics(media));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->source, QStringLiteral("Song.lrc"));
    EXPECT_EQ(l->lines[0].text, QStringLiteral("lower \uFFFD"));
    EXPECT_FALSE(l->kept);
}

TEST(Sidecar, TooLargeOrPlainGivesNothing) {
    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("Big.mp3"));
    // The file opens with a valid stamp, so its size of 614,412 bytes is what makes the load give
    // null.
    QByteArray big = "[00:01.00]x\n";
    big += QByteArray(600 * 1024, 'a');
    write_file(dir.filePath(QStringLiteral("Big.lrc")), big);
    EXPECT_EQ(run(loadSidecarLyrics(media)), nullptr);

    const QString plain = dir.filePath(QStringLiteral("Plain.mp3"));
    // Text without stamps is not taken as plain lyrics when it comes from a sidecar.
    write_file(dir.filePath(QStringLiteral("Plain.lrc")), "Line one\nLine two\n");
    EXPECT_EQ(run(loadSidecarLyrics(plain)), nullptr);

    // The first candidate decides even when it is empty of lyrics.
    const QString first = dir.filePath(QStringLiteral("First.mp3"));
    write_file(dir.filePath(QStringLiteral("First.lrc")), "no stamps");
    write_file(dir.filePath(QStringLiteral("First.LRC")), "[00:01.00]x");
    EXPECT_EQ(run(loadSidecarLyrics(first)), nullptr);
}
