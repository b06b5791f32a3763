// The pure rules of the health screens: path texts, duplicate-set figures, the stored hidden
// groups and the texts of the cards and toasts.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <limits>

#include "kestova/library/duplicates_model.hpp"
#include "kestova/library/health_data.hpp"
#include "kestova/library/health_models.hpp"

// Readable failures for texts.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestova::library {
namespace {

using l10n::Language;
using l10n::lookup_l10n;

// The common folder is built from whole path parts and keeps the separator of a root: "E:\1.mp3"
// and "E:\2.mp3" give "E:\", not "E:". A single file gives its own folder, and a bare name or an
// empty list gives an empty text. Letter case counts, so "E:" and "e:" have nothing in common.
TEST(HealthPaths, CommonFolderAndVolumeLabel) {
    const struct {
        QStringList paths;
        QString folder;
    } folders[] = {
        {{"E:\\Music\\A\\1.mp3", "E:\\Music\\B\\2.mp3"}, "E:\\Music"},
        {{"E:\\1.mp3", "E:\\2.mp3"}, "E:\\"},
        {{"E:\\Music\\1.mp3"}, "E:\\Music"},
        {{"/mnt/usb/a.mp3", "/mnt/usb/x/b.mp3"}, "/mnt/usb"},
        {{"/a.mp3"}, "/"},
        {{"a.mp3"}, ""},
        {{"E:\\Music\\a.mp3", "e:\\Music\\b.mp3"}, ""},
        {{}, ""},
    };
    for (const auto& c : folders) EXPECT_EQ(commonFolder(c.paths), c.folder) << c.paths.join(" | ").toStdString();

    // Just one letter, a colon and at most one separator is shortened, with its case kept. Two
    // separators, two letters, a network share or a Unix path come back unchanged.
    const struct {
        QString volume, label;
    } labels[] = {{"E:\\", "E:"}, {"E:/", "E:"}, {"e:", "e:"}, {"\\\\server\\share", "\\\\server\\share"},
                  {"/media/usb", "/media/usb"}, {"E:\\\\", "E:\\\\"}, {"EF:", "EF:"}};
    for (const auto& c : labels) EXPECT_EQ(volumeLabel(c.volume), c.label) << c.volume.toStdString();
}

api::DuplicateVersion version(int64_t id, uint64_t bytes) {
    api::DuplicateVersion v;
    v.item.id = id;
    v.sizeBytes = bytes;
    return v;
}
// The order given is the order stored, and it matters: the first version is the one kept when
// there is no choice.
api::DuplicateSet set_of(std::vector<api::DuplicateVersion> versions) {
    api::DuplicateSet s;
    s.title = "t";
    s.versions = std::move(versions);
    return s;
}

TEST(HealthDuplicates, KeyKeptAndRecoverableBytes) {
    // The key is the smallest id written as text, so it stays the same when the versions are
    // ranked differently. Ids compare as signed numbers: -3 comes before 5.
    EXPECT_EQ(duplicateKey(set_of({version(42, 1), version(17, 1), version(230, 1)})), "17");
    EXPECT_EQ(duplicateKey(set_of({version(9, 1), version(4, 1), version(7, 1)})),
              duplicateKey(set_of({version(4, 1), version(7, 1), version(9, 1)})));
    EXPECT_EQ(duplicateKey(set_of({version(-3, 1), version(5, 1)})), "-3");

    const api::DuplicateSet a = set_of({version(1, 5'000'000), version(2, 3'000'000)});
    const api::DuplicateSet b = set_of({version(3, 700), version(4, 500), version(5, 200)});
    EXPECT_EQ(keptOf(a, {}), 1);
    // Choices map a set's key to the id to keep. The key "1" is the smallest id in the first set.
    EXPECT_EQ(keptOf(a, {{"1", 2}}), 2);
    EXPECT_EQ(keptOf(a, {{"1", 99}}), 1) << "a choice whose version left the set";
    // What is freed is the size of each version that is not kept: 3,000,000 from the first set and
    // 500 + 200 from the second make 3,000,700. Keeping version 2 frees 5,000,000 in the first set
    // instead, so 5,000,700.
    EXPECT_EQ(recoverableBytes({a, b}, {}), 3'000'700);
    EXPECT_EQ(recoverableBytes({a, b}, {{"1", 2}}), 5'000'700);

    // Sizes above the signed range, and sums beyond it, stop at the largest value.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The largest unsigned size would turn into -1 in a plain cast to int64_t, so each size has to
    // be limited before it is added.
    const api::DuplicateSet huge = set_of({version(1, 1), version(2, std::numeric_limits<uint64_t>::max())});
    EXPECT_EQ(recoverableBytes({huge}, {}), kMax);
    // Version 7 is kept, and the other two add up to 2^62 + 2^62 = 2^63, one more than int64_t can
    // hold. Giving the set twice carries the limit through the sum over sets too.
    const api::DuplicateSet half = set_of({version(7, 1), version(8, uint64_t{1} << 62), version(9, uint64_t{1} << 62)});
    EXPECT_EQ(recoverableBytes({half, half}, {}), kMax);
}

TEST(HealthDuplicates, QualityLabel) {
    // A null format leaves the field as it was created, which stands for a version whose format is
    // unknown.
    auto v = [](bool video, const char* format, bool lossless, std::optional<uint32_t> kbps, std::optional<uint32_t> height) {
        api::DuplicateVersion d;
        d.item.video = video;
        if (format) d.format = format;
        d.lossless = lossless;
        d.kbps = kbps;
        d.height = height;
        return d;
    };
    // A video is named by its height and format, and its bit rate is left out. Without a height
    // the format stands alone.
    EXPECT_EQ(qualityLabel(v(true, "mp4", false, 4000, 720)), "720p MP4");
    EXPECT_EQ(qualityLabel(v(true, "mkv", false, std::nullopt, std::nullopt)), "MKV");
    // A lossless format is named without its bit rate even when that is known, here 900. A lossy
    // one shows it.
    EXPECT_EQ(qualityLabel(v(false, "flac", true, 900, std::nullopt)), "FLAC");
    EXPECT_EQ(qualityLabel(v(false, "mp3", false, 320, std::nullopt)), "MP3 320 kb/s");
    EXPECT_EQ(qualityLabel(v(false, nullptr, false, std::nullopt, std::nullopt)), "");
}

TEST(HealthDismissed, StoredValueAsKeySet) {
    // The value is wrapped in an object because a JSON document has an object or array at its top.
    // That way a bare number, text or null can reach the function as well.
    const auto parsed = [](const char* json) {
        return dismissed_keys_of(QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object().value("v"));
    };
    // Entries that are not strings are dropped and repeated keys are kept once, in the order they
    // first appear. The doubled backslash is JSON's escape for a single one.
    EXPECT_EQ(parsed(R"(["lost", 3, "lost", null, "volume:E:\\"])"), (std::vector<QString>{"lost", "volume:E:\\"}));
    // A stored value that is no array counts as nothing hidden, so a damaged setting cannot keep a
    // missing group out of sight.
    EXPECT_TRUE(parsed(R"({"lost": true})").empty());
    EXPECT_TRUE(parsed("7").empty());
    EXPECT_TRUE(parsed(R"("lost")").empty());
    EXPECT_TRUE(parsed("null").empty());
}

// The files lie in one folder, E:\Music\A, which is the one a drive card names. The label is used
// for a volume that is gone, the detail for the place where moved files were found.
api::MissingGroupInfo group_of(api::MissingCause cause, int files) {
    api::MissingGroupInfo g;
    g.cause = cause;
    g.key = "k";
    g.label = "E:\\";
    g.detail = "/music/new";
    for (int i = 0; i < files; ++i) g.files.push_back(api::MissingFileInfo{i + 1, "E:\\Music\\A\\" + std::to_string(i) + ".mp3", "t", false, std::nullopt});
    return g;
}

TEST(HealthTexts, CardsAndToasts) {
    const auto& en = lookup_l10n(Language::en);
    const auto& fr = lookup_l10n(Language::fr);
    const QVariantMap drive = missing_card(en, group_of(api::MissingCause::volumeAbsent, 2));
    // The title shows the volume label, so "E:\" is shortened to "E:", while the folder in the
    // subtitle keeps its full path.
    EXPECT_EQ(drive["title"].toString(), "Drive E: disconnected");
    EXPECT_EQ(drive["subtitle"].toString(), "2 items from E:\\Music\\A. They come back when the drive is connected.");
    EXPECT_EQ(missing_card(fr, group_of(api::MissingCause::moved, 1))["subtitle"].toString(),
              "1 fichier retrouvé dans /music/new, avec le même nom et la même taille.");

    // A card lists at most 6 files and counts the rest: 7 files give 6 lines and "and 1 more", 20
    // give "and 14 more". At exactly 6 there is no such text. The button changes between one file
    // and two.
    const struct {
        int files;
        int lines;
        QString more, first;
    } lost[] = {{1, 1, "", "Locate…"}, {2, 2, "", "Search a folder…"}, {6, 6, "", "Search a folder…"},
                {7, 6, "and 1 more", "Search a folder…"}, {20, 6, "and 14 more", "Search a folder…"}};
    for (const auto& c : lost) {
        const QVariantMap card = missing_card(en, group_of(api::MissingCause::notFound, c.files));
        EXPECT_EQ(card["files"].toStringList().size(), c.lines) << c.files;
        EXPECT_EQ(card["more"].toString(), c.more) << c.files;
        EXPECT_EQ(card["first"].toString(), c.first) << c.files;
    }

    // The pair holds the files found and those still missing. With none of either, the text is a
    // plain "No file found".
    EXPECT_EQ(folder_search_text(en, {2, 1}), "2 files found · 1 still missing");
    EXPECT_EQ(folder_search_text(en, {0, 0}), "No file found");
    EXPECT_EQ(folder_search_text(fr, {1, 3}), "1 fichier retrouvé · 3 toujours introuvables");

    // Hiding: a run that hid nothing never reads as a success.
    const auto& mg = lookup_l10n(Language::mg);
    // With no error the count is told, even when it is 0. With an error, a count of 0 is left out
    // and the error stands alone; otherwise both are joined by " · ".
    EXPECT_EQ(hidden_text(en, 4, ""), "4 duplicates hidden, their playlists now use the kept version");
    EXPECT_EQ(hidden_text(fr, 0, ""), "0 doublons masqués, leurs playlists passent à la version gardée");
    EXPECT_EQ(hidden_text(en, 0, "database is locked"), "database is locked");
    EXPECT_EQ(hidden_text(mg, 1, "database is locked"),
              "Mitovy 1 nafenina, mankany amin'ny kinova notazonina ny lisitra misy azy · database is locked");
}

}  // namespace
}  // namespace kestova::library
