/*
 * Checks how the picture folders follow from the thumbnails folder, and which files count as
 * source images. The fixture gives each test its own folder tree on disk, because the second check
 * depends on what really exists there and where links lead.
 */
#include <kestova/library/covers.hpp>

#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestova::library {
namespace {

namespace fs = std::filesystem;

TEST(CoverFolders, DerivedFromTheThumbnailsFolder) {
    EXPECT_EQ(sources_folder("/data/thumbnails"), "/data/thumbnails/sources");
    EXPECT_EQ(covers_folder("/data/thumbnails"), "/data/covers");
    // For std::filesystem the parent of "/data/thumbnails/" is "/data/thumbnails", so the trailing
    // slash has to be dealt with before going up, or covers would land inside the thumbnails
    // folder.
    EXPECT_EQ(covers_folder("/data/thumbnails/"), "/data/covers");
}

class SourceImage : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kv-covers-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(root_ / "thumbnails" / "sources");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path touch(const fs::path& rel) {
        fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    fs::path root_;
};

TEST_F(SourceImage, OnlyExistingJpgPngWebpDirectlyInSources) {
    const fs::path thumbs = root_ / "thumbnails";
    EXPECT_TRUE(is_source_image(touch("thumbnails/sources/a.jpg"), thumbs));
    EXPECT_TRUE(is_source_image(touch("thumbnails/sources/a.webp"), thumbs));
    // The folder x has to exist, since the system can walk "x/.." only through a real folder.
    fs::create_directories(root_ / "thumbnails/x");
    EXPECT_TRUE(is_source_image(root_ / "thumbnails/x/../sources/a.jpg", thumbs));  // resolved
    EXPECT_FALSE(is_source_image(touch("thumbnails/sources/b.JPG"), thumbs));       // case counts
    EXPECT_FALSE(is_source_image(touch("thumbnails/sources/b.gif"), thumbs));
    EXPECT_FALSE(is_source_image(touch("thumbnails/sources/deep/c.png"), thumbs));
    EXPECT_FALSE(is_source_image(touch("thumbnails/c.png"), thumbs));
    EXPECT_FALSE(is_source_image(root_ / "thumbnails/sources/gone.png", thumbs));
    // The place and the extension both fit here; being a folder is the one thing that rules it
    // out.
    fs::create_directories(root_ / "thumbnails/sources/dir.png");
    EXPECT_FALSE(is_source_image(root_ / "thumbnails/sources/dir.png", thumbs));
    // A link in the sources folder to a picture elsewhere resolves to where it points.
    fs::create_symlink(touch("elsewhere/e.png"), root_ / "thumbnails/sources/link.png");
    EXPECT_FALSE(is_source_image(root_ / "thumbnails/sources/link.png", thumbs));
}

}  // namespace
}  // namespace kestova::library
