// The focus view models over the scripted engine and fake focus data: the player's skips, speeds,
// bookmarks, sleep timer, keys, end estimate and export; a programme's row states; the focus
// screen's summary, filter and side panel.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kestova/focus/focus_models.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/view_rules.hpp"
#include "queue_support.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::focus;
using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;
namespace test = kestova::ui::testing;
namespace pt = kestova::playback::testing;

namespace {

// Answers from fields the test fills in, read at the moment of each call. A test may therefore
// change them while a model is alive, but a result already held is not replaced until its provider
// is invalidated or the model retries.
class FakeFocusApi final : public FocusApi {
public:
    api::FocusLibrary lib;
    std::optional<std::string> failure;  // library() throws it
    std::map<int64_t, api::FocusItem> entries;
    std::map<QString, std::vector<api::FocusItem>> programs;
    // Copies: co_return of a member would move it out.
    QCoro::Task<api::FocusLibrary> library() override {
        // Thrown inside the coroutine, so the caller meets the error when it awaits the task, as
        // it would a failed load.
        if (failure) throw std::runtime_error(*failure);
        api::FocusLibrary copy = lib;
        co_return copy;
    }
    QCoro::Task<std::optional<api::FocusItem>> entry(int64_t id) override {
        // The count comes first because operator[] on the map would insert a blank item for an
        // unknown id and report it as found.
        if (!entries.count(id)) co_return std::nullopt;
        std::optional<api::FocusItem> copy = entries[id];
        co_return copy;
    }
    QCoro::Task<std::vector<api::FocusItem>> program(QString name) override {
        // An unknown name gives an empty list: operator[] adds an empty vector under it.
        std::vector<api::FocusItem> copy = programs[name];
        co_return copy;
    }
};

// A lesson of 2400 s, the same 40 min that Rig::playing gives the engine, so fractions and
// remaining times agree whichever of the two they are computed from. Title and path are built from
// the id, and the export test expects "/m/1.mp3" for id 1.
api::FocusItem lesson(int64_t id, const char* program, uint32_t part = 1, uint32_t parts = 3,
                      api::FocusKind kind = api::FocusKind::course) {
    api::FocusItem f;
    f.item.id = id;
    f.item.title = "Lesson " + std::to_string(id);
    f.item.path = "/m/" + std::to_string(id) + ".mp3";
    f.item.duration = 2400;
    f.kind = kind;
    f.program = program;
    f.partNumber = part;
    f.partCount = parts;
    return f;
}

api::FocusProgram programme(const char* name, api::FocusKind kind, uint32_t parts = 3) {
    api::FocusProgram p;
    p.name = name;
    p.kind = kind;
    p.partCount = parts;
    p.totalDuration = 3600;
    return p;
}

// Holds a container wired to the fakes. The provider overrides capture `this`, so a Rig must stay
// where it was built. `q` is declared last and is therefore destroyed first, while the fields its
// overrides refer to still exist.
struct Rig {
    std::shared_ptr<FakeFocusApi> focusApi = std::make_shared<FakeFocusApi>();
    std::vector<std::pair<QString, QString>> saved;  // suggested name, text
    std::optional<QString> saveAnswer = QStringLiteral("/tmp/out.txt");
    bool saveFails = false;
    WatchState listened;
    std::unique_ptr<pt::Rig> q;
    Rig() {
        TextSaver saver = [this](QString name, QString text) -> QCoro::Task<std::optional<QString>> {
            // Recorded before the failure is thrown, so `saved` counts attempts, including those
            // that fail or are cancelled.
            saved.emplace_back(name, text);
            if (saveFails) throw std::runtime_error("read-only folder");
            co_return saveAnswer;
        };
        // `listened` is copied when the provider's body runs, not when the Rig is built, so a test
        // can fill it in after construction but has to do so before the state is first read.
        const state::FutureProvider<WatchState> fixed([this](state::Ref) -> QCoro::Task<WatchState> {
            WatchState copy = listened;
            co_return copy;
        });
        std::vector<state::Override> o{
            state::overrideWithValue(focusApiProvider, std::shared_ptr<FocusApi>(focusApi)),
            state::overrideWithValue(textSaverProvider, saver),
            state::overrideWith(listenStateProvider, fixed),
            state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(std::make_shared<pt::NullPlaybackStore>())),
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(std::make_shared<pt::NullSettingsStore>())),
        };
        q = std::make_unique<pt::Rig>(QJsonObject{}, std::move(o));
    }
    state::Container& c() { return *q->container; }
    pt::ScriptedEngine& engine() { return *q->engine; }
    template <class M>
    std::unique_ptr<M> model(double width = 1280) {
        // No QML engine makes the object here, so its steps are done by hand in the same order:
        // container and properties first, then componentComplete. The settling gives asynchronous
        // loads time to arrive before the test looks.
        auto m = std::make_unique<M>();
        m->setContainer(&c());
        m->setWidth(width);
        m->componentComplete();
        pt::settle(20);
        return m;
    }
    // Plays `item` as the queue's entry, with `chapters`, at `position`.
    void playing(const api::FocusItem& item, microseconds position, std::vector<engine::ChapterInfo> chapters = {},
                 double speed = 1.0) {
        // Registered before the queue starts, so that a lookup by id during the start already
        // finds the item.
        focusApi->entries[item.item.id] = item;
        pt::run(playFocus(q->queue(), {item}, 0));
        // Starts from the engine's current snapshot and changes only the fields the test cares
        // about; the rest stay as starting the queue left them. It has to come after playFocus,
        // whose own start would otherwise follow the scripted position.
        playback::PlaybackSnapshot s = engine().current();
        s.status = playback::PlaybackStatus::playing;
        s.position = position;
        s.duration = 40min;
        s.chapters = std::move(chapters);
        s.speed = speed;
        engine().send(s);
        pt::settle(20);
    }
};

// With the 40 min track these span 0 to 10, 10 to 20 and 20 to 40 min. The middle one has no
// title, which exercises the fallback name, and the last has no chapter after it.
std::vector<engine::ChapterInfo> three_chapters() {
    return {{0s, QStringLiteral("Intro")}, {10min, std::nullopt}, {20min, QStringLiteral("End")}};
}

}  // namespace

TEST(FocusPlayer, SkipsStopAtTheEnds) {
    test::app();
    Rig r;
    r.playing(lesson(1, "maths"), 4s);
    auto m = r.model<FocusPlayerModel>();
    // From 4 s, going back 10 s would give -6 s and is held at 0. The next skip counts from that
    // target, giving 30 s, not 34 s.
    m->skip(-10);
    m->skip(30);
    pt::settle();
    // Starting the track may have caused seeks of its own, so only the last two are compared.
    ASSERT_GE(r.engine().seeks.size(), 2u);
    EXPECT_EQ(r.engine().seeks[r.engine().seeks.size() - 2], 0us);
    EXPECT_EQ(r.engine().seeks.back(), 30s);
    // Ten seconds before the end, a skip of 30 s would land at 40:20 and is held at the duration,
    // 40:00.
    r.engine().at(40min - 10s);
    m->skip(30);
    pt::settle();
    EXPECT_EQ(r.engine().seeks.back(), 40min);
}

TEST(FocusPlayer, SpeedStepsAreSelectedWithinAHundredthAndRememberedPerProgramme) {
    test::app();
    Rig r;
    // 1.26 is a full hundredth from the 1.25 step and selects nothing; 1.255 below is half a
    // hundredth away and selects it.
    r.playing(lesson(1, "maths"), 0s, {}, 1.26);
    auto m = r.model<FocusPlayerModel>();
    // Asks the model for its speeds on each call, so the same lambda serves before and after the
    // engine's speed changes.
    auto selected = [&] {
        QStringList out;
        for (const QVariant& v : m->speeds())
            if (v.toMap().value("selected").toBool()) out << v.toMap().value("label").toString();
        return out;
    };
    EXPECT_TRUE(selected().isEmpty());
    playback::PlaybackSnapshot s = r.engine().current();
    s.speed = 1.255;
    r.engine().send(s);
    pt::settle();
    EXPECT_EQ(selected(), QStringList{QStringLiteral("1,25×")});
    QStringList labels;
    for (const QVariant& v : m->speeds()) labels << v.toMap().value("label").toString();
    EXPECT_EQ(labels, (QStringList{"0,8×", "1×", "1,25×", "1,5×", "1,75×", "2×"}));
    m->setSpeed(1.5);
    pt::settle(20);
    EXPECT_EQ(r.engine().speeds.back(), 1.5);
    // The remembered rate is filed under kind and programme name, not under the lesson's id, so
    // the other lessons of the programme share it.
    EXPECT_EQ(r.c().read(focusMemoryProvider).value().rateFor(QStringLiteral("course:maths")), 1.5);
    // A music track: the engine's speed alone.
    pt::run(r.q->queue().playAll({pt::library_entry("Song", 77)}));
    pt::settle(20);
    m->setSpeed(2.0);
    pt::settle(20);
    EXPECT_EQ(r.engine().speeds.back(), 2.0);
    // Still one rate, the course's: the song's 2.0 reached the engine but left nothing in the
    // memory.
    EXPECT_EQ(r.c().read(focusMemoryProvider).value().rates().size(), 1u);
}

TEST(FocusPlayer, BookmarksHighlightTheLastAddedAndMarkTheBar) {
    test::app();
    Rig r;
    r.playing(lesson(1, "maths"), 65'400ms, three_chapters());
    auto m = r.model<FocusPlayerModel>();
    // Starts on another tab so that the switch to the bookmarks made by addBookmark can be seen.
    m->setTab(QStringLiteral("chapters"));
    m->addBookmark();
    pt::wait_until([&] { return m->bookmarks().size() == 1; });
    EXPECT_EQ(m->tab(), QStringLiteral("bookmarks"));
    QVariantMap b = m->bookmarks()[0].toMap();
    // The position is 65.4 s and the bookmark is kept at the whole second: the clock reads 1:05
    // and the marker below is 65 / 2400, not 65.4 / 2400.
    EXPECT_EQ(b["clock"].toString(), QStringLiteral("1:05"));
    EXPECT_EQ(b["chapter"].toString(), QStringLiteral("Intro"));
    EXPECT_TRUE(b["highlighted"].toBool());
    EXPECT_EQ(b["semantic"].toString(), QStringLiteral("Bookmark 1:05"));
    // The same second again: one bookmark, still highlighted.
    m->addBookmark();
    pt::settle(20);
    EXPECT_EQ(m->bookmarks().size(), 1);
    // Markers: at 0 s the start, beyond the duration the end.
    test::settle(r.c().notifier(focusMemoryProvider).addMark(1, 0ms));
    test::settle(r.c().notifier(focusMemoryProvider).addMark(1, 50min));
    pt::settle();
    // Markers are fractions of the duration in order of position, not of adding: the one at 0 s
    // was added second and comes first. The one at 50 min would be 1.25 of the track and is held
    // at 1.
    EXPECT_EQ(m->markers(), (QVariantList{0.0, 65.0 / 2400.0, 1.0}));
    // An untitled chapter reads "Chapters 2" and is announced as "Episode 2".
    const QVariantMap second = m->chapters()[1].toMap();
    EXPECT_EQ(second["title"].toString(), QStringLiteral("Chapters 2"));
    EXPECT_EQ(second["semantic"].toString(), QStringLiteral("Episode 2"));
    EXPECT_TRUE(m->chapters()[0].toMap()["current"].toBool());
}

TEST(FocusPlayer, TheTimerStopsAtTheNextChapterAtTheSpeedOrAtTheEnd) {
    test::app();
    const struct {
        std::vector<engine::ChapterInfo> chapters;
        microseconds at;
        double speed;
        std::optional<milliseconds> after;  // none: at the end of the track
        const char* label;
    } cases[] = {
        {three_chapters(), 5min, 2.0, 150s, "Timer: end of chapter"},
        {three_chapters(), 25min, 1.0, std::nullopt, "Timer: end of chapter"},
        {{}, 5min, 1.0, std::nullopt, "Timer: end of file"},
    };
    for (const auto& c : cases) {
        // A new Rig for each case, so no timer or position carries over from the one before.
        Rig r;
        r.playing(lesson(1, "maths"), c.at, c.chapters, c.speed);
        auto m = r.model<FocusPlayerModel>();
        EXPECT_EQ(m->timerLabel(), QString::fromUtf8(c.label));
        m->toggleTimer();
        pt::settle();
        const playback::SleepTimer& t = r.c().read(playback::sleepTimerProvider);
        if (c.after) {
            ASSERT_TRUE(t.endsAt);
            // Measured from the rig's own clock rather than the system's, which is why an exact
            // number of milliseconds can be expected.
            EXPECT_EQ(r.q->clock->at.msecsTo(*t.endsAt), c.after->count());
        } else {
            EXPECT_TRUE(t.atEndOfTrack);
        }
        EXPECT_TRUE(m->timerOn());
        m->toggleTimer();
        pt::settle();
        EXPECT_FALSE(m->timerOn());
    }
}

TEST(FocusPlayer, KeysRepeatSkipsButNotBookmarks) {
    test::app();
    Rig r;
    r.playing(lesson(1, "maths"), 60s);
    auto m = r.model<FocusPlayerModel>();
    const size_t seeks = r.engine().seeks.size();
    EXPECT_TRUE(m->key(Qt::Key_Right, Qt::NoModifier, false));
    // The last argument marks an auto-repeated press. Holding the arrow keeps seeking, so two
    // presses make two seeks.
    EXPECT_TRUE(m->key(Qt::Key_Right, Qt::NoModifier, true));
    pt::settle();
    EXPECT_EQ(r.engine().seeks.size(), seeks + 2);
    // True means the key was handled, even though a repeated B adds nothing; otherwise holding it
    // down would fill the list.
    EXPECT_TRUE(m->key(Qt::Key_B, Qt::NoModifier, true));  // swallowed
    pt::settle(20);
    EXPECT_TRUE(m->bookmarks().isEmpty());
    EXPECT_TRUE(m->key(Qt::Key_B, Qt::NoModifier, false));
    pt::wait_until([&] { return m->bookmarks().size() == 1; });
    EXPECT_FALSE(m->key(Qt::Key_Space, Qt::NoModifier, false));  // left to the global shortcuts
}

TEST(FocusPlayer, EndsAtCountsTheSpeedAndAnUnloadedSpeedAsOne) {
    test::app();
    Rig r;
    r.playing(lesson(1, "maths"), 10min, {}, 2.0);
    auto m = r.model<FocusPlayerModel>();
    const QDateTime now(QDate(2026, 12, 1), QTime(10, 0));
    // Fixes the time of day at 10:00 so that the end estimate does not depend on when the test
    // runs.
    m->setNow([now] { return now; });
    // 30 of the 40 min are left, which take 15 min at double speed. The remaining time below is in
    // track time and is not divided by the speed.
    EXPECT_EQ(m->endsText(), QStringLiteral("Ends at 10:15 at 2×"));
    EXPECT_EQ(m->remainingText(), QStringLiteral("\u221230:00"));
    playback::PlaybackSnapshot s = r.engine().current();
    s.speed = 0;
    r.engine().send(s);
    pt::settle();
    // A speed of 0 counts as 1, which avoids dividing by zero: 30 min from 10:00 is 10:30.
    EXPECT_EQ(m->endsText(), QStringLiteral("Ends at 10:30 at 1×"));
}

TEST(FocusPlayer, ExportGoesThroughTheSaverWithASanitisedName) {
    test::app();
    Rig r;
    api::FocusItem item = lesson(1, "maths");
    item.item.title = "Part 1: What? <Intro>";
    r.playing(item, 65s, three_chapters());
    auto m = r.model<FocusPlayerModel>();
    test::settle(r.c().notifier(focusMemoryProvider).addMark(1, 65s));
    // The note finds its bookmark by track id and whole second, so 65 has to match the mark added
    // at 65 s.
    test::settle(r.c().notifier(focusMemoryProvider).setNote(1, 65, QStringLiteral("key idea")));
    QStringList notices;
    QObject::connect(m.get(), &FocusPlayerModel::notice, [&](const QString& t) { notices << t; });
    m->exportMarks();
    ASSERT_TRUE(pt::wait_until([&] { return notices.size() == 1; }));
    ASSERT_EQ(r.saved.size(), 1u);
    // The colon, the question mark and both angle brackets each become an underscore in the file
    // name, while the title inside the text keeps them.
    EXPECT_EQ(r.saved[0].first, QStringLiteral("Part 1_ What_ _Intro_ - Bookmarks.txt"));
    // Title, path and a blank line, then a line for the bookmark with its clock, its chapter and
    // its note.
    EXPECT_EQ(r.saved[0].second, QStringLiteral("Part 1: What? <Intro>\n/m/1.mp3\n\n1:05 · Intro · key idea\n"));
    EXPECT_EQ(notices[0], QStringLiteral("Bookmarks saved: /tmp/out.txt"));
    r.saveAnswer.reset();  // cancelled: nothing said
    m->exportMarks();
    pt::settle(20);
    EXPECT_EQ(notices.size(), 1);
    // `saveAnswer` is still empty, but the saver throws before returning it, so this is a failure
    // and not a cancellation, and the user is told.
    r.saveFails = true;
    m->exportMarks();
    ASSERT_TRUE(pt::wait_until([&] { return notices.size() == 2; }));
    // The notice is a fixed sentence; the exception's own text does not appear in it.
    EXPECT_EQ(notices[1], QStringLiteral("The bookmarks could not be saved in this folder."));
}

// The Text tab reads the transcript off the UI thread: a FIFO named like the .txt beside the book
// neither holds the window nor counts as a transcript, and the .vtt beside it is shown once read.
TEST(FocusPlayer, TheTranscriptIsReadOffTheUiThreadAndAFifoNamedLikeItIsSkipped) {
    test::app();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.mp3"));
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("book.txt")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    {
        QFile vtt(dir.filePath(QStringLiteral("book.vtt")));
        ASSERT_TRUE(vtt.open(QIODevice::WriteOnly));
        vtt.write("WEBVTT\n\n1\n00:00:00.000 --> 00:00:02.000\n<v Ann>Chapter one</v>\n");
    }
    // Should a read wait on the FIFO, a writer comes after 3 s and lets it go on, late.
    std::thread writer([fifo] {
        std::this_thread::sleep_for(3s);
        // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is reading, so the
        // thread ends either way. A reader blocked in open is released by it.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    Rig r;
    api::FocusItem item = lesson(1, "novel", 1, 1, api::FocusKind::audiobook);
    item.item.path = book.toStdString();
    r.playing(item, 5s);
    auto m = r.model<FocusPlayerModel>();
    QElapsedTimer held;
    held.start();
    m->setTab(QStringLiteral("text"));
    // The limit lies well under the writer's 3 s, so a tab change that waited on the FIFO would
    // exceed it.
    EXPECT_LT(held.elapsed(), 1000);
    EXPECT_EQ(m->transcript(), QString());  // loading: the placeholder shows
    // Only the spoken text remains: the header, the cue number, the timing line and the voice tag
    // are dropped.
    EXPECT_TRUE(pt::wait_until([&] { return m->transcript() == QStringLiteral("Chapter one"); }));
    // The thread has to be joined before it goes out of scope, or the program terminates. That is
    // why the checks since its start are EXPECTs: a failing ASSERT would return before this line.
    writer.join();
}

TEST(FocusPlayer, NothingPlayingAndAMusicTrack) {
    test::app();
    Rig r;
    auto m = r.model<FocusPlayerModel>();
    EXPECT_FALSE(m->hasEntry());
    // With no track there is nothing to bookmark, so the key is reported as not handled, unlike B
    // during playback.
    EXPECT_FALSE(m->key(Qt::Key_B, Qt::NoModifier, false));
    pt::run(r.q->queue().playAll({pt::library_entry("Song", 77)}));
    pt::settle(20);
    EXPECT_TRUE(m->hasEntry());
    // A track that is no focus item has no kind, part or programme to name. Bookmarks work all the
    // same, because they are filed by track id, here 77.
    EXPECT_EQ(m->headerLine(), QString());
    m->addBookmark();
    pt::wait_until([&] { return m->bookmarks().size() == 1; });
    EXPECT_EQ(r.c().read(focusMemoryProvider).value().marksOf(77).size(), 1u);
}

TEST(FocusPlayer, TheHeaderLineNamesKindPartAndDetail) {
    test::app();
    Rig r;
    api::FocusProgram p = programme("maths", api::FocusKind::course);
    p.author = "Prof. Rakoto";
    r.focusApi->lib.programs = {p};
    r.playing(lesson(1, "maths", 2, 12), 0s);
    auto m = r.model<FocusPlayerModel>();
    // The author comes from the library's programme, not from the lesson, and the two load
    // separately, so the line may first appear without it.
    pt::wait_until([&] { return !m->headerLine().isEmpty() && m->headerLine().contains("RAKOTO"); });
    EXPECT_EQ(m->headerLine(), QStringLiteral("COURSE 2 OF 12 · PROF. RAKOTO"));
}

// Tests a plain function of the items, the listening state and the current id, so no application
// or container is needed.
TEST(ProgramItems, RowStatesOfACourse) {
    const std::vector<api::FocusItem> items{lesson(1, "c"), lesson(2, "c"), lesson(3, "c")};
    WatchState w;
    w.seen = {1};
    w.positions[2] = 300s;
    // Newest first: lesson 2 was heard last, so it stands in as the current row when no id is
    // given.
    w.recent = {2, 1};
    // Nothing current: the last listened stands in.
    auto s = item_row_states(items, w, std::nullopt);
    EXPECT_TRUE(s[0].done && !s[0].current);
    EXPECT_TRUE(s[1].started && s[1].current);
    EXPECT_TRUE(!s[2].done && !s[2].current && !s[2].started);
    // A music track current: lesson 2 keeps its started state but is no longer current.
    s = item_row_states(items, w, std::optional<int64_t>(99));
    EXPECT_TRUE(s[1].started && !s[1].current);
    // Finished and current.
    s = item_row_states(items, w, std::optional<int64_t>(1));
    EXPECT_TRUE(s[0].done && s[0].current);
}

TEST(ProgramItems, TapPlaysTheWholeProgrammeFromTheRowAndAnUnknownNameIsAPodcast) {
    test::app();
    Rig r;
    r.focusApi->programs[QStringLiteral("c")] = {lesson(1, "c"), lesson(2, "c"), lesson(3, "c")};
    // Built by hand because the name has to be set before componentComplete, which Rig::model
    // calls itself.
    auto m = std::make_unique<ProgramItemsModel>();
    m->setContainer(&r.c());
    m->setName(QStringLiteral("c"));
    m->componentComplete();
    pt::wait_until([&] { return m->rows().size() == 3; });
    // Rows count from 0, so this is Lesson 3; the two before it join the queue as well.
    m->play(2);
    pt::wait_until([&] { return r.q->state().order.size() == 3; });
    EXPECT_EQ(r.q->currentTitle(), QStringLiteral("Lesson 3"));
    EXPECT_EQ(m->header(), QStringLiteral("Podcast · c"));
    r.focusApi->lib.programs = {programme("c", api::FocusKind::course)};
    // The fake does not announce changes, so the cached library has to be dropped before the new
    // programme can show in the header.
    r.c().invalidate(focusLibraryProvider);
    pt::wait_until([&] { return m->header().startsWith("Course"); });
    EXPECT_EQ(m->header(), QStringLiteral("Course · c"));
}

TEST(FocusScreen, SummaryFiltersAndTheSidePanel) {
    test::app();
    Rig r;
    for (const auto& [name, kind] : {std::pair{"News", api::FocusKind::podcast}, std::pair{"Maths", api::FocusKind::course},
                                     std::pair{"Dune", api::FocusKind::audiobook}})
        r.focusApi->lib.programs.push_back(programme(name, kind));
    r.focusApi->lib.podcasts = 1;
    r.focusApi->lib.courses = 1;
    r.focusApi->lib.audiobooks = 1;
    // 1.5 hours, shown as "2 h" in whole hours. The three programmes add up to 3 h, so the summary
    // must take the library's own total rather than their sum.
    r.focusApi->lib.totalDuration = 5400;
    r.listened.recent = {3};
    r.listened.positions[3] = 10min;
    r.focusApi->entries[3] = lesson(3, "Maths", 1, 3);
    r.c().notifier(focusMemoryProvider);
    test::settle(r.c().notifier(focusMemoryProvider).setRate(QStringLiteral("course:maths"), 2.0));
    auto m = r.model<FocusScreenModel>();
    m->setInitialFilter(QStringLiteral("books"));
    // Lesson 3 has been started but belongs to a course, so the books filter leaves nothing in
    // progress and the panel falls back to the only audiobook.
    ASSERT_TRUE(pt::wait_until([&] { return m->phase() == "content" && m->inProgress().size() == 0; }));
    EXPECT_EQ(m->title(), QStringLiteral("Audiobooks"));
    EXPECT_EQ(m->summary(), QStringLiteral("1 podcast · 1 course · 1 audiobook · 2 h"));
    EXPECT_EQ(m->panelName(), QStringLiteral("Dune"));
    m->setFilter(QStringLiteral("all"));
    ASSERT_TRUE(pt::wait_until([&] { return m->inProgress().size() == 1; }));
    EXPECT_EQ(m->title(), QStringLiteral("Audiobooks"));  // follows the route, not the filter
    // The newest item in progress names the panel's programme; a tap moves it.
    EXPECT_EQ(m->panelName(), QStringLiteral("Maths"));
    const QVariantMap card = m->inProgress()[0].toMap();
    // 10 of 40 min is 0.25. The 30 min left become 15 at the rate of 2 remembered for the course,
    // although nothing is playing.
    EXPECT_DOUBLE_EQ(card["progress"].toDouble(), 0.25);
    EXPECT_EQ(card["left"].toString(), QStringLiteral("15 min left at 2×"));
    m->tapProgram(QStringLiteral("News"));
    EXPECT_EQ(m->panelName(), QStringLiteral("News"));
    EXPECT_TRUE(m->programs()[0].toMap()["selected"].toBool());
    // No course in the catalogue is kept by "courses" when Maths is gone.
    r.focusApi->lib.programs.erase(r.focusApi->lib.programs.begin() + 1);
    r.c().invalidate(focusLibraryProvider);
    m->setFilter(QStringLiteral("courses"));
    ASSERT_TRUE(pt::wait_until([&] { return m->programs().isEmpty(); }));
    // The tapped programme, News, still exists but is a podcast, so it does not keep the panel
    // open under this filter.
    EXPECT_FALSE(m->hasPanel());
}

TEST(FocusScreen, AFailedLoadHandsItsTextToTheErrorViewAndRetryClearsIt) {
    test::app();
    Rig r;
    // Contains SQLite's message for a corrupt database, so the same text can be checked both as
    // the shown detail and as the sign of a damaged library.
    r.focusApi->failure = "library: database disk image is malformed";
    auto m = r.model<FocusScreenModel>();
    ASSERT_TRUE(pt::wait_until([&] { return m->phase() == "error"; }));
    // The details the card shows and copies, and what makes it read "Library needs repair".
    EXPECT_TRUE(m->error().contains(QStringLiteral("database disk image is malformed"))) << m->error().toStdString();
    EXPECT_TRUE(views::is_damaged_library(m->error()));
    // Cleared before the retry because library() looks at `failure` on each call. The programme
    // added next gives the reloaded screen something to show.
    r.focusApi->failure.reset();
    r.focusApi->lib.programs.push_back(programme("News", api::FocusKind::podcast));
    m->retry();
    ASSERT_TRUE(pt::wait_until([&] { return m->phase() == "content"; }));
    EXPECT_TRUE(m->error().isEmpty());
}
