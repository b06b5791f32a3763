// The app-wide providers that start-up owns: the data folder, the database path and the two
// preference records.
//
// dataDirProvider is the data folder (app_data_dir(), created with its parents on first read; a
// folder that cannot be created fails the read with std::filesystem::filesystem_error).
// databasePathProvider is overridden by start-up with the opened database's path. The preference
// providers build their controller once per database path and start loading it at once; until it
// has loaded, value() holds the defaults (start-up hands each appearance record to the theme).
// UI thread only.
#pragma once

#include <QtCore/QString>

#include <filesystem>
#include <memory>
#include <string>

#include "kestova/app_services/launch_args.hpp"
#include "kestova/app_services/settings_data.hpp"
#include "kestova/state/container.hpp"

namespace kestova::app {

inline const state::Provider<QString> dataDirProvider = state::Provider<QString>([](state::Ref) {
    const QString dir = app_data_dir();
    std::filesystem::create_directories(dir.toStdString());  // throws filesystem_error
    return dir;
}).named("dataDir");

inline const state::Provider<std::string> databasePathProvider =
    state::Provider<std::string>([](state::Ref) { return std::string(); }).named("databasePath");

inline const state::Provider<std::shared_ptr<AppearanceController>> appearanceProvider =
    state::Provider<std::shared_ptr<AppearanceController>>([](state::Ref ref) {
        auto c = std::make_shared<AppearanceController>(PrefsStores::core(ref.watch(databasePathProvider)));
        c->load();
        return c;
    }).named("appearance");

inline const state::Provider<std::shared_ptr<PlaybackPrefsController>> playbackPrefsProvider =
    state::Provider<std::shared_ptr<PlaybackPrefsController>>([](state::Ref ref) {
        auto c = std::make_shared<PlaybackPrefsController>(PrefsStores::core(ref.watch(databasePathProvider)));
        c->load();
        return c;
    }).named("playbackPrefs");


}  // namespace kestova::app
