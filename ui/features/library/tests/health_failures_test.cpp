// What the health screens tell when the core refuses a repair: the refusal's own text, never the
// success form. The core's refusals are scripted here (a health service that answers from a table),
// the toasts are read from a real toast host in a window.
#include <gtest/gtest.h>

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/duplicates_model.hpp"
#include "kestova/library/health_models.hpp"
#include "kestova/views/toasts.hpp"
#include "support.hpp"

namespace kestova::library {
namespace {

using ui::testing::spin_until;

// Stands in for the core behind HealthApi. Reads answer from the public tables, while the repairs
// throw a CoreError whose text a test can find again in the toast. Each test can change the tables
// and the counter between runs.
class ScriptedHealth final : public HealthApi {
public:
    std::vector<api::MissingGroupInfo> groups;
    std::vector<api::DuplicateSet> sets;
    // Counts down on each call: with 2, the first two succeed and the third throws; with 0, the
    // first one throws. It is below zero after a refusal, so a test sets it again before a run
    // that should succeed.
    int setAsideLeft = 0;  // calls that succeed before the refusals
    std::vector<std::pair<int64_t, bool>> setAsideCalls;

    QCoro::Task<bool> check(int64_t) override { co_return true; }
    QCoro::Task<api::HealthCounts> counts() override { co_return api::HealthCounts{}; }
    QCoro::Task<std::vector<api::MissingGroupInfo>> missing() override {
        std::vector<api::MissingGroupInfo> copy = groups;
        co_return copy;
    }
    QCoro::Task<std::vector<api::DuplicateSet>> duplicates() override {
        std::vector<api::DuplicateSet> copy = sets;
        co_return copy;
    }
    QCoro::Task<void> setAside(int64_t, int64_t id, bool recycle) override {
        // Noted before the refusal, so a refused call is in the list as well.
        setAsideCalls.emplace_back(id, recycle);
        if (setAsideLeft-- <= 0) throw ui::CoreError("the file is in use");
        co_return;
    }
    // There is no co_ keyword in this body, so it is no coroutine: the exception leaves the call
    // itself, before there is a task to await. setAside has a co_return, and its refusal comes out
    // of the co_await. A caller needs both the call and the await inside its try block.
    QCoro::Task<void> remove(std::vector<int64_t>) override { throw ui::CoreError("database is locked"); }
    QCoro::Task<void> relocate(int64_t, QString) override { throw ui::CoreError("not_found"); }
    QCoro::Task<uint32_t> relocateFound(std::vector<int64_t>, QStringList) override {
        throw ui::CoreError("database is locked");
    }
    QCoro::Task<api::RelocateResult> relocateIn(std::vector<int64_t>, QString) override {
        throw ui::CoreError("the folder cannot be read");
    }
};

// Ids run on from the first: set_of(20, 3) holds 20, 21 and 22. Equal sizes and no format leave
// nothing but the order to tell the versions apart.
api::DuplicateSet set_of(int64_t first, int versions) {
    api::DuplicateSet s;
    s.title = "t";
    for (int i = 0; i < versions; ++i) {
        api::DuplicateVersion v;
        v.item.id = first + i;
        v.sizeBytes = 1000;
        s.versions.push_back(v);
    }
    return s;
}

class HealthFailures : public ::testing::Test {
protected:
    void SetUp() override {
        // One group with two files, since the count decides what the card's first button does: a
        // single file is located, several are searched for in a folder.
        health->groups = {api::MissingGroupInfo{api::MissingCause::notFound, "lost", "", std::nullopt,
                                                {{1, "/a/1.mp3", "1", false, std::nullopt}, {2, "/a/2.mp3", "2", false, std::nullopt}}}};
        health->sets = {set_of(10, 2), set_of(20, 3)};
        // The overrides replace the core and the folder picker, so no dialog opens and the picker
        // answers at once with a fixed folder.
        std::vector<state::Override> o;
        o.push_back(state::overrideWithValue(healthApiProvider, std::shared_ptr<HealthApi>(health)));
        o.push_back(state::overrideWithValue(searchFolderPickerProvider, SearchFolderPicker([]() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("/media/elsewhere");
        })));
        container = std::make_unique<state::Container>(std::move(o));
        // The window's content item becomes its parent and deletes it, so the raw pointer needs no
        // cleanup.
        screen = new QQuickItem(window.contentItem());
        toasts.setHost(window.contentItem());
    }
    QString toast() const { return toasts.message(); }

    std::shared_ptr<ScriptedHealth> health = std::make_shared<ScriptedHealth>();
    std::unique_ptr<state::Container> container;
    // Members are destroyed in reverse order: the toasts go before the window that hosts them, and
    // the container before the test's own hold on the service.
    QQuickWindow window;
    QQuickItem* screen = nullptr;
    views::ToastController toasts;
};

TEST_F(HealthFailures, ARefusedRepairToastsItsErrorAndFreesTheCard) {
    MissingModel model;
    model.setContainer(container.get());
    model.setHost(screen);
    model.componentComplete();
    ASSERT_TRUE(spin_until([&] { return model.phase() == "list"; }));
    model.primary("lost");  // two files: search a folder
    // The text is the one from relocateIn, which shows that the button went through the picker and
    // on to the folder search.
    ASSERT_TRUE(spin_until([&] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), "the folder cannot be read");
    EXPECT_FALSE(model.cards().front().toMap()["busy"].toBool());

    // This opens the question and removes nothing yet; the call to the core follows with
    // confirmRemove.
    model.secondary("lost");
    EXPECT_TRUE(model.cards().front().toMap()["busy"].toBool()) << "busy while the dialog is open";
    model.confirmRemove("lost");
    // The first toast may still be showing, so the wait is for this text and not just for some
    // toast.
    ASSERT_TRUE(spin_until([&] { return toast() == "database is locked"; })) << toast().toStdString();
    EXPECT_FALSE(model.cards().front().toMap()["busy"].toBool());
}

TEST_F(HealthFailures, HidingStopsAtTheRefusalAndSaysSo) {
    DuplicatesModel model;
    model.setContainer(container.get());
    model.setHost(screen);
    model.componentComplete();
    ASSERT_TRUE(spin_until([&] { return model.phase() == "list"; }));
    // One version of each set is kept: (2 - 1) + (3 - 1) = 3.
    EXPECT_EQ(model.hideLabel(), "Hide the 3 duplicates");

    // The first call refused: the error alone, not "0 duplicates hidden".
    model.hideAll();
    ASSERT_TRUE(spin_until([&] { return !model.busy() && !toast().isEmpty(); }));
    EXPECT_EQ(toast(), "the file is in use");
    // One call although three duplicates were due: the run ends at the first refusal and does not
    // go on to the next set.
    ASSERT_EQ(health->setAsideCalls.size(), 1u);
    EXPECT_FALSE(health->setAsideCalls[0].second) << "hiding never recycles";

    // Two hidden, then a refusal: the count and the error; the run stops there.
    health->setAsideCalls.clear();
    health->setAsideLeft = 2;
    toasts.dismiss();
    // The old toast must be gone before the next run, so that its text is not read as the new
    // result.
    spin_until([&] { return toasts.phase() == "none"; });
    model.hideAll();
    ASSERT_TRUE(spin_until([&] { return !model.busy() && toast().startsWith("2 "); }))
        << toast().toStdString();
    EXPECT_EQ(toast(), "2 duplicates hidden, their playlists now use the kept version · the file is in use");
    // Two that succeeded and the refused one.
    EXPECT_EQ(health->setAsideCalls.size(), 3u);

    // Recycling one version: the refusal's text.
    health->setAsideLeft = 0;
    toasts.dismiss();
    spin_until([&] { return toasts.phase() == "none"; });
    // Keeps 10 and sets 11 aside. Hiding and recycling share the setAside call and differ in its
    // last argument, true here.
    model.recycle(10, 11);
    ASSERT_TRUE(spin_until([&] { return toast() == "the file is in use"; })) << toast().toStdString();
    EXPECT_TRUE(health->setAsideCalls.back().second);
}

}  // namespace
}  // namespace kestova::library
