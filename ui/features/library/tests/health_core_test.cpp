// The health screens' models against the real core: a moved folder, a volume that is gone, the
// hidden groups, and duplicates set aside into a private Trash.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>

#include <unistd.h>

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
    void SetUp() override {
        RealLibrary::SetUp();
        const std::string data = dir.path().toStdString();
        const std::optional<std::string> tools;
        auto started = settle(api().indexerStart(db, data, tools));
        ASSERT_TRUE(started.value) << started.error_text<std::exception>();
    }
};

fs::path copy_fixture(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fixture().tracks.front().path, to, fs::copy_options::overwrite_existing);
    return to;
}

template <class M>
void start(M& model, state::Container& c) {
    model.setContainer(&c);
    model.componentComplete();
}

TEST_F(HealthCore, MovedFolderUpdatedKeepsItsPlayCount) {
    const fs::path root = fs::path(dir.path().toStdString());
    const fs::path old = copy_fixture(root / "Old" / "song.mp3");
    auto id = settle(api().libraryAddFile(db, old.string(), "song", false, fs::file_size(old)));
    ASSERT_TRUE(id.value) << id.error_text<std::exception>();
    ASSERT_TRUE(settle(api().libraryNotePlayed(db, *id.value)).value);
    ASSERT_TRUE(settle(api().libraryNotePlayed(db, *id.value)).value);

    // The folder is renamed and a scan finds its file again as a new row.
    fs::rename(root / "Old", root / "New");
    const fs::path now = root / "New" / "song.mp3";
    ASSERT_TRUE(settle(api().libraryAddFile(db, now.string(), "song", false, fs::file_size(now))).value);
    auto present = settle(api().healthCheck(*id.value));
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

    model.primary(card["key"].toString());
    EXPECT_TRUE(model.cards().front().toMap()["busy"].toBool()) << "buttons are off while the card works";
    ASSERT_TRUE(spin_until([&] { return model.phase() == "empty"; })) << model.phase().toStdString();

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
    const fs::path volume = fs::path("/mnt") / ("kv-health-" + std::to_string(::getpid()));
    const fs::path file = copy_fixture(volume / "Music" / "Album" / "a.mp3");
    auto id = settle(api().libraryAddFile(db, file.string(), "a", false, fs::file_size(file)));
    ASSERT_TRUE(id.value) << id.error_text<std::exception>();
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
    EXPECT_EQ(**stored.value, QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).toStdString());

    // Another start reads the stored set; "Show all" empties it.
    auto again = makeContainer();
    MissingModel other;
    start(other, *again);
    ASSERT_TRUE(spin_until([&] { return other.phase() == "list" && !other.hiddenText().isEmpty(); }));
    EXPECT_TRUE(other.cards().isEmpty());
    other.showAll();
    ASSERT_TRUE(spin_until([&] { return other.cards().size() == 1; }));
    EXPECT_TRUE(other.hiddenText().isEmpty());
    stored = settle(ui::CorvaLib::instance().api().settingsGet(db, "missingDismissed"));
    ASSERT_TRUE(spin_until([&] {
        stored = settle(ui::CorvaLib::instance().api().settingsGet(db, "missingDismissed"));
        return stored.value && *stored.value && **stored.value == "[]";
    }));
}

}  // namespace
}  // namespace kestova::library::testing
