// The library player engine against a real libmpv (ao=null, vo=null) and media made by ffmpeg.
#include <gtest/gtest.h>

#include <mpv/client.h>

#include <algorithm>

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include "engine_support.hpp"
#include "mpv_player.hpp"

namespace kestova::engine {
namespace {

using namespace std::chrono;
using namespace testing;

int64_t playlist_count(MpvEngine& e) {
    int64_t n = -1;
    mpv_get_property(e.player()->handle, "playlist-count", MPV_FORMAT_INT64, &n);
    return n;
}

QString playlist_file(MpvEngine& e, int i) {
    char* s = mpv_get_property_string(e.player()->handle, ("playlist/" + std::to_string(i) + "/filename").c_str());
    QString out = s ? QString::fromUtf8(s) : QString();
    mpv_free(s);
    return out;
}

TEST(MpvEngine, GaplessSuccessionPublishesTheSuccessorOnceAndNoEnd) {
    const MediaSource a = MediaSource::file(tone("gap_a.flac", 1.0, 440), "A");
    const MediaSource b = MediaSource::file(tone("gap_b.flac", 1.0, 660), "B");
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(a));
    run(engine.prepareNext(b));
    ASSERT_TRUE(rec.waitFor([&](const auto& s) { return s.source == b && is(s, PlaybackStatus::ended); }));
    size_t firstB = 0;
    while (rec.all()[firstB].source != b) ++firstB;
    const PlaybackSnapshot& entered = rec.all()[firstB];
    EXPECT_EQ(entered.status, PlaybackStatus::playing);
    EXPECT_EQ(entered.position, microseconds(0));
    EXPECT_EQ(entered.duration, microseconds(0));
    for (size_t i = 0; i < rec.size(); ++i) {
        const PlaybackSnapshot& s = rec.all()[i];
        if (s.source == a) {
            EXPECT_NE(s.status, PlaybackStatus::ended) << "snapshot " << i;
        }
        if (s.source == b && s.status != PlaybackStatus::ended) {
            EXPECT_EQ(s.status, PlaybackStatus::playing) << "snapshot " << i;
        }
    }
    EXPECT_NEAR(duration<double>(engine.current().duration).count(), 1.0, 0.05);
    EXPECT_EQ(playlist_count(engine), 1);  // A left the playlist
}

TEST(MpvEngine, PrepareNextReplacesOnlyWhatChanged) {
    const MediaSource a = MediaSource::file(tone("prep_a.flac", 3.0), "A");
    const QString bPath = tone("prep_b.flac", 1.0), cPath = tone("prep_c.flac", 1.0);
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(a, false));
    run(engine.prepareNext(MediaSource::file(bPath)));
    ASSERT_TRUE(wait_until([&] { return playlist_count(engine) == 2; }));
    int64_t idBefore = -1, idAfter = -2;
    mpv_get_property(engine.player()->handle, "playlist/1/id", MPV_FORMAT_INT64, &idBefore);
    run(engine.prepareNext(MediaSource::file(bPath, "other title")));  // the same uri: nothing changes
    spin(milliseconds(100));
    EXPECT_EQ(playlist_count(engine), 2);
    mpv_get_property(engine.player()->handle, "playlist/1/id", MPV_FORMAT_INT64, &idAfter);
    EXPECT_EQ(idAfter, idBefore);
    run(engine.prepareNext(MediaSource::file(cPath)));
    ASSERT_TRUE(wait_until([&] { return playlist_count(engine) == 2 && playlist_file(engine, 1) == cPath; }));
    run(engine.prepareNext(std::nullopt));
    ASSERT_TRUE(wait_until([&] { return playlist_count(engine) == 1; }));
    EXPECT_EQ(playlist_file(engine, 0), a.uri.toLocalFile());
}

TEST(MpvEngine, LoadFailuresArriveAsErrorSnapshots) {
    const QString junk = media_dir() + "/junk.mp3";
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        QRandomGenerator gen(7);
        for (char& c : bytes) c = static_cast<char>(gen.bounded(256));
        f.write(bytes);
    }
    MediaSource badHeader(QUrl("http://127.0.0.1:9/a.mp3"));
    badHeader = badHeader.withStream(QUrl("http://127.0.0.1:9/a.mp3"), {{"X-A", "x\r\nInjected: 1"}});
    struct Row { const char* what; MediaSource source; const char* begins = ""; };
    const Row rows[] = {
        {"random bytes named .mp3", MediaSource::file(junk)},
        {"missing file", MediaSource::file(media_dir() + "/nowhere.flac"), "no such file"},
        {"ftp scheme", MediaSource(QUrl("ftp://127.0.0.1/a.mp3"))},
        {"player protocol", MediaSource(QUrl("av://lavfi:sine"))},
        {"stream of another scheme", MediaSource(QUrl("kestova://item/1")).withStream(QUrl("lavf://x"))},
        {"header with a line break", badHeader},
    };
    MpvEngine engine(quiet_config());
    for (const Row& r : rows) {
        Recorder rec(engine);
        run(engine.open(r.source));
        ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::error); })) << r.what;
        const PlaybackSnapshot& s = rec.all().back();
        EXPECT_EQ(s.source, r.source) << r.what;
        ASSERT_TRUE(s.error) << r.what;
        EXPECT_FALSE(s.error->message.isEmpty()) << r.what;
        EXPECT_TRUE(s.error->message.startsWith(QString::fromUtf8(r.begins))) << r.what << ": " << qPrintable(s.error->message);
        EXPECT_NE(s.error->message, QStringLiteral("loading failed")) << r.what;
        EXPECT_NE(s.error->message, QStringLiteral("something happened")) << r.what;
        spin(milliseconds(100));
        EXPECT_EQ(engine.current().status, PlaybackStatus::error) << r.what;
    }
}

// A player whose picture is drawn by views (no "vo" given) and that has no view: a picture
// selected anyway (as when a view goes away just as an item starts) fails to find an output. That
// is no fault of the file: the item plays on as sound, where it was, and its successor after it.
TEST(MpvEngine, APictureOutputThatCannotStartIsNotTheFilesFailure) {
    const auto clip = [](const QString& name, int seconds) {
        return MediaSource::file(make_media(name, {"-f", "lavfi", "-i", QStringLiteral("color=c=red:s=160x90:r=25:d=%1").arg(seconds),
                                                   "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds),
                                                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                                   "-c:a", "aac", "-shortest"}),
                                 name);
    };
    const MediaSource a = clip("no_view_a.mkv", 2), b = clip("no_view_b.mkv", 4);
    MpvEngine::Config config;
    config.options = {{"ao", "null"}};
    const struct {
        const char* what;
        bool atStart;  // the picture is selected as the item starts, else while it plays
    } rows[] = {{"as the item starts", true}, {"while it plays, with a successor", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MpvEngine engine(config);
        Recorder rec(engine);
        run(engine.open(a));
        if (row.atStart) {
            engine.setProperty("vid", "auto");
        } else {
            run(engine.prepareNext(b));
            ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(500); }));
            engine.setProperty("vid", "auto");
        }
        const MediaSource last = row.atStart ? a : b;
        EXPECT_TRUE(rec.waitFor([&](const auto& s) {
            return (s.source == last && s.position > milliseconds(1200)) || is(s, PlaybackStatus::error);
        }, seconds(15)));
        microseconds furthest{0};
        for (const PlaybackSnapshot& s : rec.all()) {
            EXPECT_NE(s.status, PlaybackStatus::error) << qPrintable(s.error ? s.error->message : QString());
            if (s.source != a) continue;
            EXPECT_GE(s.position + milliseconds(300), furthest) << "the item went back";
            furthest = std::max(furthest, s.position);
        }
        EXPECT_EQ(engine.current().source, last);
        EXPECT_FALSE(engine.current().error);
    }
}

TEST(MpvEngine, ChaptersOfAMatroskaFile) {
    const QString meta = media_dir() + "/chapters.txt";
    {
        QFile f(meta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(";FFMETADATA1\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2500\ntitle=  \n"
                "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2500\nEND=3000\ntitle=End\n");
    }
    const QString mka = make_media("chapters.mka", {"-f", "lavfi", "-i", "sine=duration=3", "-i", meta,
                                                    "-map_metadata", "1", "-map_chapters", "1", "-c:a", "flac"});
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(MediaSource::file(mka), false));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return !s.chapters.empty(); }));
    const auto& ch = rec.all().back().chapters;
    ASSERT_EQ(ch.size(), 3u);
    EXPECT_EQ(ch[0], (ChapterInfo{milliseconds(0), QStringLiteral("Intro")}));
    EXPECT_EQ(ch[1], (ChapterInfo{milliseconds(1000), std::nullopt}));
    EXPECT_EQ(ch[2], (ChapterInfo{milliseconds(2500), QStringLiteral("End")}));
    EXPECT_EQ(rec.all().back().chapterAt(milliseconds(2600)), 2);
}

TEST(MpvEngine, PlayAfterTheEndRestartsAtZero) {
    const MediaSource a = MediaSource::file(tone("short.flac", 0.6), "short");
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(a));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::ended); }));
    EXPECT_GT(engine.current().position, milliseconds(400));
    const size_t mark = rec.size();
    run(engine.play());
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::playing); }, seconds(5), mark));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position < milliseconds(300); }, seconds(5), mark));
    EXPECT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::ended); }, seconds(5), mark));
}

// The indices of the snapshots after `mark` that carry a new position, once there are `count`.
std::vector<size_t> position_moves(Recorder& rec, size_t mark, size_t count) {
    std::vector<size_t> moves;
    size_t seen = std::max<size_t>(mark, 1);
    const bool enough = wait_until([&] {
        for (; seen < rec.size(); ++seen)
            if (rec.all()[seen].position != rec.all()[seen - 1].position) moves.push_back(seen);
        return moves.size() >= count;
    }, seconds(60));
    EXPECT_TRUE(enough) << moves.size() << " of " << count << " positions";
    return moves;
}

// How many intervals of `at_least` fit between the first and the last of the moves, plus one: the
// most moves - 1 that a publisher of at most one position per `at_least` can make.
long allowed(const Recorder& rec, const std::vector<size_t>& moves, milliseconds at_least) {
    return 1 + (rec.arrival(moves.back()) - rec.arrival(moves.front())) / at_least;
}

TEST(MpvEngine, PositionsArePublishedAboutFourTimesASecond) {
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("pace.flac", 10.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(300); }));
    const std::vector<size_t> moves = position_moves(rec, rec.size(), 10);
    ASSERT_EQ(moves.size(), 10u);
    // At most four a second: the nine intervals take about 2.25 s. The bound (one per 200 ms, plus
    // one) leaves room for a coarse timer and a late delivery at either end; a player reporting
    // every few tens of milliseconds without the limit exceeds it many times over.
    EXPECT_LE(static_cast<long>(moves.size() - 1), allowed(rec, moves, milliseconds(200)));
}

TEST(MpvEngine, WhileNothingShowsThePositionItIsPublishedAboutOnceASecond) {
    MpvEngine engine(quiet_config());
    engine.setPositionsShown(false);
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("resting.flac", 10.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.position > milliseconds(300); }));
    std::vector<size_t> moves = position_moves(rec, rec.size(), 4);
    ASSERT_EQ(moves.size(), 4u);
    // The three intervals take about 3 s; at the player's pace they would take 0.75 s.
    EXPECT_LE(static_cast<long>(moves.size() - 1), allowed(rec, moves, milliseconds(800)));

    // Shown again: the player's pace (five intervals in about 1.25 s; 5 s at the resting pace).
    engine.setPositionsShown(true);
    moves = position_moves(rec, rec.size(), 6);
    ASSERT_EQ(moves.size(), 6u);
    EXPECT_LT(rec.arrival(moves.back()) - rec.arrival(moves.front()), milliseconds(2500));
}

bool player_paused(MpvEngine& e);

double player_position(MpvEngine& e) {
    double at = -1;
    mpv_get_property(e.player()->handle, "time-pos", MPV_FORMAT_DOUBLE, &at);
    return at;
}

TEST(MpvEngine, ASeekPublishesTheNextPositionAtOnce) {
    // With an interval longer than the waits below, no position after the first is published
    // within them unless the seek lets it through (the engine reads positions only once per
    // interval: the player's own is waited for).
    MpvEngine::Config config = quiet_config();
    config.positionInterval = seconds(40);
    MpvEngine engine(config);
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("pace.flac", 10.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::playing); }));
    ASSERT_TRUE(wait_until([&] { return player_position(engine) > 1.5; }, seconds(15)));
    const size_t beforeSeek = rec.size();
    run(engine.seek(milliseconds(500)));
    EXPECT_TRUE(rec.waitFor([](const auto& s) { return s.position >= milliseconds(450) && s.position < milliseconds(900); },
                            seconds(20), beforeSeek));
}

TEST(MpvEngine, ThePositionAdvancesWhilePlayingAndStaysPutWhilePaused) {
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("advance.flac", 10.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::playing) && s.position > milliseconds(300); }));
    const microseconds first = rec.all().back().position;
    ASSERT_TRUE(rec.waitFor([&](const auto& s) { return is(s, PlaybackStatus::playing) && s.position >= first + milliseconds(700); }))
        << "the position did not advance";

    run(engine.pause());
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::paused); }));
    ASSERT_TRUE(wait_until([&] { return player_paused(engine); }));
    // Where the player stopped is published (the paused snapshot may still carry the last reading
    // before it), and nothing after. The engine rounds the player's seconds to the microsecond: a
    // wider margin would take a reading from a few hundred microseconds before the pause for where
    // it stopped.
    ASSERT_TRUE(rec.waitFor([&](const auto& s) {
        return std::abs(duration<double>(s.position).count() - player_position(engine)) < 1e-6;
    })) << "engine " << duration<double>(engine.current().position).count() << " s, player " << player_position(engine) << " s";
    const size_t settled = rec.size();
    const microseconds stopped = rec.all().back().position;
    EXPECT_FALSE(rec.waitFor([&](const auto& s) { return s.position != stopped; }, milliseconds(1200), settled))
        << "a position was published while paused";

    run(engine.play());
    EXPECT_TRUE(rec.waitFor([&](const auto& s) { return is(s, PlaybackStatus::playing) && s.position >= stopped + milliseconds(500); },
                            seconds(10), settled))
        << "the position did not advance after play()";
}

// What is asked between an open and the end of its load decides how the load ends: a pause that
// comes before the player has loaded the item leaves it paused, not loading.
TEST(MpvEngine, ALoadEndsAsTheRequestsBeforeItsEndAsked) {
    const MediaSource a = MediaSource::file(tone("early.flac", 5.0), "early");
    enum class Ask { pause, play };
    const struct {
        const char* what;
        bool autoplay;
        std::vector<Ask> asked;
        PlaybackStatus ends;
    } rows[] = {
        {"nothing asked", true, {}, PlaybackStatus::playing},
        {"a pause", true, {Ask::pause}, PlaybackStatus::paused},
        {"a pause, then play", true, {Ask::pause, Ask::play}, PlaybackStatus::playing},
        {"opened paused, then play and pause", false, {Ask::play, Ask::pause}, PlaybackStatus::paused},
    };
    for (const auto& r : rows) {
        MpvEngine engine(quiet_config());
        run(engine.open(a, r.autoplay));
        for (Ask ask : r.asked) run(ask == Ask::pause ? engine.pause() : engine.play());
        ASSERT_TRUE(wait_until([&] { return engine.current().duration > microseconds(0); })) << r.what;
        ASSERT_TRUE(wait_until([&] { return player_paused(engine) == (r.ends == PlaybackStatus::paused); })) << r.what;
        spin(milliseconds(300));
        EXPECT_EQ(engine.current().status, r.ends) << r.what;
    }
}

TEST(MpvEngine, TheBufferedExtentIsReportedAsThePlayerReadsAhead) {
    // The player reads a local file about a second ahead of the position; the extent goes out with
    // the positions, never by itself.
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("extent.flac", 10.0))));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return s.buffered > s.position && s.buffered > milliseconds(500); }));
    const microseconds early = rec.all().back().buffered;
    EXPECT_TRUE(rec.waitFor([&](const auto& s) { return s.buffered >= early + seconds(2) && s.buffered > s.position; }))
        << "the extent stayed at " << duration<double>(early).count() << " s";
}

TEST(MpvEngine, EventsOfAReplacedItemDoNotCountForTheNextOne) {
    const MediaSource a = MediaSource::file(tone("first.flac", 4.0, 440), "A");
    const MediaSource b = MediaSource::file(tone("second.flac", 4.0, 660), "B");
    const MediaSource c = MediaSource::file(tone("third.flac", 4.0, 880), "C");
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(a));
    // The player starts and loads A while none of its events are read here: they are still queued
    // when B replaces A and C is prepared behind B.
    double at = -1;
    while (mpv_get_property(engine.player()->handle, "time-pos", MPV_FORMAT_DOUBLE, &at) < 0) QThread::yieldCurrentThread();
    run(engine.open(b));
    run(engine.prepareNext(c));
    ASSERT_TRUE(rec.waitFor([&](const auto& s) { return s.source == b && is(s, PlaybackStatus::playing); }));
    // B plays once the player has loaded B: a seek now is B's.
    char* path = mpv_get_property_string(engine.player()->handle, "path");
    EXPECT_EQ(std::string(path ? path : ""), b.uri.toLocalFile().toStdString());
    mpv_free(path);
    EXPECT_EQ(playlist_file(engine, 0).toStdString(), b.uri.toLocalFile().toStdString());
    run(engine.seek(milliseconds(2000)));
    EXPECT_TRUE(wait_until([&] { return engine.current().position >= milliseconds(2000); }));
    EXPECT_TRUE(engine.current().source == b);
    EXPECT_TRUE(std::none_of(rec.all().begin(), rec.all().end(), [&](const auto& s) { return s.source == c; }))
        << "the start of B was taken for C's";
}

bool player_paused(MpvEngine& e) {
    int paused = -1;
    mpv_get_property(e.player()->handle, "pause", MPV_FORMAT_FLAG, &paused);
    return paused == 1;
}

// Requests by the thousand without a turn of the event loop (each task completes at once), as
// when the UI works off a backlog of media keys: far more than the player's queue holds.
TEST(MpvEngine, ABurstOfRequestsLosesNoneAndEndsAsTheLastAskedFor) {
    const MediaSource a = MediaSource::file(tone("burst_a.flac", 6.0)), b = MediaSource::file(tone("burst_b.flac", 6.0)),
                      c = MediaSource::file(tone("burst_c.flac", 2.0));
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(a));
    ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::playing) && s.position > milliseconds(100); }));

    for (int i = 0; i < 3000; ++i) {
        run(engine.pause());
        run(engine.play());
    }
    run(engine.pause());
    EXPECT_TRUE(wait_until([&] { return player_paused(engine) && engine.current().status == PlaybackStatus::paused; }))
        << "player paused " << player_paused(engine) << ", status " << static_cast<int>(engine.current().status);

    for (int i = 0; i < 3000; ++i) {
        run(engine.seek(milliseconds(i)));
        run(engine.prepareNext(i % 2 ? b : c));
    }
    run(engine.open(b, true, seconds(1)));
    run(engine.prepareNext(c));
    EXPECT_TRUE(wait_until([&] {
        const PlaybackSnapshot s = engine.current();
        return s.source == b && is(s, PlaybackStatus::playing) && s.position >= seconds(1) && !player_paused(engine) &&
               playlist_count(engine) == 2 && playlist_file(engine, 1) == c.uri.toLocalFile();
    })) << "status " << static_cast<int>(engine.current().status) << ", playlist " << playlist_count(engine);
    for (const PlaybackSnapshot& s : rec.all()) EXPECT_FALSE(s.error) << qPrintable(s.error->message);
}

// A local HTTP server that announces the whole file but sends only its first part.
class TruncatingServer {
public:
    TruncatingServer(QByteArray body, qsizetype sent) : body_(std::move(body)), sent_(sent) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request_ += s->readAll();
                    if (!request_.contains("\r\n\r\n") || s->property("answered").toBool()) return;
                    s->setProperty("answered", true);
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " +
                             QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n");
                    s->write(body_.left(sent_));
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/cut.wav").arg(server_.serverPort())); }
    const QByteArray& request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray body_, request_;
    qsizetype sent_;
};

TEST(MpvEngine, AStreamCutOffEarlyIsAnErrorNotAnEnd) {
    QFile wav(make_media("long.wav", {"-f", "lavfi", "-i", "sine=duration=12:sample_rate=8000", "-ac", "1"}));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray body = wav.readAll();
    for (const bool withSuccessor : {false, true}) {
        TruncatingServer server(body, body.size() / 4);
        MpvEngine engine(quiet_config());
        Recorder rec(engine);
        const MediaSource online = MediaSource(QUrl("kestova://online/1"), QStringLiteral("online"))
                                       .withStream(server.url(), {{"X-Token", "a,b"}, {"Referer", "http://x.org/"}});
        run(engine.open(online));
        if (withSuccessor) run(engine.prepareNext(MediaSource::file(tone("after_cut.flac", 1.0))));
        ASSERT_TRUE(rec.waitFor([](const auto& s) { return is(s, PlaybackStatus::error); }, seconds(15))) << withSuccessor;
        const PlaybackSnapshot& s = rec.all().back();
        ASSERT_TRUE(s.error);
        EXPECT_EQ(s.error->message, QStringLiteral("stream ended early"));
        EXPECT_EQ(s.source, online);
        // Cut at 3 s. With a successor prepared the player ends the item once it is decoded,
        // while the output still holds up to about a second of it: playback stops there.
        EXPECT_GT(s.position, withSuccessor ? milliseconds(800) : seconds(2)) << withSuccessor;
        EXPECT_LT(s.position, seconds(4));
        spin(milliseconds(500));
        for (const auto& later : rec.all()) {
            EXPECT_NE(later.status, PlaybackStatus::ended) << withSuccessor;
            EXPECT_EQ(later.source, online) << "the successor must not start behind a cut stream";
        }
        EXPECT_EQ(engine.current().status, PlaybackStatus::error);
        EXPECT_TRUE(server.request().contains("\r\nX-Token: a,b\r\n")) << server.request().constData();
        EXPECT_TRUE(server.request().contains("\r\nReferer: http://x.org/\r\n"));
    }
}

}  // namespace
}  // namespace kestova::engine

namespace kestova::engine {
namespace {

using namespace std::chrono;
using namespace testing;

QString option(MpvEngine& e, const char* name) {
    char* s = mpv_get_property_string(e.player()->handle, name);
    QString out = s ? QString::fromUtf8(s) : QStringLiteral("<none>");
    mpv_free(s);
    return out;
}

TEST(MpvEngine, PlayersStartInTheSafeFormEvenWhenAskedOtherwise) {
    MpvEngine::Config config = quiet_config();
    config.options.push_back({"ytdl", "yes"});  // a caller's option cannot undo the safe form
    MpvEngine engine(config);
    ASSERT_TRUE(engine.player());
    struct Row { const char* name; const char* value; };
    const Row rows[] = {{"options/ytdl", "no"}, {"options/load-scripts", "no"}, {"options/config", "no"},
                        {"options/input-default-bindings", "no"}, {"options/osc", "no"}};
    for (const Row& r : rows) EXPECT_EQ(option(engine, r.name), QString::fromUtf8(r.value)) << r.name;
}

TEST(MpvEngine, VolumeAndSpeedAreClampedBeforeThePlayerSeesThem) {
    MpvEngine engine(quiet_config());
    Recorder rec(engine);
    run(engine.open(MediaSource::file(tone("clamp.flac", 3.0)), false));
    struct Row { double volume, playerVolume, speed, playerSpeed; };
    const Row rows[] = {{5.0, 100, 8.0, 4.0}, {-1.0, 0, 0.1, 0.25}, {0.5, 50, 1.5, 1.5}};
    for (const Row& r : rows) {
        run(engine.setVolume(r.volume));
        run(engine.setSpeed(r.speed));
        EXPECT_TRUE(wait_until([&] { return option(engine, "volume").toDouble() == r.playerVolume; }, seconds(2))) << r.volume;
        EXPECT_TRUE(wait_until([&] { return option(engine, "speed").toDouble() == r.playerSpeed; }, seconds(2))) << r.speed;
        EXPECT_TRUE(rec.waitFor([&](const auto& s) { return s.volume == r.playerVolume / 100 && s.speed == r.playerSpeed; }));
    }
}

}  // namespace
}  // namespace kestova::engine
