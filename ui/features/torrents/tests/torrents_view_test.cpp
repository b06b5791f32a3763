// What only the views of the torrents screen do: a limits field commits when Enter is pressed in
// it and when it loses the focus; the magnet field's Enter sends nothing for a text of spaces; the
// remove dialog opens in the window's top layer and only "Remove" leads to the action; a poll
// reports only the roles that changed and the card shows them. The list answers come from a
// recording stand-in of the session (no core is loaded here).
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/state/container.hpp"
#include "kestova/torrents/torrents_data.hpp"
#include "kestova/torrents/torrents_screen_model.hpp"

// The QML modules are linked in statically. These macros pull each plugin into the program;
// without them the imports in the screen's QML would not resolve.
Q_IMPORT_QML_PLUGIN(Kestova_TorrentsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace kestova::torrents {
namespace {

// Runs the event loop until the condition holds, since the model, the bindings and the window only
// move on while events are processed. The condition is tested before the time limit, so one that
// already holds returns true at once. False means that the limit ran out.
template <class Pred>
bool spin_until(Pred done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Searches depth first through the visual tree, not the QObject tree, so an item is found under
// the parent it is drawn in. The first match wins; a null start or no match gives null.
QQuickItem* find(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// Answers at once from its public fields and keeps the limits it was sent. The test and the
// container share one instance, so a field changed by a test shows up in the next list().
class RecordingTorrents final : public TorrentsApi {
public:
    // Download and upload limit of each call, in bytes per second and in call order.
    std::vector<std::pair<int64_t, int64_t>> limitCalls;
    QCoro::Task<api::TorrentSnapshot> list() override {
        api::TorrentSnapshot s;
        s.running = true;
        s.downloadLimit = downLimit;
        api::TorrentRow r;
        // The hash is the same in every answer, so successive polls describe one torrent that
        // changes and not a new one.
        r.hash = "abc";
        // Contains markup on purpose: a text item that guessed its format would show it as bold.
        r.name = "<b>not bold</b>";
        r.folder = "/tmp";
        r.state = state;
        r.totalBytes = 100;
        r.downloadRate = downRate;
        s.torrents.push_back(r);
        co_return s;
    }
    QCoro::Task<void> enable() override { co_return; }
    QCoro::Task<void> limits(int64_t d, int64_t u) override {
        limitCalls.emplace_back(d, u);
        // Kept so that the next list() reports the new download limit as the stored one. The
        // upload limit is only recorded.
        downLimit = static_cast<uint64_t>(d);
        co_return;
    }
    uint64_t downLimit = 0;
    std::string state = "downloading";
    double downRate = 1024;
};

class TorrentsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        api_ = std::make_shared<RecordingTorrents>();
        container_ = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(torrentsApiProvider, std::shared_ptr<TorrentsApi>(api_))});
        view_ = std::make_unique<QQuickView>();
        view_->engine()->addImportPath(QStringLiteral("qrc:/"));
        // Must come before setSource: the screen's objects are created there and need the
        // container with the replaced session.
        container_->attach(view_->engine());
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        view_->resize(1100, 800);
        view_->setSource(QUrl(QStringLiteral("qrc:/Kestova/Torrents/TorrentsScreen.qml")));
        // The message is only built when the check fails, so first() is never called on an empty
        // list.
        ASSERT_TRUE(view_->errors().isEmpty()) << view_->errors().first().toString().toStdString();
        view_->show();
        // Key and mouse events need a window that is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        model_ = view_->rootObject()->findChild<TorrentsScreenModel*>();
        ASSERT_TRUE(model_);
        // Tests start only once the limit fields exist, as they look them up straight away.
        ASSERT_TRUE(spin_until([&] { return find(view_->rootObject(), "limit-downInput") != nullptr; }));
    }

    // Sends one key click per char to whatever has the focus, so the caller focuses the field
    // first. ASCII only.
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(view_.get(), *c);
    }
    void click(QQuickItem* item) {
        // The window takes positions in scene coordinates, so the item's centre is mapped out of
        // its own.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The texts of the items named `name`, in the order of the item tree.
    QStringList texts(const QString& name) {
        QStringList out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name) out.push_back(item->property("text").toString());
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(view_->rootObject());
        return out;
    }

    // Members are destroyed in reverse order: the view with its QML objects goes first, then the
    // container they use, then the session.
    std::shared_ptr<RecordingTorrents> api_;
    std::unique_ptr<state::Container> container_;
    std::unique_ptr<QQuickView> view_;
    // Belongs to the QML tree of the view; valid only as long as view_ lives.
    TorrentsScreenModel* model_ = nullptr;
};

TEST_F(TorrentsViewTest, LimitFieldsCommitOnEnterAndOnLeavingThem) {
    QQuickItem* down = find(view_->rootObject(), "limit-downInput");
    ASSERT_TRUE(down);
    down->forceActiveFocus();
    down->setProperty("text", "");
    type("12");
    QTest::keyClick(view_.get(), Qt::Key_Return);
    // Waits for the action to end as well, because the model drops an action that starts while
    // another runs.
    ASSERT_TRUE(spin_until([&] { return !api_->limitCalls.empty() && !model_->busy(); }));
    EXPECT_EQ(api_->limitCalls.back(), std::make_pair(int64_t{12288}, int64_t{0}));

    // Letters are not taken; leaving the field commits what it holds.
    type("ab3");
    // The field still holds "12", so the accepted "3" makes it "123" and the commit sends 123 *
    // 1024. Exactly two calls also show that neither commit was sent twice.
    find(view_->rootObject(), "share-hoursInput")->forceActiveFocus();
    ASSERT_TRUE(spin_until([&] { return api_->limitCalls.size() == 2 && !model_->busy(); }));
    EXPECT_EQ(api_->limitCalls.back(), std::make_pair(int64_t{123 * 1024}, int64_t{0}));
}

TEST_F(TorrentsViewTest, MagnetOfSpacesSendsNothingAndOutsideTextStaysPlain) {
    QQuickItem* magnet = find(view_->rootObject(), "magnet");
    ASSERT_TRUE(magnet);
    magnet->forceActiveFocus();
    type("   ");
    QTest::keyClick(view_.get(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Not busy means that no action is running; the empty error below rules out one that already
    // ran and failed.
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(model_->error(), "");

    QQuickItem* name = find(view_->rootObject(), "torrentName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
}

TEST_F(TorrentsViewTest, RemoveAsksInTheTopLayerAndOnlyRemoveActs) {
    QQuickItem* remove = find(view_->rootObject(), "torrentRemove");
    ASSERT_TRUE(remove);
    click(remove);
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(spin_until([&] {
        // Searched from the content item, because the dialog is placed beside the screen's root
        // and not below it.
        dialog = find(view_->contentItem(), "removeTorrentDialog");
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->parentItem(), view_->contentItem());  // not inside the clipping list

    QTest::keyClick(view_.get(), Qt::Key_Escape);
    ASSERT_TRUE(spin_until([&] { return !dialog->isVisible(); }));
    EXPECT_FALSE(model_->busy());

    click(remove);
    // The same pointer is used again: closing the dialog hides the item and does not destroy it.
    ASSERT_TRUE(spin_until([&] { return dialog->isVisible(); }));
    click(find(dialog, "removeConfirm"));
    // No core is loaded here: the action runs and fails with the generic message.
    ASSERT_TRUE(spin_until([&] { return model_->error() == "The operation could not be completed."; }));
}

TEST_F(TorrentsViewTest, PollsReportOnlyTheChangedRolesAndTheCardShowsThem) {
    using R = TorrentCardsModel;
    QSignalSpy changed(model_->cards(), &QAbstractItemModel::dataChanged);
    // True once a new change report arrives after the poll. A poll that changes nothing runs into
    // the time limit and gives false.
    auto poll = [&] {
        const auto before = changed.count();
        model_->poll();
        return spin_until([&] { return changed.count() > before; });
    };
    auto roles = [&] {
        // The third argument of dataChanged is the list of roles. It is sorted, so the expected
        // lists have to be written in ascending role order.
        QList<int> r = changed.last().at(2).value<QList<int>>();
        std::sort(r.begin(), r.end());
        return r;
    };
    // Waits for the first figures, so that filling the card is not counted as a change by the
    // polls below.
    ASSERT_TRUE(spin_until([&] { return texts("torrentStatValue").contains("1 KB/s"); }));

    // New figures: only the values; the name, the actions and the labels are left alone.
    api_->downRate = 2048;
    ASSERT_TRUE(poll());
    EXPECT_EQ(roles(), QList<int>{R::StatValuesRole});
    EXPECT_TRUE(spin_until([&] { return texts("torrentStatValue").contains("2 KB/s"); }));

    // A new state: its status line, statistics and action, not the name or the folder.
    api_->state = "paused";
    ASSERT_TRUE(poll());
    EXPECT_EQ(roles(), (QList<int>{R::StateRole, R::StatusRole, R::StatsRole, R::StatValuesRole, R::MainLabelRole,
                                   R::MainActionRole}));
    // Compares the whole list, so the labels of the download must be gone and not just joined by
    // the ratio.
    EXPECT_TRUE(spin_until([&] { return texts("torrentStatLabel") == QStringList{"Ratio"}; }));

    // A new language: every role, also the labels whose key stayed the same.
    api_->state = "downloading";
    ASSERT_TRUE(poll());
    const std::string_view down = l10n::lookup_l10n(l10n::Language::fr).text(l10n::Text::torrentStatDown);
    // A string_view need not end in a zero byte, so its length is passed along.
    const QString frDown = QString::fromUtf8(down.data(), static_cast<qsizetype>(down.size()));
    const auto before = changed.count();
    l10n::L10nQml::instance()->setPreferredLanguage("fr");
    const bool reported = spin_until([&] { return changed.count() > before; });
    // The -1 keeps "nothing reported" apart from the empty list, which stands for every role.
    const QList<int> frRoles = reported ? changed.last().at(2).value<QList<int>>() : QList<int>{-1};
    const bool frShown = spin_until([&] { return texts("torrentStatLabel").contains(frDown); });
    // The language is shared by the whole program and a failed ASSERT leaves the test at once, so
    // English is restored before the results are checked.
    l10n::L10nQml::instance()->setPreferredLanguage("en");
    ASSERT_TRUE(reported);
    EXPECT_TRUE(frRoles.isEmpty()) << "an empty list names every role";
    EXPECT_TRUE(frShown);
}

}  // namespace
}  // namespace kestova::torrents

int main(int argc, char** argv) {
    // Renders on the GUI thread, so processing events also draws the frames. Both variables must
    // be set before the application object is created.
    qputenv("QSG_RENDER_LOOP", "basic");
    // A platform chosen from outside is kept, so the tests can also be watched in a real window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The tests compare English texts such as "Ratio", whatever the language of the machine.
    kestova::l10n::L10nQml::instance()->setPreferredLanguage("en");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
