// The list rows of the cinema screens: rows equal at both ends keep their place (and so their
// delegates), named tiles are made on demand and remade after a content change.
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "kestova/cinema/cinema_models.hpp"

namespace kestova::cinema {
namespace {

QVariantMap r(const QString& type, int first = -1) {
    QVariantMap m{{"type", type}, {"height", 10.0}};
    if (first >= 0) {
        m.insert("kind", "film");
        m.insert("first", first);
        m.insert("count", 2);
    }
    return m;
}

TEST(CinemaRows, KeepsEqualEndsAndMakesNamedTilesWhenAsked) {
    CinemaRows rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int made = 0;
    QString shown = "a";
    rows.setTileSource([&](const QString& kind, int first, int count) {
        ++made;
        QVariantList out;
        for (int i = first; i < first + count; ++i) out.push_back(kind + shown + QString::number(i));
        return out;
    });
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset), inserted(&rows, &QAbstractItemModel::rowsInserted),
        removed(&rows, &QAbstractItemModel::rowsRemoved), changed(&rows, &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(rows.setRows({r("header"), r("grid", 0), r("grid", 2), r("end")}));
    EXPECT_EQ(made, 0) << "nothing made before the view asks";
    const auto tiles = [&](int row) { return rows.data(rows.index(row), Qt::UserRole + 1).toMap()["tiles"].toStringList(); };
    EXPECT_EQ(tiles(2), (QStringList{"filma2", "filma3"}));
    (void)tiles(2);
    EXPECT_EQ(made, 1) << "made once";

    // A resume row above: two rows inserted at the top, nothing reset or told.
    resets.clear();
    EXPECT_TRUE(rows.setRows({r("resumeHeader"), r("resume"), r("header"), r("grid", 0), r("grid", 2), r("end")}));
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(changed.size(), 0);

    // The same rows again change nothing; new content tells every row and remakes the tiles.
    EXPECT_FALSE(rows.setRows(rows.rows()));
    shown = "b";
    EXPECT_TRUE(rows.setRows(rows.rows(), true));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(tiles(4), (QStringList{"filmb2", "filmb3"}));

    // One grid row fewer in the middle: only it goes.
    EXPECT_TRUE(rows.setRows({r("resumeHeader"), r("resume"), r("header"), r("grid", 0), r("end")}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 4);
    EXPECT_EQ(removed[0][2].toInt(), 4);
    EXPECT_EQ(rows.rowCount(), 5);

    // Nothing in common: a reset.
    EXPECT_TRUE(rows.setRows({r("note")}));
    EXPECT_EQ(resets.size(), 1);
}

}  // namespace
}  // namespace kestova::cinema
