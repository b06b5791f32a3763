/*
 * Checks the conversion between API records and QML values both ways: to_qml turns a record into a
 * QVariant holding a map, and from_qml builds a record from such a map. Along the way the tests
 * look at absent optionals, nested lists, enumerations spelt as text, 64-bit numbers and the
 * refusal of unfit values. They share no state; item() builds its sample record afresh for each
 * caller.
 */
#include <gtest/gtest.h>

#include "kestova/core_client/qml_values.hpp"

namespace {

namespace api = kestova::api;
using namespace kestova::ui;

api::LibraryItem item() {
    api::LibraryItem i;
    i.id = 42;
    i.title = "Ny fitiavana";
    i.path = "/m/a.flac";
    i.duration = 201.5;
    i.artist = "Mia";
    i.trackNumber = 3;
    i.playCount = 7;
    return i;
}

TEST(QmlValues, RecordsBecomeMapsKeyedByTheirFieldNames) {
    const QVariantMap m = to_qml(item()).toMap();
    // The count also covers absent optionals: m is const, so m["album"] below would be just as
    // invalid for a missing key.
    EXPECT_EQ(m.size(), static_cast<qsizetype>(api::field_count<api::LibraryItem>));
    EXPECT_EQ(m["id"].toLongLong(), 42);
    EXPECT_EQ(m["title"].toString(), QString("Ny fitiavana"));
    EXPECT_EQ(m["duration"].toDouble(), 201.5);
    EXPECT_FALSE(m["album"].isValid());  // absent optional
    EXPECT_EQ(m["trackNumber"].toUInt(), 3u);
    EXPECT_EQ(m["favorite"].toBool(), false);
}

TEST(QmlValues, NestedListsEnumsAndUnsigned64) {
    api::SearchResults r;
    r.hits.resize(2);
    r.hits[1].section = api::SearchSection::focus;
    r.hits[1].item.title = "Lesson";
    const QVariantMap m = to_qml(r).toMap();
    const QVariantList hits = m["hits"].toList();
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[1].toMap()["section"].toString(), QString("focus"));
    EXPECT_EQ(hits[1].toMap()["item"].toMap()["title"].toString(), QString("Lesson"));

    api::LibraryPage page;
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, so 9007199254740993
    // arrives as 9007199254740992.
    page.total = (uint64_t{1} << 53) + 1;  // above 2^53 the QML number rounds
    EXPECT_EQ(to_qml(page).toMap()["total"].toDouble(), static_cast<double>(uint64_t{1} << 53));
}

TEST(QmlValues, ArgumentRecordsComeBackFromQml) {
    QVariantMap m;
    m["title"] = "Song";
    m["duration"] = 61.0;
    m["artist"] = QVariant();  // null: absent
    const api::LyricsQuery q = from_qml<api::LyricsQuery>(m);
    EXPECT_EQ(q.title, "Song");
    EXPECT_EQ(q.duration, 61.0);
    EXPECT_EQ(q.artist, std::nullopt);
    EXPECT_EQ(q.videoId, std::nullopt);  // missing key keeps the default

    // Round trip of a record with lists, optionals and an enumeration.
    api::FocusItem f;
    f.kind = api::FocusKind::audiobook;
    f.program = "P";
    f.item = item();
    EXPECT_EQ(from_qml<api::FocusItem>(to_qml(f)), f);
}

TEST(QmlValues, WrongKindsAreRefusedNamingTheField) {
    struct Case {
        const char* what;
        QVariantMap map;
    };
    const Case cases[] = {
        {"text for a number", {{"index", "3"}}},
        {"negative for unsigned", {{"index", -1}}},
        {"fraction for an integer", {{"index", 1.5}}},
        {"number for a text", {{"url", 5}}},
        {"too large for u32", {{"index", 4294967296.0}}},
    };
    // Each map holds one key, so firstKey() is the field the message must name. 4294967296.0 is
    // 2^32, one past the largest u32.
    for (const Case& c : cases) {
        try {
            from_qml<api::WebPlaylistPick>(c.map);
            ADD_FAILURE() << c.what;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.map.firstKey().toStdString()), std::string::npos) << c.what;
        }
    }
    // The kind is right here, a text, but it names no enumerator.
    QVariantMap badEnum{{"kind", "radio"}};
    EXPECT_THROW(from_qml<api::FocusItem>(badEnum), std::invalid_argument);
}

}  // namespace
