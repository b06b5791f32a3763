// The health screens' models against the real core: a moved folder, a volume that is gone, the
// hidden groups, and duplicates set aside into a private Trash.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

#include <unistd.h>

#include <cstdlib>

#include "kestova/download/shipped_tools.hpp"
#include "kestova/library/duplicates_model.hpp"
#include "kestova/library/health_data.hpp"
#include "kestova/library/health_models.hpp"
#include "library_support.hpp"

// Readable failures for texts.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestova::library::testing {
namespace {

// The health calls need the indexer of the database.
class HealthCore : public RealLibrary {
protected:
    // The base SetUp comes first because it provides the folder and the database used here. The
    // two programs must be in place before the indexer starts, since the tools path is handed over
    // in that call.
    void SetUp() override {
        RealLibrary::SetUp();
        const std::string data = dir.path().toStdString();
        // The system's ffmpeg and ffprobe as the copies shipped in the tools folder, so that the
        // indexer probes durations.
        const fs::path tools = fs::path(data) / "tools";
        // Both programs go side by side into tools/ffmpeg/, in a folder named after the first 16
        // characters of the kFfmpeg checksum.
        const fs::path shipped = tools / "ffmpeg" / std::string(download::shipped::kFfmpeg.sha256.substr(0, 16));
        fs::create_directories(shipped);
        for (const char* program : {"ffmpeg", "ffprobe"})
            fs::copy_file(fs::path("/usr/bin") / program, shipped / program, fs::copy_options::overwrite_existing);
        const std::optional<std::string> toolsText = tools.string();
        auto started = settle(api().indexerStart(db, data, toolsText));
        ASSERT_TRUE(started.value) << started.error_text<std::exception>();
    }
};

// Copies the first fixture track, so the file has real content and a real size. Missing folders
// are created, and a file already there is replaced.
fs::path copy_fixture(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fixture().tracks.front().path, to, fs::copy_options::overwrite_existing);
    return to;
}

// Does by hand what the QML engine does for a model declared in a screen. The container goes in
// first, because componentComplete has nothing to read from without it. The model gets a plain
// pointer, so the tests declare it after its container and it is destroyed first.
template <class M>
void start(M& model, state::Container& c) {
    model.setContainer(&c);
    model.componentComplete();
}

// Follows one file through a folder rename. The library then holds two rows for it: the old one
// with two plays and a dead path, and a new one with the right path and no plays. The repair has
// to join them under the old id.
TEST_F(HealthCore, MovedFolderUpdatedKeepsItsPlayCount) {
    const fs::path root = fs::path(dir.path().toStdString());
    const fs::path old = copy_fixture(root / "Old" / "song.mp3");
    auto id = settle(api().libraryAddFile(db, old.string(), "song", false, fs::file_size(old)));
    ASSERT_TRUE(id.value) << id.error_text<std::exception>();
    // Two plays, so that the final count of 2 can only come from the old row; the new one is never
    // played.
    ASSERT_TRUE(settle(api().libraryNotePlayed(db, *id.value)).value);
    ASSERT_TRUE(settle(api().libraryNotePlayed(db, *id.value)).value);

    // The folder is renamed and a scan finds its file again as a new row.
    fs::rename(root / "Old", root / "New");
    const fs::path now = root / "New" / "song.mp3";
    // Same file name and same size as the old row, the two things the card names as the reason for
    // its match.
    ASSERT_TRUE(settle(api().libraryAddFile(db, now.string(), "song", false, fs::file_size(now))).value);
    auto present = settle(api().healthCheck(*id.value));
    // Compared with an optional that holds false: a failed call leaves the value empty and so does
    // not pass for an absent file.
    ASSERT_EQ(present.value, std::optional<bool>(false)) << present.error_text<std::exception>();

    MissingModel model;
    start(model, *container);
    ASSERT_TRUE(spin_until([&] { return model.phase() == "list"; })) << model.phase().toStdString();
    ASSERT_EQ(model.cards().size(), 1);
    const QVariantMap card = model.cards().front().toMap();
    EXPECT_EQ(card["cause"].toString(), "moved");
    EXPECT_EQ(card["title"].toString(), "Folder probably renamed");
    EXPECT_EQ(card["subtitle"].toString(),
              QString("1 file found in %1, with the same name and size.").arg(QString::fromStdString((root / "New").string())));
    EXPECT_EQ(model.subtitle(), "1 item was not found at the last check. Nothing was deleted.");

    // The card is addressed by its key, not by its position. Busy is already set when primary
    // returns, while the repair itself finishes later, hence the wait for the phase.
    model.primary(card["key"].toString());
    EXPECT_TRUE(model.cards().front().toMap()["busy"].toBool()) << "buttons are off while the card works";
    ASSERT_TRUE(spin_until([&] { return model.phase() == "empty"; })) << model.phase().toStdString();

    // Read by the old id: the path has moved to the new folder, the plays are kept and the missing
    // mark is gone.
    auto item = settle(api().libraryItem(db, *id.value));
    ASSERT_TRUE(item.value && *item.value);
    EXPECT_EQ((*item.value)->path, now.string());
    EXPECT_EQ((*item.value)->playCount, 2u);
    EXPECT_FALSE((*item.value)->missing);
    auto byPath = settle(api().libraryItemByPath(db, now.string()));
    ASSERT_TRUE(byPath.value && *byPath.value);
    EXPECT_EQ((*byPath.value)->id, *id.value) << "the new row was absorbed into the old one";
}

TEST_F(HealthCore, GoneVolumeShowsItsCardAndHidingIsStored) {
    // The process id keeps two runs at the same time apart. The test needs the right to create
    // folders in /mnt, because a folder directly below it is taken as a volume.
    const fs::path volume = fs::path("/mnt") / ("kv-health-" + std::to_string(::getpid()));
    const fs::path file = copy_fixture(volume / "Music" / "Album" / "a.mp3");
    auto id = settle(api().libraryAddFile(db, file.string(), "a", false, fs::file_size(file)));
    ASSERT_TRUE(id.value) << id.error_text<std::exception>();
    // The whole volume folder goes, not just the file. That gives the cause "volumeAbsent" instead
    // of a plain lost file.
    fs::remove_all(volume);
    auto present = settle(api().healthCheck(*id.value));
    ASSERT_EQ(present.value, std::optional<bool>(false)) << present.error_text<std::exception>();

    MissingModel model;
    start(model, *container);
    ASSERT_TRUE(spin_until([&] { return model.phase() == "list"; }));
    ASSERT_EQ(model.cards().size(), 1);
    const QVariantMap card = model.cards().front().toMap();
    const QString key = card["key"].toString();
    EXPECT_EQ(card["cause"].toString(), "volumeAbsent");
    // The key is built from the volume, not from the file: with process id 4321,
    // /mnt/kv-health-4321/Music/Album/a.mp3 gives "volume:/mnt/kv-health-4321".
    EXPECT_EQ(key, QString::fromStdString("volume:" + volume.string()));
    EXPECT_EQ(card["title"].toString(), QString::fromStdString("Drive " + volume.string() + " disconnected"));
    EXPECT_EQ(card["subtitle"].toString(),
              QString::fromStdString("1 item from " + (volume / "Music" / "Album").string() +
                                     ". It comes back when the drive is connected."));
    EXPECT_EQ(card["files"].toStringList(), QStringList{QString::fromStdString(file.string())});

    // Hiding: the card leaves at once, the header still counts its file, the key is stored.
    model.secondary(key);
    ASSERT_TRUE(spin_until([&] { return model.cards().isEmpty(); }));
    EXPECT_EQ(model.hiddenText(), "1 hidden group");
    EXPECT_EQ(model.subtitle(), "1 item was not found at the last check. Nothing was deleted.");
    auto& dismissed = container->notifier(missingDismissedProvider);
    ASSERT_TRUE(settle(dismissed.dismiss(key)).value) << "hiding twice keeps one key";
    auto stored = settle(ui::CorvaLib::instance().api().settingsGet(db, "missingDismissed"));
    ASSERT_TRUE(stored.value && *stored.value);
    // An exact comparison with a compact JSON array of one string, so a second copy of the key
    // would show.
    EXPECT_EQ(**stored.value, QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).toStdString());

    // Another start reads the stored set; "Show all" empties it.
    auto again = makeContainer();
    // A new container over the same database holds nothing in memory, so what it knows about
    // hidden groups was read from the settings.
    MissingModel other;
    start(other, *again);
    // The groups and the hidden keys are separate reads, so both are awaited. The phase stays
    // "list" although no card is left: "empty" is kept for a library with nothing missing.
    ASSERT_TRUE(spin_until([&] { return other.phase() == "list" && !other.hiddenText().isEmpty(); }));
    EXPECT_TRUE(other.cards().isEmpty());
    other.showAll();
    ASSERT_TRUE(spin_until([&] { return other.cards().size() == 1; }));
    EXPECT_TRUE(other.hiddenText().isEmpty());
    stored = settle(ui::CorvaLib::instance().api().settingsGet(db, "missingDismissed"));
    // Showing all stores an empty array. The write runs in the background, so the setting is read
    // until it is "[]".
    ASSERT_TRUE(spin_until([&] {
        stored = settle(ui::CorvaLib::instance().api().settingsGet(db, "missingDismissed"));
        return stored.value && *stored.value && **stored.value == "[]";
    }));
}

// Two encodings of one title made by ffmpeg, found by a scan and probed by the indexer.
void make_tone(const fs::path& to, const std::vector<std::string>& codec) {
    // Both files get the same title, artist and length of 3 seconds, so they differ in encoding
    // alone. The codec options come after the input and so apply to the output file.
    std::string cmd = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3 -metadata title=Twin -metadata artist=Echo";
    for (const auto& a : codec) cmd += " " + a;
    cmd += " '" + to.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST_F(HealthCore, DuplicatesKeepTheFlacAndTheOtherGoesToAPrivateTrash) {
    const fs::path root = fs::path(dir.path().toStdString());
    const fs::path music = root / "music";
    fs::create_directories(music);
    make_tone(music / "twin.flac", {"-c:a", "flac"});
    make_tone(music / "twin.mp3", {"-c:a", "libmp3lame", "-b:a", "320k"});
    // The desktop Trash lies under XDG_DATA_HOME, or under HOME without it. Both point into the
    // temporary folder, so the recycled file never lands in the user's own Trash. The old values
    // are kept to be put back at the end.
    const fs::path home = root / "home";
    fs::create_directories(home / ".local" / "share");
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home / ".local" / "share").string()));

    const api::Texts folders{music.string()};
    ASSERT_TRUE(settle(api().indexerScan(folders)).value);
    // A total of 2 says just that the files were found. The queues for tags and probes must be
    // empty too, because the sets and quality labels below rest on what they read. The longer
    // limit leaves time for the probes.
    ASSERT_TRUE(spin_until(
        [&] {
            auto s = settle(api().indexerStatus(db));
            return s.value && s.value->total == 2 && s.value->tagsPending == 0 && s.value->probePending == 0;
        },
        std::chrono::seconds(30)));

    DuplicatesModel model;
    start(model, *container);
    // Makes the sets be computed again from the library as it is after the scan.
    container->invalidate(duplicatesProvider);
    ASSERT_TRUE(spin_until([&] { return model.phase() == "list"; })) << model.phase().toStdString();
    ASSERT_EQ(model.sets().size(), 1);
    const QVariantMap set = model.sets().front().toMap();
    const QVariantList versions = set["versions"].toList();
    ASSERT_EQ(versions.size(), 2);
    // The best version comes first and is the one kept by default, here the FLAC.
    const QVariantMap flac = versions[0].toMap(), mp3 = versions[1].toMap();
    EXPECT_TRUE(flac["path"].toString().endsWith("twin.flac"));
    EXPECT_TRUE(flac["kept"].toBool());
    EXPECT_EQ(flac["quality"].toString(), "FLAC");
    // The bit rate is measured, so just its start is checked: "MP3 320 kb/s" and "MP3 318 kb/s"
    // both pass.
    EXPECT_TRUE(mp3["quality"].toString().startsWith("MP3 3")) << mp3["quality"].toString().toStdString();
    EXPECT_TRUE(model.summary().startsWith("1 group · ")) << model.summary().toStdString();
    EXPECT_EQ(model.hideLabel(), "Hide the duplicate");

    // Choosing the MP3 moves the mark; the reset button gives the FLAC back.
    model.keep(set["key"].toString(), mp3["id"].toDouble());
    EXPECT_TRUE(model.hasChoices());
    // The MP3 is still at index 1: a choice moves the mark, not the order of the versions.
    EXPECT_TRUE(model.sets().front().toMap()["versions"].toList()[1].toMap()["kept"].toBool());
    model.keepBest();
    EXPECT_FALSE(model.hasChoices());

    // The kept id comes first, then the version to set aside. The id read before the choice is
    // right again because keepBest gave the mark back to the FLAC. With one version left the set
    // is no duplicate any more, so the phase turns "empty".
    model.recycle(set["keptId"].toDouble(), mp3["id"].toDouble());
    ASSERT_TRUE(spin_until([&] { return model.phase() == "empty"; })) << model.phase().toStdString();
    EXPECT_FALSE(fs::exists(music / "twin.mp3"));
    EXPECT_TRUE(fs::exists(music / "twin.flac"));
    // The Trash keeps the file in "files" and a record of where it came from in "info", under the
    // same name with .trashinfo added.
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "Trash" / "files" / "twin.mp3"));
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "Trash" / "info" / "twin.mp3.trashinfo"));
    qputenv("HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldData);
}

}  // namespace
}  // namespace kestova::library::testing
