// The focus screens over the real listening state: the playback memory's history and positions
// in a store in memory, read by the audio watched state, with the view models made by a QML
// engine as the app makes them. An audiobook part paused in the focus player is in progress on
// Audiobooks, and names the side panel's programme, as soon as the player goes.
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include "kestova/focus/focus_models.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "queue_support.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_FocusPlugin)

using namespace kestova;
using namespace kestova::focus;
using namespace std::chrono_literals;
namespace pt = kestova::playback::testing;

namespace {

class Catalogue final : public FocusApi {
public:
    api::FocusLibrary lib;
    std::map<int64_t, api::FocusItem> entries;
    std::map<QString, std::vector<api::FocusItem>> programs;
    QCoro::Task<api::FocusLibrary> library() override {
        api::FocusLibrary copy = lib;
        co_return copy;
    }
    QCoro::Task<std::optional<api::FocusItem>> entry(int64_t id) override {
        std::optional<api::FocusItem> copy;
        if (entries.count(id)) copy = entries[id];
        co_return copy;
    }
    QCoro::Task<std::vector<api::FocusItem>> program(QString name) override {
        std::vector<api::FocusItem> copy = programs[name];
        co_return copy;
    }
};

api::FocusItem part(int64_t id, const char* book) {
    api::FocusItem f;
    f.item.id = id;
    f.item.title = std::string(book) + " · part 1";
    f.item.path = "/books/" + std::string(book) + ".m4b";
    f.item.duration = 600;
    f.kind = api::FocusKind::audiobook;
    f.program = book;
    f.partNumber = 1;
    f.partCount = 1;
    return f;
}

}  // namespace

TEST(FocusInProgress, APartPausedInThePlayerIsInProgressOnceThePlayerGoes) {
    auto store = std::make_shared<pt::MemoryPlaybackStore>();
    auto catalogue = std::make_shared<Catalogue>();
    for (const char* book : {"Dune", "Starlight"}) {
        api::FocusProgram p;
        p.name = book;
        p.kind = api::FocusKind::audiobook;
        p.partCount = 1;
        p.totalDuration = 600;
        catalogue->lib.programs.push_back(p);
        catalogue->lib.audiobooks += 1;
    }
    const api::FocusItem starlight = part(7, "Starlight");
    catalogue->entries[7] = starlight;
    catalogue->programs[QStringLiteral("Starlight")] = {starlight};
    // The listening state is the real one: only the stores and the catalogue are the test's.
    pt::Rig rig(QJsonObject{}, {
        state::overrideWithValue(focusApiProvider, std::shared_ptr<FocusApi>(catalogue)),
        state::overrideWithValue(playback::playbackStoreProvider, std::shared_ptr<playback::PlaybackStore>(store)),
        state::overrideWithValue(playback::settingsStoreProvider,
                                 std::shared_ptr<playback::SettingsStore>(std::make_shared<pt::NullSettingsStore>())),
    });
    state::Container& c = *rig.container;
    rig.engine->length = 600s;

    QQmlEngine engine;
    c.attach(&engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Kestova.Focus
        Item {
            property alias screen: screen
            property bool playerShown: false
            FocusScreenModel { id: screen; initialFilter: "books" }
            Loader { active: playerShown; sourceComponent: Item { FocusPlayerModel {} } }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* screen = root->property("screen").value<FocusScreenModel*>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pt::wait_until([&] { return screen->phase() == QStringLiteral("content"); }));
    EXPECT_TRUE(screen->inProgress().isEmpty());
    EXPECT_EQ(screen->panelName(), QStringLiteral("Dune"));

    // The part plays in the focus player and is paused at 0:18.
    root->setProperty("playerShown", true);
    pt::run(playFocus(rig.queue(), {starlight}, 0));
    rig.engine->at(18s);
    pt::settle();
    pt::run(rig.queue().togglePlay());
    ASSERT_TRUE(pt::wait_until([&] { return store->texts.count(playback::positionKey(7)) > 0; }));
    EXPECT_EQ(store->texts[playback::positionKey(7)], QStringLiteral("18"));
    // Back to Audiobooks: the player goes.
    root->setProperty("playerShown", false);
    // The event loop of the app deletes what the view let go of; here that is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(pt::wait_until([&] { return screen->inProgress().size() == 1; }))
        << "no item in progress; the panel shows " << screen->panelName().toStdString();
    const QVariantMap card = screen->inProgress()[0].toMap();
    EXPECT_EQ(card["id"].toLongLong(), 7);
    EXPECT_DOUBLE_EQ(card["progress"].toDouble(), 18.0 / 600.0);
    EXPECT_EQ(screen->panelName(), QStringLiteral("Starlight"));
    root.reset();
    // The memory's last writes end before the test does (a write left waiting on the store's
    // timer would outlive the event loop).
    pt::run(c.read(playback::playbackMemoryProvider)->idle());
    pt::settle(20);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
