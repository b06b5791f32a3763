// The health calls through their API bodies: before the indexer starts, and on a started indexer,
// where arguments reach the right places and errors arrive as their texts. The test before the
// start comes first.
#include <gtest/gtest.h>

#include <fstream>

#include "kestova/app/api/bodies.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/storage/media_store.hpp"
#include "kestova/storage/playlist_store.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
namespace api = kestova::app::api;
using namespace kestova::api;

// The first test gathers the errors given without an indexer; the second starts one in a temporary
// folder and walks three songs through set-aside, missing, relocate and remove. Rows are put
// straight into the library through its connection, then changed through the API bodies. Each step
// builds on the state the previous one left, so their order matters.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "kv-health-api-XXXXXX").string();
        // Aborts because gtest's fatal assertions cannot be used in a constructor. On success the
        // name is rewritten in place, hence the copy into path_ afterwards.
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    fs::path file(const std::string& name, uint64_t size) const {
        fs::path p = path_ / name;
        fs::create_directories(p.parent_path());
        { std::ofstream(p, std::ios::binary); }
        // Grows the empty file to the wanted size, so it has a length but no real audio in it.
        fs::resize_file(p, size);
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(HealthApiTest, EveryCallNeedsTheIndexer) {
    std::vector<std::string> errors = {
        api::body(fn::healthCheck{}, 1).error().message(),
        api::body(fn::healthCounts{}).error().message(),
        api::body(fn::healthDuplicates{}).error().message(),
        api::body(fn::healthMissing{}).error().message(),
        api::body(fn::healthRelocate{}, 1, "/x.mp3").error().message(),
        api::body(fn::healthRelocateFound{}, Ids{1}, Texts{"/x.mp3"}).error().message(),
        api::body(fn::healthRelocateIn{}, Ids{1}, "/").error().message(),
        api::body(fn::healthRemove{}, Ids{}).error().message(),
        api::body(fn::healthSetAside{}, 1, 2, true).error().message(),
    };
    for (const auto& e : errors) EXPECT_EQ(e, "indexer not started");
}

TEST(HealthApiRunningTest, BodiesWorkOnTheIndexersLibrary) {
    TempFolder t;
    ASSERT_TRUE(start_indexer((t.path() / "kestova.db").string(), t.path() / "data", std::nullopt));
    auto library = library_of_indexer();
    ASSERT_TRUE(library);
    // Inserts a row without looking at the disk: the path need not exist, and the size is always
    // recorded as 10.
    auto add = [&](const fs::path& p) {
        return (*library)->with_connection([&](storage::Connection& c) {
            storage::NewMedia m;
            m.path = p.string();
            m.title = "song";
            m.kind = storage::MediaKind::Audio;
            m.size_bytes = 10;
            return storage::upsert_media(c, m).value().id;
        });
    };
    const int64_t keep = add(t.file("a/song.flac", 10));
    const fs::path dropped = t.file("a/song.mp3", 10);
    const int64_t drop = add(dropped);
    // Built from path() and not file(), so the row has no file behind it and counts as missing
    // from the start.
    const int64_t moved = add(t.path() / "old/tune.mp3");
    const int64_t playlist = (*library)->with_connection(
        [&](storage::Connection& c) { return storage::create_playlist(c, "Mix", {drop}).value().id; });

    // keep, drop, recycle: the second id is the one set aside.
    ASSERT_TRUE(api::body(fn::healthSetAside{}, keep, drop, false));
    auto ids = (*library)->with_connection(
        [&](storage::Connection& c) { return storage::list_playlist_media_ids(c, playlist).value(); });
    // The playlist held only drop; its entry now points to keep instead of vanishing.
    EXPECT_EQ(ids, std::vector<int64_t>{keep});
    // With false as the last argument the set-aside file stays on disk.
    EXPECT_TRUE(fs::exists(dropped));

    EXPECT_EQ(api::body(fn::healthCheck{}, moved).value(), false);
    auto counts = api::body(fn::healthCounts{});
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->missing, 1u);

    auto groups = api::body(fn::healthMissing{});
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 1u);
    EXPECT_EQ((*groups)[0].key, "lost");

    // The file exists and has the recorded size, so only the .txt ending sets it apart from the
    // .mp3 accepted next.
    auto refused = api::body(fn::healthRelocate{}, moved, t.file("new/tune.txt", 10).string());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid name");
    EXPECT_EQ(api::body(fn::healthRelocateFound{}, Ids{moved}, Texts{t.file("new/tune.mp3", 10).string()}).value(), 1u);
    EXPECT_EQ(api::body(fn::healthCheck{}, moved).value(), true);

    // One unknown id is enough to make the call answer an error, which names that id.
    auto gone = api::body(fn::healthRemove{}, Ids{moved, 4242});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().text(), "task 4242 not found");
    // keep and drop shared title, kind and size; after the set-aside they no longer form a group.
    EXPECT_TRUE(api::body(fn::healthDuplicates{}).value().empty());
}

}  // namespace
}  // namespace kestova::library
