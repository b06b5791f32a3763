/*
 * Checks where lyrics come from and how they are kept: the keys and text form of cache files, the
 * writing of those files, the choice between sidecar, cache and online lookup, and the models
 * behind the panel and the search. The provider tests queue a track on a rig with a scripted
 * online service and a cache in a temporary folder, then wait for the current lyrics to settle.
 * Keeping or forgetting lyrics changes both the cache file and what that provider answers, so the
 * tests compare the two. The counter of online lookups shows when an answer came from somewhere
 * else.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kestova/playback/lyrics_sources.hpp"
#include "kestova/playback/lyrics_view_model.hpp"
#include "queue_support.hpp"

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;

namespace {

// A file that can't be opened gives "<missing>", so a failed comparison tells a missing file from
// an empty one.
QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Answers finds from a script and counts them.
struct ScriptedLyricsApi final : OnlineLyricsApi {
    // While unset, each find() is a miss. Tests that need a hit set it before they queue a track.
    std::optional<LyricsFound> answer;
    std::vector<LyricsResult> results;
    int finds = 0;
    QCoro::Task<std::vector<LyricsResult>> search(QString, std::optional<QString>, std::optional<milliseconds>) override {
        co_return results;
    }
    QCoro::Task<std::optional<QString>> fetch(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<LyricsFound>> find(LyricsFindQuery) override {
        // Counted for misses as well, so a test can tell a remembered miss from a repeated lookup.
        ++finds;
        co_return answer;
    }
};

// A queue rig whose lyrics cache lives in a temporary folder and whose online lookup is scripted.
struct LyricsRig {
    // Declared first so that it is destroyed last: the folder is removed only after the rig that
    // uses it is gone.
    QTemporaryDir dir;
    std::shared_ptr<ScriptedLyricsApi> online = std::make_shared<ScriptedLyricsApi>();
    std::unique_ptr<Rig> rig;
    LyricsRig() {
        const QString folder = dir.filePath(QStringLiteral("lyrics"));
        // The overrides have to be given when the rig is built. The cache's callback returns true,
        // which lets it use the folder; the cache test below shows what false does.
        rig = std::make_unique<Rig>(QJsonObject{}, std::vector<state::Override>{
            state::overrideWithValue(lyricsCacheProvider,
                                     std::shared_ptr<LyricsCache>(std::make_shared<FileLyricsCache>(folder, [] { return true; }))),
            state::overrideWithValue(onlineLyricsApiProvider, std::shared_ptr<OnlineLyricsApi>(online)),
        });
    }
    QString cacheFile(const QString& key) { return dir.filePath(QStringLiteral("lyrics/") + key + QStringLiteral(".lrc")); }
    // The media file is not created; its path alone decides where a sidecar is looked for. For
    // "Song" that is Song.lrc in the temporary folder, beside the "lyrics" folder of the cache.
    QueueEntry local(const char* title) {
        QueueEntry e = entry(title);
        e.source = MediaSource::file(dir.filePath(QString::fromUtf8(title) + QStringLiteral(".mp3")), e.title);
        return e;
    }
    // The settled answer of the current lyrics.
    CurrentLyrics current() {
        state::Container& c = *rig->container;
        c.read(currentLyricsProvider);
        // The lookup runs asynchronously, so the value is taken once loading has ended. If it ends
        // without a value, the caller gets an empty CurrentLyrics, whose null `lyrics` it must
        // check.
        EXPECT_TRUE(wait_until([&] { return !c.read(currentLyricsProvider).isLoading(); }));
        const auto& v = c.read(currentLyricsProvider);
        return v.value() ? *v.value() : CurrentLyrics{};
    }
};

}  // namespace

TEST(LyricsKeys, TitleKeysFoldAndHash) {
    // The keys are written out in full because they name files on disk. A change to the folding or
    // the hash would leave lyrics already kept under names that are no longer looked up.
    EXPECT_EQ(lyricsTitleKey(QStringLiteral("abc")), QStringLiteral("t--18e05de6fabea8b5"));
    EXPECT_EQ(lyricsTitleKey(QStringLiteral("?! ...")), QStringLiteral("t--340d631b7bdddcdb"));
    EXPECT_EQ(lyricsTitleKey(QStringLiteral("Hello, World!")), lyricsTitleKey(QStringLiteral("hello world")));
    // Case and punctuation are folded away, accents are not, so these two titles keep separate
    // files.
    EXPECT_NE(lyricsTitleKey(QStringLiteral("Été")), lyricsTitleKey(QStringLiteral("Ete")));
}

TEST(LyricsKeys, OnlyPlainIdsNameAFile) {
    QueueEntry e = entry("Song");
    // A video id becomes part of a file name. An id with a separator, a colon, two dots, a space
    // or a line break is dropped rather than cleaned, which leaves the title key alone.
    for (const char* bad : {"../x", "a/b", "a\\b", "c:d", "a..b", "", "a b", "x\ny"}) {
        e.onlineVideoId = QString::fromUtf8(bad);
        const std::vector<QString> keys = lyrics_keys_of(e);
        ASSERT_EQ(keys.size(), 1u) << bad;
        EXPECT_TRUE(keys[0].startsWith("t-")) << bad;
    }
    e.onlineVideoId = QStringLiteral("dQw4w9WgXcQ_-");
    // The id key comes before the title key.
    EXPECT_EQ(lyrics_keys_of(e), (std::vector<QString>{"v-dQw4w9WgXcQ_-", lyricsTitleKey("Song")}));
    // Every character here is allowed, so the length of 65 is what gets the id refused.
    e.onlineVideoId = QString(65, u'a');
    EXPECT_EQ(lyrics_keys_of(e).size(), 1u);
}

TEST(LyricsKept, PlainAndSyncedFormsReadBack) {
    // A kept text starts with its label in a [re:] line. Plain lyrics then carry a [plain] line,
    // which is neither shown nor counted among the lines.
    const LyricsRef plain = parse_kept_lyrics(QStringLiteral("[re:Song.txt]\n[plain]\nLine one\nLine two"));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->synced);
    EXPECT_TRUE(plain->kept);
    EXPECT_EQ(plain->source, QStringLiteral("Song.txt"));
    EXPECT_EQ(plain->lines.size(), 2u);

    const QString kept = lyrics_kept_text(QStringLiteral("[00:01.00]A"), lyrics_source_label("lrclib"), true);
    EXPECT_EQ(kept, QStringLiteral("[re:LRCLIB]\n[00:01.00]A"));
    const LyricsRef synced = parse_kept_lyrics(kept);
    ASSERT_NE(synced, nullptr);
    EXPECT_TRUE(synced->synced && synced->kept);
    EXPECT_EQ(synced->source, QStringLiteral("LRCLIB"));

    const LyricsRef bare = parse_kept_lyrics(QStringLiteral("[00:01.00]A"));
    ASSERT_NE(bare, nullptr);
    // Without a [re:] line the source is unset, not an empty label.
    EXPECT_EQ(bare->source, std::nullopt);
}

// What is kept reads back as it was chosen, whatever the label or the first line holds.
TEST(LyricsKept, EveryTextReadsBackInItsOwnForm) {
    struct Case {
        const char* name;
        QString text, label;
        bool synced;
        QString source;                // the label read back
        std::vector<QString> lines;    // texts of the lines read back
    } cases[] = {
        {"synced text opening with the plain marker", "[plain]\n[00:01.00]A\n[00:02.00]B", "LRCLIB", true,
         "LRCLIB", {"A", "B"}},
        {"the marker with spaces and a carriage return", " [plain] \r\n[00:01.00]A", "x", true, "x", {"A"}},
        {"plain lyrics with a line break in the label", "one\ntwo", "Song\nname.txt", false, "Song name.txt",
         {"one", "two"}},
        {"a label cannot add synced lines", "[00:05.00]A", "x\r\n[00:01.00]injected", true,
         "x  [00:01.00]injected", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LyricsRef l = parse_kept_lyrics(lyrics_kept_text(c.text, c.label, c.synced));
        // Null is handled by hand so that the remaining cases still run; ASSERT_NE would end the
        // test.
        if (!l) {
            ADD_FAILURE() << "no lyrics";
            continue;
        }
        EXPECT_EQ(l->synced, c.synced);
        EXPECT_EQ(l->source, c.source);
        std::vector<QString> texts;
        for (const LyricLine& line : l->lines) texts.push_back(line.text);
        EXPECT_EQ(texts, c.lines);
    }
}

TEST(LyricsCacheFiles, RoundTripAndNothingBeforeTheCore) {
    QTemporaryDir dir;
    // Neither "a" nor "a/lyrics" exists yet, so the first write has to create both.
    const QString folder = dir.filePath(QStringLiteral("a/lyrics"));
    FileLyricsCache cache(folder, [] { return true; });
    const QString text = QStringLiteral("[re:LRCLIB]\n[00:01.00]Été \u266A");
    QCoro::waitFor(cache.write(QStringLiteral("t-1f"), text));
    EXPECT_EQ(QCoro::waitFor(cache.read(QStringLiteral("t-1f"))), text);
    EXPECT_EQ(QCoro::waitFor(cache.read(QStringLiteral("t-2f"))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(cache.read(QStringLiteral("../t-1f"))), std::nullopt);
    QCoro::waitFor(cache.write(QStringLiteral("t-1f"), QStringLiteral("[none]")));
    EXPECT_EQ(file_bytes(folder + "/t-1f.lrc"), "[none]");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"t-1f.lrc"});  // no temporary file left

    // One byte over the limit reads as if there were no file.
    write_file(folder + "/t-3f.lrc", QByteArray(kLyricsFileLimit + 1, 'a'));
    EXPECT_EQ(QCoro::waitFor(cache.read(QStringLiteral("t-3f"))), std::nullopt);

    // While the callback returns false, a write does nothing, not even create the folder, and a
    // read finds nothing. Neither reports an error.
    FileLyricsCache closed(dir.filePath(QStringLiteral("b")), [] { return false; });
    QCoro::waitFor(closed.write(QStringLiteral("t-1f"), text));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("b"))).exists());
    EXPECT_EQ(QCoro::waitFor(closed.read(QStringLiteral("t-1f"))), std::nullopt);
}

// A process killed after writing the new bytes but before the rename leaves the old file whole.
TEST(LyricsCacheFiles, KillDuringAWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t-1f.lrc"));
    ASSERT_TRUE(save_lyrics_file(path, "[re:old]\n[00:01.00]old"));
    // SIGKILL can't be caught, so the write that dies runs in a child process and the parent
    // inspects the file afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save_lyrics_file(path, QByteArray(200000, 'n'), [] { raise(SIGKILL); });
        // Reached only if the callback did not kill the child. _exit() skips the exit handlers and
        // buffers inherited from the test process, and the WIFSIGNALED check below then fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(file_bytes(path), "[re:old]\n[00:01.00]old");

    // And a write that fails before the commit in this process leaves it too.
    EXPECT_FALSE(save_lyrics_file(dir.filePath(QStringLiteral("missing/t-2f.lrc")), "x"));
    EXPECT_EQ(file_bytes(path), "[re:old]\n[00:01.00]old");
}

TEST(CurrentLyrics, FoundOnlineThenForgottenWhileASidecarStillShows) {
    LyricsRig r;
    r.online->answer = LyricsFound{QStringLiteral("[00:01.00]Found"), QStringLiteral("lrclib"), true};
    run(r.rig->queue().playAll({r.local("Song")}));
    CurrentLyrics now = r.current();
    ASSERT_NE(now.lyrics, nullptr);
    EXPECT_TRUE(now.lyrics->kept);
    EXPECT_EQ(now.lyrics->source, QStringLiteral("LRCLIB"));
    EXPECT_EQ(file_bytes(r.cacheFile(lyricsTitleKey("Song"))), "[re:LRCLIB]\n[00:01.00]Found");
    EXPECT_EQ(r.online->finds, 1);

    const EntryRef e = r.rig->state().currentRef();
    // Forgetting replaces the file with "[none]" instead of deleting it. A deleted file would look
    // like a track not yet searched for, and the next load would find the same lyrics online
    // again.
    run(forgetLyrics(*r.rig->container, e));
    EXPECT_EQ(r.current().lyrics, nullptr);
    EXPECT_EQ(file_bytes(r.cacheFile(lyricsTitleKey("Song"))), "[none]");

    write_file(r.dir.filePath(QStringLiteral("Song.lrc")), "[00:02.00]Beside");
    // The provider holds its last answer and would not notice the new file by itself. After the
    // reload the sidecar shows although the cache still says "[none]", and `finds` stays at 1.
    r.rig->container->invalidate(currentLyricsProvider);
    now = r.current();
    ASSERT_NE(now.lyrics, nullptr);
    EXPECT_EQ(now.lyrics->source, QStringLiteral("Song.lrc"));
    EXPECT_FALSE(now.lyrics->kept);
    EXPECT_EQ(r.online->finds, 1);
}

TEST(CurrentLyrics, AMissIsRememberedUntilLyricsAreKept) {
    LyricsRig r;
    run(r.rig->queue().playAll({r.local("Quiet")}));
    EXPECT_EQ(r.current().lyrics, nullptr);
    // Invalidating forces a second load. `finds` staying at 1 shows that the miss was remembered
    // outside the provider's own value.
    r.rig->container->invalidate(currentLyricsProvider);
    EXPECT_EQ(r.current().lyrics, nullptr);
    EXPECT_EQ(r.online->finds, 1);

    const EntryRef e = r.rig->state().currentRef();
    run(keepLyrics(*r.rig->container, e, QStringLiteral("One\nTwo"), QStringLiteral("Quiet.txt"), false));
    CurrentLyrics now = r.current();
    ASSERT_NE(now.lyrics, nullptr);
    EXPECT_FALSE(now.lyrics->synced);
    EXPECT_EQ(now.lyrics->source, QStringLiteral("Quiet.txt"));
    // Keeping lyrics must also clear the remembered miss, or it would go on standing for a track
    // that now has lyrics.
    EXPECT_TRUE(r.rig->container->read(lyricsMissedProvider)->empty());

    // The same track queued again as a new entry is answered from the cache file.
    run(r.rig->queue().playAll({r.local("Quiet")}));
    now = r.current();
    ASSERT_NE(now.lyrics, nullptr);
    EXPECT_TRUE(now.lyrics->kept);
    EXPECT_EQ(r.online->finds, 1);
}

TEST(LyricsWeb, AddressEncodesTheWholeQuery) {
    QueueEntry e = entry("Song & Dance+1");
    e.artist = QStringLiteral("Artist");
    // Left raw, "&" would end the q parameter and "+" would be read as a space, so they become %26
    // and %2B.
    EXPECT_EQ(lyrics_web_search_address(e, "Unknown artist", "paroles"),
              QStringLiteral("https://duckduckgo.com/?q=Song%20%26%20Dance%2B1%20Artist%20paroles"));
    e.artist = QStringLiteral("Artiste inconnu");
    // The artist equals the placeholder passed in, so it is left out of the search words.
    EXPECT_EQ(lyrics_web_search_address(e, "Artiste inconnu", "paroles"),
              QStringLiteral("https://duckduckgo.com/?q=Song%20%26%20Dance%2B1%20paroles"));
    // An imported file's label is its bare name with line breaks removed, not turned into spaces
    // as in a kept label.
    EXPECT_EQ(lyrics_import_label(QStringLiteral("/x/Bad\r\nName.lrc")), QStringLiteral("BadName.lrc"));
}

TEST(LyricsPanel, FollowsTheAnswerAndItsLines) {
    LyricsRig r;
    run(r.rig->queue().playAll({r.local("Song")}));
    LyricsViewModel model;
    model.setContainer(r.rig->container.get());
    ASSERT_TRUE(wait_until([&] { return model.mode() == QStringLiteral("none"); }));
    EXPECT_TRUE(model.showActions());
    EXPECT_FALSE(model.showButtons());

    const EntryRef e = r.rig->state().currentRef();
    run(keepLyrics(*r.rig->container, e, QStringLiteral("[00:10.00]One\n[00:20.00]Two"), QStringLiteral("Song.lrc"), true));
    ASSERT_TRUE(wait_until([&] { return model.mode() == QStringLiteral("synced"); }));
    EXPECT_EQ(model.lines().size(), 2);
    EXPECT_EQ(model.source(), QStringLiteral("Song.lrc"));
    EXPECT_TRUE(model.showButtons());
    // At the start no line is current, because the first one begins at 10 s. Position 20000 is
    // exactly the start of the second line and already selects index 1.
    EXPECT_EQ(model.currentIndex(), -1);
    model.setPosition(20000);
    EXPECT_EQ(model.currentIndex(), 1);

    model.forget();
    // forget() returns before the work is done, so the mode is awaited before the file is read.
    ASSERT_TRUE(wait_until([&] { return model.mode() == QStringLiteral("none"); }));
    EXPECT_EQ(file_bytes(r.cacheFile(lyricsTitleKey("Song"))), "[none]");
}

// Without the core's lyrics service the search answers nothing: "No lyrics found.", no error.
TEST(LyricsSearch, AnUnavailableCoreReadsAsNoResults) {
    Rig rig;
    run(rig.queue().playAll({entry("Song")}));
    LyricsSearchModel search;
    search.setContainer(rig.container.get());
    search.begin(QStringLiteral("Unknown artist"), QStringLiteral("synced"), QStringLiteral("text"));
    EXPECT_EQ(search.initialTitle(), QStringLiteral("Song"));
    EXPECT_EQ(search.initialArtist(), QStringLiteral("Artist"));
    // A blank title starts no search, so busy() stays false.
    search.search(QStringLiteral("   "), QString());
    EXPECT_FALSE(search.busy());
    search.search(QStringLiteral("Song"), QString());
    ASSERT_TRUE(wait_until([&] { return search.searched(); }));
    EXPECT_FALSE(search.busy());
    EXPECT_TRUE(search.results().isEmpty());
}

TEST(LyricsSearch, PickingASyncedResultKeepsItAndCloses) {
    LyricsRig r;
    // The first result has a track and a source but nothing to keep or open; the second carries
    // synced text. They cover both outcomes of pick().
    r.online->results.resize(2);
    r.online->results[0].track = QStringLiteral("Nothing to keep");
    r.online->results[0].source = QStringLiteral("tononkira");
    r.online->results[1].track = QStringLiteral("Song");
    r.online->results[1].artist = QStringLiteral("Artist");
    r.online->results[1].source = QStringLiteral("lrclib");
    r.online->results[1].lrc = QStringLiteral("[00:01.00]Hi");
    state::Container& c = *r.rig->container;
    run(c.notifier(queueProvider).playAll({r.local("Song")}));
    LyricsSearchModel search;
    search.setContainer(&c);
    bool finished = false;
    QObject::connect(&search, &LyricsSearchModel::finished, [&] { finished = true; });
    search.begin(QStringLiteral("Unknown artist"), QStringLiteral("synced"), QStringLiteral("text"));
    search.search(QStringLiteral("Song"), QStringLiteral("Artist"));
    ASSERT_TRUE(wait_until([&] { return search.searched(); }));
    ASSERT_EQ(search.results().size(), 2);
    EXPECT_EQ(search.results()[1].toMap()[QStringLiteral("detail")].toString(), QStringLiteral("Artist · LRCLIB · synced"));

    search.pick(0);  // neither text nor address: nothing happens
    // Gives a wrongly started pick time to finish, so that the check below would catch it.
    settle();
    EXPECT_FALSE(finished);
    search.pick(1);
    ASSERT_TRUE(wait_until([&] { return finished; }));
    // By the time finished() is emitted, both the chosen lyrics and the cache file must be in
    // place, since neither is waited for here.
    const ChosenLyricsState& chosen = c.read(chosenLyricsProvider);
    ASSERT_NE(chosen.lyrics, nullptr);
    EXPECT_TRUE(chosen.lyrics->synced && chosen.lyrics->kept);
    EXPECT_EQ(file_bytes(r.cacheFile(lyricsTitleKey("Song"))), "[re:LRCLIB]\n[00:01.00]Hi");
}
