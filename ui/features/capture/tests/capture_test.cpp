// The screenshot feature without a runner: settings read and written through a memory store, the
// delivery's files and bitmaps, and the controller and hot-key registration against a scripted
// screen-tools client.
#include <gtest/gtest.h>
#include <future>
#include <thread>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_screen_tools.hpp"
#include "kestova/capture/capture_controller.hpp"
#include "kestova/capture/capture_keys.hpp"
#include "memory_store.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::capture;
using capture::testing::FakeScreenTools;
using capture::testing::MemoryStore;
using shell::KeySpec;
namespace test = kestova::ui::testing;

namespace {

// The text is wrapped in an array because a JSON document has an object or an array at its top,
// while the callers may want another kind of value. Text that does not parse leaves an empty
// array, and at(0) then gives an undefined value.
QJsonValue json(const char* text) {
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return d.array().at(0);
}

// QJsonObject keeps its keys sorted, so the compact text does not depend on the order in which
// fields were inserted and can be compared as a string. A value that is not an object comes out as
// {}.
QString stored_text(const QJsonValue& v) { return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)); }

// Scripted encoder of the core: writes the output, or fails.
class FakeApi final : public CaptureApi {
public:
    QString dir;
    bool fail = false;
    bool killed = false;  // the app dies for real while the picture is encoded
    std::chrono::milliseconds takes{0};
    std::vector<QString> inputs;
    QString defaultDir() override { return dir; }
    QCoro::Task<void> encode(QString input, QString output, QString format) override {
        // Recorded before the steps that can fail, so a test can look at the source path of a
        // failed encode too.
        inputs.push_back(input);
        // SIGKILL cannot be caught: no destructor and no cleanup code of the process runs after
        // this line.
        if (killed) ::kill(::getpid(), SIGKILL);
        // The sleep suspends only this coroutine, so a second save can start and reach its own
        // encode meanwhile. With the default of 0 the encode runs through without suspending.
        if (takes.count() > 0) co_await QCoro::sleepFor(takes);
        if (fail) throw std::runtime_error("encode_failed");
        QFile f(output);
        f.open(QIODevice::WriteOnly);
        // The output is a marker text and not a picture, so tests may check the names of encoded
        // files but cannot load them as images.
        f.write("encoded " + format.toUtf8());
        co_return;
    }
};

// Puts the fakes in place of the real providers in a container of its own. The container shares
// the fakes by pointer, so a test can still change them after start(); withApi is read once, in
// start(), and has to be set before it. The services and the listener capture this, so a started
// Rig must stay where it is.
struct Rig {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakeScreenTools> tools = std::make_shared<FakeScreenTools>();
    std::shared_ptr<FakeApi> api = std::make_shared<FakeApi>();
    bool withApi = true;
    QTemporaryDir folder;
    QDateTime now{QDate(2025, 3, 7), QTime(14, 5, 30)};
    std::unique_ptr<state::Container> c;
    std::vector<CaptureEvent> events;
    state::Stream<CaptureEvent> stream;

    void start() {
        api->dir = folder.path() + QStringLiteral("/Captures");
        CaptureServices s;
        // Asks the field on each call, so a test that changes now moves the clock of a running
        // controller.
        s.now = [this] { return now; };
        // A file that cannot be opened reads as empty bytes, the same as an empty file.
        s.readBytes = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // One "second" of the delay setting lasts 20 ms here, so a delay of 5 takes about 100 ms.
        s.secondMs = 20;
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(store)),
            state::overrideWithValue(screenToolsProvider, std::shared_ptr<ScreenTools>(tools)),
            state::overrideWithValue(captureApiProvider, withApi ? std::shared_ptr<CaptureApi>(api) : nullptr),
            state::overrideWithValue(captureServicesProvider, s)});
        // The listener is attached right after the container is built, before a test can trigger a
        // capture, so events holds what was sent from the first one on.
        stream = ctl().events();
        stream.listen([this](const CaptureEvent& e) { events.push_back(e); });
    }
    CaptureController& ctl() { return c->notifier(captureProvider); }
    CaptureSettingsController& settings() { return c->notifier(captureSettingsProvider); }
    void loaded() { ASSERT_TRUE(test::settle(settings().loaded()).done); }
    // Returns once the change has settled, write included. A failing ASSERT leaves only this
    // helper, as in loaded(): the calling test is marked as failed but runs on.
    void change(std::function<CaptureSettings(CaptureSettings)> fn) {
        auto done = test::settle(settings().change([fn](const CaptureSettings& s) { return fn(s); }));
        ASSERT_TRUE(done.value) << done.other_text();
    }
    // n counts the events since start() and not the new ones: after one earlier event, a test
    // waits for 2. Gives up with false after five seconds.
    bool waitEvents(size_t n) { return test::spin_until([&] { return events.size() >= n; }, std::chrono::seconds(5)); }
    // Names only, sorted, without subfolders. A capture folder that was never made gives an empty
    // list, so this can be asked before the first save.
    QStringList saved() const { return QDir(api->dir).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

TEST(CaptureSettings, StoredFormIsReadLenientlyFieldByField) {
    const CaptureSettings d;
    // The defaults write back as the documented form.
    EXPECT_EQ(stored_text(d.toJson()),
              QStringLiteral(R"({"copy":true,"cursor":false,"delay":0,"folder":null,"format":"png",)"
                             R"("keys":{"full":"alt+shift+99","record":"alt+114","region":"alt+99"},"preview":true,"sound":false})"));
    // Neither a null value nor an array has fields to read, so the result is the defaults and not
    // an error. The third check closes the circle: what toJson() writes, fromJson() reads back
    // unchanged.
    EXPECT_EQ(CaptureSettings::fromJson(QJsonValue()), d);
    EXPECT_EQ(CaptureSettings::fromJson(json("[1, 2]")), d);
    EXPECT_EQ(CaptureSettings::fromJson(d.toJson()), d);

    struct Case {
        const char* stored;
        std::function<bool(const CaptureSettings&)> holds;
        const char* what;
    } cases[] = {
        {R"({"keys": {"region": null}})", [](const CaptureSettings& s) {
             // A null key differs from a missing one: region is present and null, so it has no
             // shortcut, while full and record are absent and keep their defaults, found at
             // positions 1 and 2.
             return !s.keyOf(CaptureShortcut::region) && s.keyOf(CaptureShortcut::full) == CaptureSettings::defaultKeys()[1] &&
                    s.keyOf(CaptureShortcut::record) == CaptureSettings::defaultKeys()[2];
         }, "null turns the area shortcut off, the others keep theirs"},
        {R"({"keys": {"full": "alt+nope"}})", [](const CaptureSettings& s) { return !s.keyOf(CaptureShortcut::full); },
         "an undecodable text turns the shortcut off"},
        {R"({"keys": {"record": "ctrl+shift+112"}})", [](const CaptureSettings& s) {
             // 112 is the key code; ctrl and shift set the first and the third flag, and the one
             // between them stays false.
             return s.keyOf(CaptureShortcut::record) == KeySpec{112, true, false, true};
         }, "a text decodes"},
        {R"({"delay": 4})", [](const CaptureSettings& s) { return s.delay == 0; }, "delay 4 reads 0"},
        {R"({"delay": 10})", [](const CaptureSettings& s) { return s.delay == 10; }, "delay 10 kept"},
        {R"({"delay": 5.5})", [](const CaptureSettings& s) { return s.delay == 0; }, "a fraction reads 0"},
        {R"({"format": "gif"})", [](const CaptureSettings& s) { return s.format == "png"; }, "gif reads png"},
        {R"({"format": "webp"})", [](const CaptureSettings& s) { return s.format == "webp"; }, "webp kept"},
        {R"({"folder": ""})", [](const CaptureSettings& s) { return !s.folder; }, "an empty folder reads none"},
        {R"({"folder": "/x"})", [](const CaptureSettings& s) { return s.folder == QStringLiteral("/x"); }, "folder"},
        {R"({"copy": "no", "preview": 0})", [](const CaptureSettings& s) { return s.copy && s.preview; },
         "non-booleans read true for copy and preview"},
        {R"({"sound": 1, "cursor": "yes"})", [](const CaptureSettings& s) { return !s.sound && !s.cursor; },
         "non-booleans read false for sound and cursor"},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(CaptureSettings::fromJson(json(c.stored)))) << c.what;
}

TEST(CaptureSettings, ChangesBeforeTheLoadWinAndWritesAreChainedToTheNewest) {
    test::app();
    Rig r;
    // Both stored fields differ from the defaults, so a load that got through would show in the
    // format checked further down.
    r.store->values[QStringLiteral("capture")] = json(R"({"format": "jpg", "delay": 3})");
    r.start();
    // A change before the stored value arrived applies to the defaults and is not undone by the load.
    auto early = test::settle(r.settings().change([](const CaptureSettings& s) {
        CaptureSettings c = s;
        c.sound = true;
        return c;
    }));
    ASSERT_TRUE(early.value);
    r.loaded();
    EXPECT_TRUE(r.settings().current().sound);
    // png and not the stored jpg: the early change published a whole settings object made from the
    // defaults, and the load that comes after it is dropped as a whole. The stored fields are not
    // merged in, even those the change did not touch.
    EXPECT_EQ(r.settings().current().format, "png");

    // Three changes in a row: the first is written, the middle one is overtaken, the last wins.
    r.store->writes.clear();
    std::vector<test::Settled<void>> done;
    for (int d : {3, 5, 10}) {
        // A QCoro task starts at once and runs on when its handle is dropped, so the loop issues
        // the three changes without waiting between them. The write of 3 is under way when 5 and
        // 10 arrive; 10 replaces 5 as the waiting value, so the store sees 3 and then 10.
        r.settings().change([d](const CaptureSettings& s) {
            CaptureSettings c = s;
            c.delay = d;
            return c;
        });
    }
    ASSERT_TRUE(test::spin_until([&] { return r.store->writes.size() >= 2; }));
    // The condition is never true, so this just lets events run for 30 ms. A third write that
    // should not happen gets the time to show up before the count is checked.
    test::spin_until([] { return false; }, std::chrono::milliseconds(30));
    ASSERT_EQ(r.store->writes.size(), 2u);
    EXPECT_EQ(r.store->writes[0].second.toObject().value("delay").toInt(), 3);
    EXPECT_EQ(r.store->writes[1].second.toObject().value("delay").toInt(), 10);
    EXPECT_EQ(r.store->values["capture"].toObject().value("delay").toInt(), 10);

    // A failed write reaches its caller; the value stays published.
    r.store->failWrites = 1;
    auto failed = test::settle(r.settings().change([](const CaptureSettings& s) {
        CaptureSettings c = s;
        c.cursor = true;
        return c;
    }));
    EXPECT_TRUE(failed.error);
    EXPECT_TRUE(r.settings().current().cursor);
}

TEST(CaptureDelivery, NamesBitmapsAndCuts) {
    const QDateTime t(QDate(2025, 3, 7), QTime(14, 5, 59));
    // Seconds are cut off and not rounded: 14:05:59 still gives 14-05. Number 1 adds no suffix;
    // numbering becomes visible from (2) on.
    EXPECT_EQ(captureFileName(t, "png", 1), "Capture 2025-03-07 14-05.png");
    EXPECT_EQ(captureFileName(t, "jpg", 2), "Capture 2025-03-07 14-05 (2).jpg");
    // The year is written without padding, 987 and not 0987, while the hour 9 becomes 09.
    EXPECT_EQ(captureFileName(QDateTime(QDate(987, 12, 31), QTime(9, 0)), "webp", 1), "Capture 987-12-31 09-00.webp");

    // 2 × 1, red then green: 62 bytes, bottom-up BGRA with alpha forced to 255.
    const uchar rgba[] = {255, 0, 0, 10, 0, 255, 0, 0};
    // 54 bytes of headers and 2 × 1 pixels of 4 bytes make 62.
    const QByteArray bmp = bmpFromRgba(2, 1, rgba);
    ASSERT_EQ(bmp.size(), 62);
    EXPECT_EQ(bmp.left(2), "BM");
    // Red and blue change places: ff 00 00 turns into 00 00 ff. The alphas 10 and 0 of the input
    // both come out as ff.
    EXPECT_EQ(bmp.mid(54).toHex(' '), "00 00 ff ff 00 ff 00 ff");
    // These are the low bytes of little-endian header fields: the offset of the pixel data, the
    // size of the info header and the bits per pixel. A reader of the bitmap relies on them to
    // find and decode the rows.
    EXPECT_EQ(uchar(bmp[10]), 54);
    EXPECT_EQ(uchar(bmp[14]), 40);
    EXPECT_EQ(uchar(bmp[28]), 32);
    // Rows bottom-up: the first row of the file is the picture's last one.
    const uchar two_rows[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The second row 5 6 7 comes first, as 07 06 05, and then 1 2 3 as 03 02 01; the alphas 8 and
    // 4 are replaced.
    EXPECT_EQ(bmpFromRgba(1, 2, two_rows).mid(54).toHex(' '), "07 06 05 ff 03 02 01 ff");

    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setPixelColor(99, 49, Qt::yellow);
    struct Cut {
        ScreenRect rect;
        QSize size;
    } cuts[] = {
        {{10, 10, 10.4, 20}, {1, 10}},    // 0.4 pixels wide gives 1
        {{90, 40, 130, 80}, {10, 10}},    // cut at the picture's border
        {{-20, -5, 30, 20}, {30, 20}},
        {{0, 0, 100, 50}, {100, 50}},
    };
    for (const Cut& c : cuts) EXPECT_EQ(cropImage(picture, c.rect).size(), c.size) << c.rect.left << "," << c.rect.top;
    // Sizes alone would not show where the cut was taken. The part from 90 to 100 across and 40 to
    // 50 down is left, so its pixel (9, 9) is the picture's (99, 49), the only yellow one.
    EXPECT_EQ(cropImage(picture, {90, 40, 130, 80}).pixelColor(9, 9), QColor(Qt::yellow));
}

TEST(CaptureDelivery, SavesUnderFreeNamesAndFallsBackToPng) {
    test::app();
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Pictures/Kestova";
    const QDateTime t(QDate(2025, 3, 7), QTime(14, 5));
    auto api = std::make_shared<FakeApi>();
    api->dir = folder;
    const QByteArray png = encodePng(FakeScreenTools::solid(4, 4, Qt::green));
    CaptureSettings s;

    // Both saves carry the same minute, so the second finds the plain name taken and moves on to
    // (2).
    auto first = test::settle(saveCapture(s, png, api, t));
    auto second = test::settle(saveCapture(s, png, api, t));
    ASSERT_TRUE(first.value && second.value) << first.other_text();
    EXPECT_EQ(QFileInfo(*first.value->path).fileName(), "Capture 2025-03-07 14-05.png");
    EXPECT_EQ(QFileInfo(*second.value->path).fileName(), "Capture 2025-03-07 14-05 (2).png");
    QFile f(*first.value->path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // PNG data goes to the file byte for byte, without being encoded a second time.
    EXPECT_EQ(f.readAll(), png);
    EXPECT_FALSE(first.value->pngFallback);

    // JPG through a working encoder: only the .jpg stays, its source is gone.
    s.format = "jpg";
    auto jpg = test::settle(saveCapture(s, png, api, t));
    ASSERT_TRUE(jpg.value);
    // Numbers are counted per extension: two PNG files of this minute exist already, yet the first
    // JPG gets the plain name.
    EXPECT_EQ(QFileInfo(*jpg.value->path).fileName(), "Capture 2025-03-07 14-05.jpg");
    EXPECT_FALSE(jpg.value->pngFallback);
    ASSERT_EQ(api->inputs.size(), 1u);
    const QFileInfo source(api->inputs[0]);
    // The encoder reads its input from a file, so the PNG is first written under the output's name
    // plus .source.png, in a folder of its own below the system's temporary folder and not beside
    // the pictures.
    EXPECT_EQ(source.fileName(), "Capture 2025-03-07 14-05.jpg.source.png");
    EXPECT_EQ(source.dir().dirName().left(11), "kv-capture-");
    EXPECT_EQ(QDir::cleanPath(source.dir().path() + "/.."), QDir::cleanPath(QDir::tempPath()));
    // The private folder itself has to go, not only the file in it.
    EXPECT_FALSE(source.dir().exists());

    // A failing encoder: PNG under the next free PNG name, with the fallback flag; no source left.
    api->fail = true;
    auto fallback = test::settle(saveCapture(s, png, api, t));
    ASSERT_TRUE(fallback.value);
    // The fallback searches again among the PNG names, where the plain one and (2) are taken,
    // instead of reusing the number of the failed JPG.
    EXPECT_EQ(QFileInfo(*fallback.value->path).fileName(), "Capture 2025-03-07 14-05 (3).png");
    EXPECT_TRUE(fallback.value->pngFallback);
    // The complete listing also shows that the failed encode left no second .jpg behind. A space
    // sorts before a dot, which puts the numbered names ahead of the plain one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"Capture 2025-03-07 14-05 (2).png", "Capture 2025-03-07 14-05 (3).png",
                           "Capture 2025-03-07 14-05.jpg", "Capture 2025-03-07 14-05.png"}));

    // Without the core WebP falls back at once; without a folder nothing is written anywhere.
    s.format = "webp";
    s.folder = dir.path() + "/own";
    // The folder is given in the settings, so the save needs no core to ask for the default one.
    // It does not exist yet and is made on the way.
    auto bare = test::settle(saveCapture(s, png, nullptr, t));
    ASSERT_TRUE(bare.value);
    EXPECT_TRUE(bare.value->pngFallback);
    EXPECT_EQ(QFileInfo(*bare.value->path).dir().path(), dir.path() + "/own");
    CaptureSettings nowhere;
    // With neither a folder in the settings nor a core that could name the default, there is no
    // place to save to, and the task ends with an error instead of choosing one.
    EXPECT_TRUE(test::settle(saveCapture(nowhere, png, nullptr, t)).error);

    // A file name taken by a symbolic link is never written through.
    QFile::link(dir.path() + "/elsewhere.png", folder + "/Capture 2025-03-07 14-06.png");
    CaptureSettings plain;
    plain.folder = folder;
    auto beside = test::settle(saveCapture(plain, png, api, QDateTime(QDate(2025, 3, 7), QTime(14, 6))));
    ASSERT_TRUE(beside.value);
    EXPECT_EQ(QFileInfo(*beside.value->path).fileName(), "Capture 2025-03-07 14-06 (2).png");
    EXPECT_FALSE(QFile::exists(dir.path() + "/elsewhere.png"));
}

// A file beside the chosen name that looks like a source is left alone, and two saves of one
// minute encoding at once get a name each.
TEST(CaptureDelivery, ASaveNeverRemovesASourceItDidNotMake) {
    test::app();
    QTemporaryDir dir;
    const QDateTime t(QDate(2025, 3, 7), QTime(14, 5));
    auto api = std::make_shared<FakeApi>();
    CaptureSettings s;
    s.folder = dir.path();
    s.format = "webp";
    // The same pattern as a real source name, output name plus .source.png, but placed in the
    // capture folder, where a cleanup going by names alone would hit it.
    const QString held = dir.path() + "/Capture 2025-03-07 14-05.webp.source.png";
    write_new_file(held, "another save's picture", 0600, false);
    api->takes = std::chrono::milliseconds(100);
    const QByteArray png = encodePng(FakeScreenTools::solid(4, 4, Qt::red));
    // Starts at once but is not waited for yet. The settle() of the second save on the next line
    // lets both go on, and the 100 ms of each encode overlap.
    auto first = saveCapture(s, png, api, t);
    auto second = test::settle(saveCapture(s, png, api, t));
    auto saved = test::settle(std::move(first));
    ASSERT_TRUE(saved.value && second.value) << saved.other_text() << second.other_text();
    // The fake writes its output only after the sleep, so a name merely found free before encoding
    // could look free to both saves. Each must still end with a file of its own.
    EXPECT_EQ(QFileInfo(*saved.value->path).fileName(), "Capture 2025-03-07 14-05.webp");
    EXPECT_EQ(QFileInfo(*second.value->path).fileName(), "Capture 2025-03-07 14-05 (2).webp");
    EXPECT_FALSE(saved.value->pngFallback);
    QFile f(held);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "another save's picture");
}

// The app that dies below while its picture is encoded.
TEST(CaptureDelivery, KilledWhileEncodingRole) {
    const QString folder = qEnvironmentVariable("KV_CAPTURE_KILLED_FOLDER");
    // The variable is set only in the child started by the next test; an ordinary run of the suite
    // skips this one.
    if (folder.isEmpty()) GTEST_SKIP() << "the other side of AKillDuringTheEncodeLeavesNothingInThePictures";
    test::app();
    auto api = std::make_shared<FakeApi>();
    // The process ends inside encode(), so the _exit(3) below is reached only when the encode was
    // not, and the parent can tell the two apart by the status.
    api->killed = true;
    CaptureSettings s;
    s.folder = folder;
    s.format = "jpg";
    (void)test::settle(saveCapture(s, encodePng(FakeScreenTools::solid(4, 4, Qt::blue)), api, QDateTime::currentDateTime()));
    ::_exit(3);
}

// A real SIGKILL while the core encodes a JPG: nothing of the save stands in the capture folder.
TEST(CaptureDelivery, AKillDuringTheEncodeLeavesNothingInThePictures) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Pictures";
    const QString temp = dir.path() + "/tmp";  // the child's system temporary folder
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(temp));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The environment is changed after the fork, so only the child sees it. Running the test
    // binary again gives the child a fresh process with just the role test selected; 127 stands
    // for an exec that failed.
    if (child == 0) {
        ::setenv("KV_CAPTURE_KILLED_FOLDER", QFile::encodeName(folder).constData(), 1);
        ::setenv("TMPDIR", QFile::encodeName(temp).constData(), 1);
        ::execl("/proc/self/exe", "capture-app", "--gtest_filter=CaptureDelivery.KilledWhileEncodingRole", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An empty folder proves nothing unless the child got as far as the encode. A skipped role, an
    // exit with 3 or a failed exec would leave it empty as well, and this line rules them out.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // Hidden and system entries are included, so a leftover with a dot name or a broken link would
    // be found too.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

// A name that cannot be looked at ends the search with its error instead of trying every number.
TEST(CaptureDelivery, TheFreeNameSearchGivesUpOnAnUnreadableName) {
    QTemporaryDir dir;
    const QString notAFolder = dir.path() + "/plain";
    // A plain file stands where the folder should be, so looking up a name below it fails with an
    // error that means neither "taken" nor "free".
    write_new_file(notAFolder, "x", 0644, false);
    // Shared with the thread, which may outlive this test: if the wait below times out, the test
    // returns while the detached thread still holds the promise.
    auto answer = std::make_shared<std::promise<std::string>>();
    std::thread([answer, notAFolder] {
        try {
            freeCapturePath(notAFolder, QDateTime(QDate(2025, 3, 7), QTime(14, 5)), "png");
            answer->set_value("a name");
        } catch (const std::exception& e) {
            answer->set_value(e.what());
        }
    }).detach();  // a search that never ends is left behind
    auto future = answer->get_future();
    // Must come before get(), which would block for as long as the search runs.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the search does not end";
    const std::string text = future.get();
    // The name in the message carries no number, so the search stopped at its first candidate.
    EXPECT_NE(text.find("cannot look at " + notAFolder.toStdString() + "/Capture 2025-03-07 14-05.png"), std::string::npos) << text;
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
}

// Screen pictures are stored compressed: a picture of a few flat areas is a small part of its
// raw size.
TEST(CaptureDelivery, PngIsCompressed) {
    test::app();
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(QColor(30, 30, 40));
    // Squares of 40 pixels in two colours on a plain border: flat areas with many hard edges, much
    // like windows on a screen.
    for (int y = 100; y < 900; ++y)
        for (int x = 200; x < 1400; ++x) picture.setPixelColor(x, y, (x / 40 + y / 40) % 2 ? Qt::white : QColor(0, 90, 200));
    const QByteArray png = encodePng(picture);
    // A twentieth of the 4,800,000 bytes that three bytes per pixel would take, so the limit is
    // 240,000.
    EXPECT_LT(png.size(), 1600 * 1000 * 3 / 20) << png.size();
    // Comparing QImages takes the format into account, and the decoder may choose another one,
    // hence the conversion before the check for equal pixels.
    EXPECT_EQ(QImage::fromData(png, "png").convertToFormat(QImage::Format_RGB32), picture);
}

TEST(CaptureSession, ScreensFollowTheOriginAndTheZoneCentre) {
    CaptureSession s;
    s.image = QImage(3840, 1080, QImage::Format_RGB32);
    s.origin = {-1920, 0, 1920, 1080};
    // Monitors come in desktop coordinates and are stored relative to the picture, by subtracting
    // the origin: 0 − (−1920) = 1920 for the second one. The third would start at 6920, beyond the
    // picture's width of 3840.
    place_screens(s, {{false, {-1920, 0, 0, 1080}}, {true, {0, 0, 1920, 1080}}, {false, {5000, 0, 6000, 800}}},
                  ScreenRect{0, 0, 1920, 1080});
    ASSERT_EQ(s.screens.size(), 2u) << "a monitor outside the picture is left out";
    EXPECT_EQ(s.screens[1], (ScreenRect{1920, 0, 3840, 1080}));
    EXPECT_EQ(s.mouseScreen, s.screens[1]);
    // The zone's centre is x = 1920, where the left screen ends and the right one begins. A screen
    // includes its left edge and excludes its right one.
    EXPECT_EQ(s.screenFor(ScreenRect{1900, 0, 1940, 10}), s.screens[1]) << "the shared edge belongs to the right";
    EXPECT_EQ(s.screenFor(ScreenRect{10, 10, 20, 20}), s.screens[0]);
    EXPECT_EQ(s.screenFor(), s.screens[1]);

    // A second call replaces the earlier list. Only the left screen is left, so the zone around x
    // = 3005 below lies on none and gets the whole picture.
    place_screens(s, {{true, {-1920, 0, 0, 1080}}}, ScreenRect{0, 0, 1280, 720});
    EXPECT_FALSE(s.mouseScreen) << "a mouse monitor that is none of the screens";
    EXPECT_EQ(s.screenFor(), s.whole());
    EXPECT_EQ(s.screenFor(ScreenRect{3000, 10, 3010, 20}), s.whole());
}

TEST(CaptureController, FullScreenSavesCopiesAndSoundsWithoutLeavingFiles) {
    test::app();
    // The clipboard's private folders are made in a temporary folder of this test's own: other
    // tests running meanwhile (the whole app's capture run) make theirs in the shared one.
    QTemporaryDir privateTemp;
    const QByteArray sharedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", privateTemp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([&] {
        // A null result means the variable was not set at all, which differs from an empty value,
        // so it is removed again. The guard also runs when an ASSERT leaves the test early, and
        // before privateTemp deletes its folder.
        if (sharedTemp.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", sharedTemp);
    });
    Rig r;
    r.tools->screen = FakeScreenTools::solid(40, 20, QColor(10, 200, 30));
    r.tools->origin = {0, 0, 40, 20};
    r.start();
    r.loaded();
    r.change([](CaptureSettings s) {
        s.sound = true;
        return s;
    });
    ASSERT_TRUE(test::settle(r.ctl().full()).done);
    ASSERT_TRUE(r.waitEvents(1));
    ASSERT_TRUE(r.events[0].done);
    ASSERT_TRUE(r.events[0].result.path);
    EXPECT_EQ(r.saved(), QStringList{"Capture 2025-03-07 14-05.png"});
    const QImage saved(*r.events[0].result.path);
    EXPECT_EQ(saved.size(), QSize(40, 20));
    EXPECT_EQ(saved.pixelColor(5, 5), QColor(10, 200, 30));
    ASSERT_EQ(r.tools->copied.size(), 1u);
    // Headers of 54 bytes and 800 pixels of 4 bytes: the clipboard gets an uncompressed bitmap of
    // 3,254 bytes, not the PNG.
    EXPECT_EQ(r.tools->copied[0].size(), 54 + 40 * 20 * 4);
    EXPECT_EQ(r.tools->count("beep"), 1);
    EXPECT_EQ(r.tools->count("capture"), 1) << "the screen under the mouse, not all screens";
    EXPECT_EQ(r.tools->count("monitors"), 0);
    // Both private folders are gone.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(r.tools->capturedPaths[0]).path()));
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({"kv-clip-*"}, QDir::Dirs).size(), 0);
    EXPECT_FALSE(r.ctl().busy());

    // A runner that cannot capture: one failure event, nothing saved, no folder left.
    r.tools->captureFails = true;
    // full() itself still ends without an error; the failure is reported through the event only.
    ASSERT_TRUE(test::settle(r.ctl().full()).done);
    ASSERT_TRUE(r.waitEvents(2));
    EXPECT_FALSE(r.events[1].done);
    EXPECT_EQ(r.saved().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(r.tools->capturedPaths[1]).path()));
}

TEST(CaptureController, AreaCaptureRunsThroughTheOverlay) {
    test::app();
    Rig r;
    r.tools->screen = FakeScreenTools::solid(200, 100, Qt::white);
    r.tools->origin = {-100, 0, 100, 100};
    r.tools->monitorList = {{false, {-100, 0, 0, 100}}, {true, {0, 0, 100, 100}}};
    r.tools->mouse = ScreenRect{0, 0, 100, 100};
    r.start();
    std::vector<ScreenRect> filmed;
    r.ctl().onFilm = [&](ScreenRect z) { filmed.push_back(z); };

    // The handle is dropped and the session awaited instead: captureProvider holds null until an
    // area capture is open.
    r.ctl().region();
    ASSERT_TRUE(test::spin_until([&] { return r.c->read(captureProvider) != nullptr; }));
    const CaptureState session = r.c->read(captureProvider);
    EXPECT_EQ(session->origin, (ScreenRect{-100, 0, 100, 100}));
    EXPECT_EQ(r.tools->overlays, std::vector<ScreenRect>{session->origin});
    // Relative to the picture, like the session's screens: the mouse monitor starts at 0 on the
    // desktop, which is 100 from the picture's left edge at −100.
    EXPECT_EQ(session->mouseScreen, (ScreenRect{100, 0, 200, 100}));
    // The area key while the overlay shows does nothing.
    ASSERT_TRUE(test::settle(r.ctl().region()).done);
    EXPECT_EQ(r.tools->count("capture all"), 1);

    // Copy only: the zone reaches the clipboard, nothing is saved.
    ASSERT_TRUE(test::settle(r.ctl().finish(ScreenRect{10, 20, 60, 40}, false)).done);
    EXPECT_EQ(r.c->read(captureProvider), nullptr);
    EXPECT_EQ(r.tools->count("exitOverlay"), 1);
    ASSERT_TRUE(r.waitEvents(1));
    EXPECT_TRUE(r.events[0].done);
    EXPECT_FALSE(r.events[0].result.path);
    EXPECT_EQ(QImage::fromData(r.events[0].result.png).size(), QSize(50, 20));
    EXPECT_EQ(r.tools->copied.size(), 1u);
    EXPECT_TRUE(r.saved().isEmpty());
    // A second action on the same session finds none.
    ASSERT_TRUE(test::settle(r.ctl().finish(ScreenRect{0, 0, 5, 5}, true)).done);
    EXPECT_EQ(r.tools->count("exitOverlay"), 1);

    // Save with the copy setting off: saved, not copied.
    r.change([](CaptureSettings s) {
        s.copy = false;
        return s;
    });
    r.ctl().region();
    ASSERT_TRUE(test::spin_until([&] { return r.c->read(captureProvider) != nullptr; }));
    ASSERT_TRUE(test::settle(r.ctl().finish(ScreenRect{0, 0, 30, 30}, true)).done);
    ASSERT_TRUE(r.waitEvents(2));
    EXPECT_TRUE(r.events[1].result.path);
    // Still the one copy made by the first action; this save has added none.
    EXPECT_EQ(r.tools->copied.size(), 1u);

    // Record: the zone reaches the recorder in virtual-screen pixels.
    r.ctl().region();
    ASSERT_TRUE(test::spin_until([&] { return r.c->read(captureProvider) != nullptr; }));
    ASSERT_TRUE(test::settle(r.ctl().film(ScreenRect{100, 50, 150, 80})).done);
    ASSERT_EQ(filmed.size(), 1u);
    // Adding the origin's −100 turns 100 to 150 into 0 to 50; the top of the origin is 0, so the
    // heights stay as they are.
    EXPECT_EQ(filmed[0], (ScreenRect{0, 50, 50, 80}));

    // Escape: closed, nothing delivered.
    r.ctl().region();
    ASSERT_TRUE(test::spin_until([&] { return r.c->read(captureProvider) != nullptr; }));
    ASSERT_TRUE(test::settle(r.ctl().cancel()).done);
    EXPECT_EQ(r.c->read(captureProvider), nullptr);
    test::spin_until([] { return false; }, std::chrono::milliseconds(20));
    // The two events come from the two finish() calls. Neither filming nor cancelling sends one.
    EXPECT_EQ(r.events.size(), 2u);
}

TEST(CaptureController, BusyRecorderTimerAndOverlayRefusalsAreDropped) {
    test::app();
    Rig r;
    r.start();
    bool recording = true;
    // A callback that is asked at the time of a press, so changing the local variable is enough to
    // end the recording.
    r.ctl().recorderBusy = [&] { return recording; };
    ASSERT_TRUE(test::settle(r.ctl().region()).done);
    EXPECT_EQ(r.tools->count("capture all"), 0) << "no area capture while recording";
    ASSERT_TRUE(test::settle(r.ctl().full()).done);
    EXPECT_EQ(r.tools->count("capture"), 1) << "the full screen still works";
    recording = false;

    // The timer: presses during the wait are dropped; the shot comes after 5 "seconds".
    r.change([](CaptureSettings s) {
        s.delay = 5;
        return s;
    });
    QElapsedTimer clock;
    clock.start();
    // The first call begins the wait before it returns, so the two calls after it already meet a
    // busy controller.
    r.ctl().full();
    r.ctl().full();
    r.ctl().region();
    EXPECT_TRUE(r.ctl().busy());
    // The first of the two events comes from the full-screen shot taken while recording, the
    // second from the timer.
    ASSERT_TRUE(r.waitEvents(2));
    // Five "seconds" of 20 ms on a coarse timer, which may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 95);
    EXPECT_EQ(r.tools->count("capture"), 2);
    EXPECT_EQ(r.tools->count("capture all"), 0);

    // An overlay the runner refuses: the error ends region(), nothing stays busy or open.
    r.change([](CaptureSettings s) {
        s.delay = 0;
        return s;
    });
    r.tools->overlayThrows = true;
    auto refused = test::settle(r.ctl().region());
    // Unlike a failed full-screen capture, which is reported as an event, this error leaves
    // through the task.
    EXPECT_TRUE(refused.error);
    // A busy flag left set here would make the controller drop later presses.
    EXPECT_FALSE(r.ctl().busy());
    EXPECT_EQ(r.c->read(captureProvider), nullptr);
}

TEST(CaptureHotkeys, RegistersTheBindingsAndFollowsEditingAndRefusals) {
    test::app();
    Rig r;
    r.tools->refuse = {1};
    r.start();
    int toggles = 0;
    r.ctl().onRecordToggle = [&] { ++toggles; };
    auto keeper = r.c->watch(captureHotkeysProvider, [](const bool&) {});
    r.loaded();
    ASSERT_TRUE(test::spin_until([&] { return !r.tools->registered.empty(); }));
    // Each entry is slot, modifiers and key. The default alt+99 becomes 1 and 'C', and the added
    // shift makes 5, so shift counts 4. The slots 0, 1 and 2 are region, full and record.
    EXPECT_EQ(r.tools->registered.back(), (std::vector<Hotkey>{{0, 1, 'C'}, {1, 5, 'C'}, {2, 1, 'R'}}));
    ASSERT_TRUE(test::spin_until([&] { return !r.c->read(captureKeyFailuresProvider).empty(); }));
    // The refused slot 1 is mapped back to the shortcut it stands for.
    EXPECT_EQ(r.c->read(captureKeyFailuresProvider), std::set<CaptureShortcut>{CaptureShortcut::full});

    // Editing: nothing registered, the failure set kept.
    r.tools->refuse = {};
    r.c->notifier(captureKeyEditingProvider).set(true);
    // Editing sends an empty list as a second registration instead of sending nothing, which takes
    // back the keys registered before.
    ASSERT_TRUE(test::spin_until([&] { return r.tools->registered.size() == 2; }));
    EXPECT_TRUE(r.tools->registered.back().empty());
    test::spin_until([] { return false; }, std::chrono::milliseconds(20));
    // The refusal has been lifted by now, but an empty registration says nothing about the
    // full-screen key, so the earlier failure stays known.
    EXPECT_EQ(r.c->read(captureKeyFailuresProvider).size(), 1u);

    // A binding without a modifier, or on a key without a code, is left out silently.
    r.c->notifier(captureKeyEditingProvider).set(false);
    r.change([](CaptureSettings s) {
        return s.withKey(CaptureShortcut::region, KeySpec{'c', false, false, false})
            .withKey(CaptureShortcut::full, KeySpec{shell::kKeyArrowLeft, true, true, false});
    });
    ASSERT_TRUE(test::spin_until([&] { return r.c->read(captureKeyFailuresProvider).empty(); }));
    // Neither omitted key counts as a failure, although two of the three shortcuts now have no hot
    // key.
    EXPECT_EQ(r.tools->registered.back(), (std::vector<Hotkey>{{2, 1, 'R'}}));

    // Presses reach the controller: slot 2 toggles the recorder, slot 1 shoots, others nothing.
    r.tools->presses.publish(2);
    r.tools->presses.publish(7);
    // Slot 1 is missing from the last registration, yet its press still takes a picture: presses
    // are matched by slot number and not against the registered list. 7 belongs to no shortcut and
    // is dropped.
    r.tools->presses.publish(1);
    ASSERT_TRUE(r.waitEvents(1));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(r.tools->count("capture"), 1);
}

TEST(CaptureKeys, RecordingAShortcutRefusesWhatCannotWork) {
    const CaptureSettings s;
    const shell::Keymap keymap;  // the default bindings
    using K = KeyVerdict::Kind;
    struct Case {
        int key, mods;
        K kind;
        const char* what;
    } cases[] = {
        {Qt::Key_Control, Qt::ControlModifier, K::listen, "Ctrl alone keeps listening"},
        {Qt::Key_C, 0, K::needModifier, "C alone needs a modifier"},
        {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, K::notGlobal, "arrows cannot be hot keys"},
        {Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier, K::usedByCapture, "Alt+Shift+C is the full-screen one"},
        {Qt::Key_K, Qt::ControlModifier, K::usedByAction, "Ctrl+K is the search"},
        {Qt::Key_C, Qt::AltModifier | Qt::MetaModifier, K::take, "the Windows key is not part of it"},
        {Qt::Key_F5, Qt::ShiftModifier, K::take, "Shift+F5"},
    };
    for (const Case& c : cases) {
        // Region is the shortcut being edited throughout. That explains the Windows-key case: with
        // that key ignored it is Alt+C, region's own default, which is not a conflict.
        const KeyVerdict v = check_capture_key(s, keymap, CaptureShortcut::region, c.key, c.mods);
        EXPECT_EQ(v.kind, c.kind) << c.what;
    }
    const KeyVerdict full = check_capture_key(s, keymap, CaptureShortcut::region, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(full.otherShortcut, CaptureShortcut::full);
    const KeyVerdict search = check_capture_key(s, keymap, CaptureShortcut::region, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(search.action, shell::ShortcutAction::search);
    // Once search has another key, Ctrl+K is free.
    const shell::Keymap moved = keymap.withKey(shell::ShortcutAction::search, KeySpec{'f', true, false, false});
    EXPECT_EQ(check_capture_key(s, moved, CaptureShortcut::region, Qt::Key_K, Qt::ControlModifier).kind, K::take);
    // Its own binding is not a conflict.
    EXPECT_EQ(check_capture_key(s, keymap, CaptureShortcut::full, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier).kind, K::take);
}

TEST(CaptureOverlay, ZoneDrawingScaleAndPlaces) {
    auto session = std::make_shared<CaptureSession>();
    session->image = QImage(3840, 2160, QImage::Format_RGB32);
    session->origin = {0, 0, 3840, 2160};
    session->screens = {{0, 0, 3840, 2160}};
    session->mouseScreen = ScreenRect{0, 0, 3840, 2160};
    OverlayZone z;
    z.setSize(1920, 1080);
    z.setSession(session);
    // 3840 picture pixels over an overlay 1920 wide. The mouse positions below are in overlay
    // units, and pixels() multiplies them by this factor.
    EXPECT_EQ(z.scale(), 2);

    z.start(100, 100);
    z.move(200, 150);
    z.end();
    EXPECT_TRUE(z.valid());
    EXPECT_EQ(z.sizeText(), "200 × 100");
    EXPECT_EQ(z.pixels(), (ScreenRect{200, 200, 400, 300}));
    // The bar starts 12 below the zone's bottom at 150, its gap is 1920 − 200 from the zone's
    // right edge, and the label sits 30 above the top at 100.
    EXPECT_EQ(z.barTop(), 162);
    EXPECT_EQ(z.barRightGap(), 1720);
    EXPECT_EQ(z.labelTop(), 70);

    // Within 12 px of a corner: resized from the opposite corner; elsewhere (inside too): a new zone.
    z.start(205, 155);
    z.move(300, 300);
    EXPECT_EQ(*z.zone(), (OverlayZone::Rect{100, 100, 300, 300}));
    z.start(150, 150);
    // 2 wide and 10 high: one side that is too short is enough to make the zone invalid.
    z.move(152, 160);
    EXPECT_EQ(*z.zone(), (OverlayZone::Rect{150, 150, 152, 160}));
    EXPECT_FALSE(z.valid()) << "3 px or less is no zone";
    EXPECT_EQ(z.target(), session->screenFor()) << "Enter then takes the mouse's screen";
    // Past the border the zone stops there.
    z.move(5000, -40);
    // The zone is still anchored at (150, 150). The pointer is held to x = 1920 and y = 0, and as
    // it is now above the anchor, top and bottom change places.
    EXPECT_EQ(*z.zone(), (OverlayZone::Rect{150, 0, 1920, 150}));
    // A zone whose bottom is 60 px above the overlay's bottom gets the bar above it.
    z.start(500, 500);
    z.move(800, 1020);
    // Measured from the zone's top this time, which gives 416.
    EXPECT_EQ(z.barTop(), 500 - 44 - 40);
    // The label never leaves the overlay.
    z.start(10, 5);
    z.move(100, 100);
    // 30 above a top of 5 would be −25, so the label is held at 0.
    EXPECT_EQ(z.labelTop(), 0);
    EXPECT_EQ(z.helpBand().top, 16);
    // The band spans the screen under the mouse, 3840 pixels, which is 1920 in overlay units.
    EXPECT_EQ(z.helpBand().width(), 1920);
}
