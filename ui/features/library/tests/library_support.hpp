// Shared set-up of the library tests: the real core opened on a fresh data folder, a state
// container over it, and the fixture library (made by ffmpeg once per run).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

#include "fixture_library.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/state/container.hpp"
#include "support.hpp"

namespace kestova::library::testing {

using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;
using kestova::ui::testing::settle_core_replies;
namespace fs = std::filesystem;

inline const fixtures::FixtureLibrary& fixture() {
    static const fixtures::FixtureLibrary lib = [] {
        const fs::path root = fs::temp_directory_path() / "kestova-library-ui-fixture";
        return fixtures::make_fixture_library(root);
    }();
    return lib;
}

class RealLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ui::CorvaLib::instance().initialized()) {
            auto s = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
            ASSERT_FALSE(s.error) << s.error_text<std::exception>();
        }
        ASSERT_TRUE(dir.isValid());
        auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(dir.path().toStdString()));
        ASSERT_TRUE(open.value) << open.error_text<std::exception>();
        db = open.value->databasePath;
        container = makeContainer();
    }
    // The core's answers to what the test left asking arrive while the container lives.
    void TearDown() override { settle_core_replies(); }

    std::unique_ptr<state::Container> makeContainer(std::vector<state::Override> more = {}) {
        more.push_back(state::overrideWithValue(app::databasePathProvider, db));
        return std::make_unique<state::Container>(std::move(more));
    }

    ui::CorvaLibApiImpl& api() { return ui::CorvaLib::instance().api(); }

    // `n` audio rows named "Track NNN" (links to one fixture file), added straight to the library.
    std::vector<int64_t> addRows(int n, const std::string& prefix = "Track") {
        const fs::path source = fixture().tracks.front().path;
        const fs::path folder = fs::path(dir.path().toStdString()) / "rows";
        fs::create_directories(folder);
        std::vector<int64_t> ids;
        for (int i = 0; i < n; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s %03d%s", prefix.c_str(), i, source.extension().c_str());
            const fs::path link = folder / name;
            fs::create_symlink(source, link);
            const std::string path = link.string();
            const std::string title = link.stem().string();
            auto id = settle(api().libraryAddFile(db, path, title, false, fs::file_size(source)));
            EXPECT_TRUE(id.value) << id.error_text<std::exception>();
            if (id.value) ids.push_back(*id.value);
        }
        return ids;
    }

    QTemporaryDir dir;
    std::string db;
    std::unique_ptr<state::Container> container;
};

}  // namespace kestova::library::testing
