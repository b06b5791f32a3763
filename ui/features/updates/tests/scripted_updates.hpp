// A core whose update answers a test scripts, shared by the flow's and the section's tests.
#pragma once

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/updates/updates.hpp"

namespace kestova::updates {

// Test double for the updates core, plus a helper that builds releases. A test sets the answer
// fields, hands the object to the flow under test, and the coroutine methods return those fields,
// call the scripted functions or throw a CoreError. cancel() and download() share the cancelled
// flag, which lets a test hold a download open and then end it. The default size is 1.5 MiB (1.5 ×
// 1048576 bytes).
inline api::UpdateRelease release(const char* version, uint64_t size = 1572864, const char* notes = "- One\n- Two") {
    return api::UpdateRelease{version, notes, size};
}

// A core whose answers the test scripts; each call is counted.
class ScriptedApi : public UpdatesApi {
public:
    bool on = true;
    api::UpdateStatusInfo statusAnswer{"0.4.0", std::nullopt, false, 0, false};
    std::optional<std::string> statusError;
    api::UpdatePrefsInfo prefsAnswer{"stable", false};
    std::function<std::optional<api::UpdateRelease>()> checkAnswer = [] { return std::nullopt; };
    bool allowed = false;
    std::function<api::UpdateRelease()> downloadAnswer = [] { return release("0.5.0"); };
    bool holdDownload = false;  // the download waits until cancelled
    // Stays set until the test clears it; while it is true, download() throws even when
    // holdDownload is false.
    bool cancelled = false;
    int64_t progressAnswer = 0;
    std::optional<std::string> installError;
    // Counts the coroutine methods only: enabled(), progress() and cancel() leave it unchanged.
    int calls = 0;

    bool enabled() const override { return on; }
    QCoro::Task<api::UpdateStatusInfo> status() override {
        ++calls;
        if (statusError) throw ui::CoreError(*statusError);
        co_return statusAnswer;
    }
    QCoro::Task<api::UpdatePrefsInfo> prefs() override {
        ++calls;
        co_return prefsAnswer;
    }
    QCoro::Task<api::UpdatePrefsInfo> setPrefs(QString channel, bool autoDownload) override {
        ++calls;
        // Any channel other than "beta" comes back as "stable". prefsAnswer is not updated, so a
        // later prefs() still gives the scripted value.
        co_return api::UpdatePrefsInfo{channel == QLatin1String("beta") ? "beta" : "stable", autoDownload};
    }
    QCoro::Task<std::optional<api::UpdateRelease>> check() override {
        ++calls;
        co_return checkAnswer();
    }
    QCoro::Task<bool> autoAllowed() override {
        ++calls;
        co_return allowed;
    }
    QCoro::Task<api::UpdateRelease> download() override {
        ++calls;
        while (holdDownload && !cancelled) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (cancelled) throw ui::CoreError("update_canceled: Update download canceled");
        co_return downloadAnswer();
    }
    int64_t progress() override { return progressAnswer; }
    QCoro::Task<void> install() override {
        ++calls;
        if (installError) throw ui::CoreError(*installError);
        co_return;
    }
    void cancel() override { cancelled = true; }
};

}  // namespace kestova::updates
