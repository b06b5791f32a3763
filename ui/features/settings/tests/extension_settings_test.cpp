// The extension section's controller over a scripted core, and the texts its steps show.
#include <gtest/gtest.h>

#include "view_support.hpp"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/settings/extension_settings.hpp"

namespace kestova::settings {
namespace {

// Flags come in the order bridge, Chrome, Edge, other installation. The extension folder stays
// unset; a test that needs one assigns it afterwards.
api::ExtensionStatus made(bool bridge, bool chrome, bool edge, bool other) {
    return api::ExtensionStatus{bridge, chrome, edge, other, std::nullopt};
}

// A core whose answers the test sets; it records the calls.
class ScriptedExtension : public ExtensionApi {
public:
    // Starts with the bridge present and no browser connected, the state from which connecting is
    // possible.
    api::ExtensionStatus now = made(true, false, false, false);
    std::optional<std::string> statusError;   // thrown by status()
    std::optional<std::string> enableError;   // thrown by setEnabled()
    bool testAnswer = true;
    std::vector<std::string> calls;

    // The call is recorded before the scripted error is thrown, so failed attempts appear in the
    // log as well.
    api::ExtensionStatus status(const QString& dir) override {
        calls.push_back("status " + dir.toStdString());
        if (statusError) throw ui::CoreError(*statusError);
        return now;
    }
    // A scripted error leaves `now` alone, which lets a test set it to whatever a half-finished
    // change would have left. Success connects both browsers or neither, and clears the
    // other-installation flag.
    api::ExtensionStatus setEnabled(const QString& dir, bool enabled) override {
        calls.push_back(std::string(enabled ? "enable " : "disable ") + dir.toStdString());
        if (enableError) throw ui::CoreError(*enableError);
        now = enabled ? made(true, true, true, false) : made(true, false, false, false);
        return now;
    }
    // Takes the folder by value, as a coroutine parameter should be, and finishes without
    // suspending, so a test can look at the outcome right after starting it.
    QCoro::Task<bool> test(QString dir) override {
        calls.push_back("test " + dir.toStdString());
        co_return testAnswer;
    }
};

// Each fixture has its own container, so no state passes from one to the next. A null api or a
// null folder stands for an application without that part.
struct Fixture {
    explicit Fixture(std::shared_ptr<ExtensionApi> api, QString dir = QStringLiteral("/data"))
        : container({state::overrideWithValue(extensionApiProvider, std::move(api)),
                     state::overrideWithValue(library::dataDirProvider, std::move(dir))}) {}
    const ExtensionState& value() { return container.read(extensionProvider); }
    ExtensionController& controller() { return container.notifier(extensionProvider); }
    state::Container container;
};

TEST(ExtensionController, ReadsTheStatusAndDerivesConnected) {
    auto core = std::make_shared<ScriptedExtension>();
    core->now = made(true, false, true, false);  // Edge alone counts as connected
    Fixture f(core);
    EXPECT_EQ(f.value().status, core->now);
    EXPECT_TRUE(f.value().connected());
    EXPECT_TRUE(f.container.read(extensionConnectedProvider));
    // Three reads, two of the state and one of the derived provider, cost a single status call:
    // the state is built once and then kept.
    EXPECT_EQ(core->calls, std::vector<std::string>{"status /data"});

    auto failing = std::make_shared<ScriptedExtension>();
    failing->statusError = "disk error";
    Fixture broken(failing);
    // An error from status() doesn't reach the reader; the state is the default one, which counts
    // as not connected.
    EXPECT_EQ(broken.value(), ExtensionState{});
    EXPECT_FALSE(broken.container.read(extensionConnectedProvider));
}

TEST(ExtensionController, WithoutCoreOrDataFolderNothingIsCalled) {
    // With no api, a change answers with the same code as a missing bridge, and a test returns
    // false without leaving a test time.
    Fixture none(nullptr);
    EXPECT_EQ(none.value(), ExtensionState{});
    EXPECT_EQ(none.controller().setEnabled(true), QString("bridge_missing"));
    EXPECT_FALSE(QCoro::waitFor(none.controller().test()));
    EXPECT_FALSE(none.value().testedAt);

    auto core = std::make_shared<ScriptedExtension>();
    Fixture noFolder(core, QString());
    EXPECT_EQ(noFolder.controller().setEnabled(true), QString("bridge_missing"));
    // Not even a status call is made: an api without a data folder is never asked anything.
    EXPECT_TRUE(core->calls.empty());
}

TEST(ExtensionController, ConnectingReplacesTheStatusAndForgetsTheTest) {
    auto core = std::make_shared<ScriptedExtension>();
    Fixture f(core);
    EXPECT_EQ(f.controller().setEnabled(true), std::nullopt);
    EXPECT_TRUE(f.value().connected());

    // waitFor() runs an event loop until the task ends, so the state checked below is the final
    // one.
    EXPECT_TRUE(QCoro::waitFor(f.controller().test()));
    ASSERT_TRUE(f.value().testedAt);
    EXPECT_TRUE(f.value().testOk);
    EXPECT_TRUE(f.value().connected());  // the test keeps the status

    EXPECT_EQ(f.controller().setEnabled(false), std::nullopt);
    EXPECT_FALSE(f.value().connected());
    EXPECT_FALSE(f.value().testedAt);
    // No second "status" entry follows the changes: the controller takes over the status that
    // setEnabled() returns.
    EXPECT_EQ(core->calls, (std::vector<std::string>{"status /data", "enable /data", "test /data", "disable /data"}));

    core->testAnswer = false;
    EXPECT_FALSE(QCoro::waitFor(f.controller().test()));
    // A failed test still records when it ran; only testOk tells it apart from a success. "Not
    // tested yet" therefore depends on testedAt.
    ASSERT_TRUE(f.value().testedAt);
    EXPECT_FALSE(f.value().testOk);
}

// The answer is the bare code when the error text contains it, so "setting up: bridge_missing"
// becomes "bridge_missing". Other errors come back unchanged.
TEST(ExtensionController, AFailedChangeShowsTheStatusAsItNowIs) {
    struct Case {
        std::string error;
        QString answer;
    } cases[] = {
        {"bridge_missing", "bridge_missing"},
        {"setting up: bridge_missing", "bridge_missing"},
        {"Permission denied", "Permission denied"},
    };
    for (const auto& c : cases) {
        auto core = std::make_shared<ScriptedExtension>();
        Fixture f(core);
        // A test has to have run first, otherwise the later check that testedAt is empty would
        // pass without proving anything.
        ASSERT_TRUE(QCoro::waitFor(f.controller().test()));
        core->enableError = c.error;
        // Set after the controller has read its first status, so the state can only match it if
        // the controller asks again after the failure. The last recorded call confirms that.
        core->now = made(true, true, false, false);  // what the partial change left
        EXPECT_EQ(f.controller().setEnabled(true), c.answer) << c.error;
        EXPECT_EQ(f.value().status, core->now) << c.error;
        EXPECT_FALSE(f.value().testedAt) << c.error;
        EXPECT_EQ(core->calls.back(), "status /data") << c.error;
    }
}

TEST(ExtensionTexts, StepsFollowTheState) {
    const auto& en = l10n::lookup_l10n(l10n::Language::en);
    // Only the presence of this time matters to the texts; the hour shown is the "09:41" passed
    // in, so the clock can't change the result.
    const QDateTime at = QDateTime::currentDateTime();
    struct Case {
        ExtensionState state;
        QString connect;
        QString test;
    } cases[] = {
        {{}, "Chrome and Edge will be able to send links to Kestova Media on this computer.", "Not tested yet."},
        {{made(true, true, true, false), at, true}, "Chrome and Edge are connected.", "Last test: succeeded at 09:41"},
        {{made(true, false, false, true), at, false},
         "Another Kestova Media installation is connected; Connect replaces it.", "Last test: failed at 09:41"},
        {{made(true, false, true, true), std::nullopt, false}, "Chrome and Edge are connected.", "Not tested yet."},
    };
    // The last case has Edge connected and another installation present: being connected takes
    // precedence over the hint about replacing it.
    for (const auto& c : cases) {
        EXPECT_EQ(connect_step_text(en, c.state), c.connect);
        EXPECT_EQ(test_step_text(en, c.state, "09:41"), c.test);
    }
    EXPECT_EQ(connect_failure_text(en, "bridge_missing"), "This version of Kestova Media does not include the browser bridge.");
    // Only the missing bridge has a sentence of its own. A system message such as "Permission
    // denied" is not shown to the user.
    EXPECT_EQ(connect_failure_text(en, "Permission denied"), "The connection could not be changed.");
}

// The section on a container of its own; its items by name.
struct Section {
    explicit Section(std::shared_ptr<ExtensionApi> api) : f(std::move(api)) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The container is attached before the component is created, because the section's
        // bindings look for it while they are first evaluated.
        f.container.attach(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestova.Settings\nExtensionSection { width: 700 }", QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // A constructor can't use ASSERT, which returns a value-less result, so each test checks
        // root again before using it.
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
    }
    QQuickItem* item(const char* name) {
        QQuickItem* found = find_item(root.get(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name, const char* property = "text") { return item(name)->property(property).toString(); }
    // Declaration order matters: members are destroyed in reverse, so the items go first, then the
    // engine, and the container they read from goes last.
    Fixture f;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
};

TEST(ExtensionSection, ConnectingTurnsTheStepsOn) {
    auto core = std::make_shared<ScriptedExtension>();
    // No browser is connected but another installation is, which gives the connect step its
    // "replaces it" description.
    core->now = made(true, false, false, true);
    Section s(core);
    ASSERT_NE(s.root, nullptr);
    EXPECT_FALSE(s.item("extensionNoBridge")->isVisible());
    EXPECT_FALSE(s.item("extensionSwitch")->property("checked").toBool());
    EXPECT_EQ(s.text("extensionConnectStep", "description"),
              "Another Kestova Media installation is connected; Connect replaces it.");
    EXPECT_EQ(s.text("extensionConnectAction"), "Connect");
    EXPECT_FALSE(s.item("extensionTestAction")->isEnabled());
    EXPECT_FALSE(s.item("extensionOpenFolder")->isEnabled());  // no extension folder

    // The method runs directly on this thread and the scripted core answers at once, so the new
    // state can be checked without running the event loop.
    QMetaObject::invokeMethod(s.item("extensionConnectAction"), "activate");
    EXPECT_EQ(core->calls.back(), "enable /data");
    EXPECT_TRUE(s.item("extensionSwitch")->property("checked").toBool());
    EXPECT_TRUE(s.item("extensionConnectStep")->property("done").toBool());
    EXPECT_EQ(s.text("extensionConnectAction"), "Disconnect");
    EXPECT_TRUE(s.item("extensionTestAction")->isEnabled());
    EXPECT_EQ(s.text("extensionTestStep", "description"), "Not tested yet.");

    QMetaObject::invokeMethod(s.item("extensionTestAction"), "activate");
    EXPECT_TRUE(s.item("extensionTestStep")->property("done").toBool());
    // Compared by its beginning only, since the rest is the time of the run.
    EXPECT_TRUE(s.text("extensionTestStep", "description").startsWith("Last test: succeeded at "));
}

TEST(ExtensionSection, WithoutTheBridgeTheControlsAreInert) {
    auto core = std::make_shared<ScriptedExtension>();
    core->now = made(false, false, false, false);
    // A folder without a bridge shows that opening the folder doesn't depend on the bridge, while
    // the switch and the connect action do.
    core->now.extensionFolder = "/app/browser-extension";
    Section s(core);
    ASSERT_NE(s.root, nullptr);
    EXPECT_TRUE(s.item("extensionNoBridge")->isVisible());
    EXPECT_FALSE(s.item("extensionSwitch")->isEnabled());
    EXPECT_FALSE(s.item("extensionConnectAction")->isEnabled());
    EXPECT_TRUE(s.item("extensionOpenFolder")->isEnabled());
}

}  // namespace
}  // namespace kestova::settings
