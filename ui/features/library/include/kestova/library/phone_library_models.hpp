// PhoneLibrary: what the library's phone layouts read of the app and do through it. `phone` is
// true when the app runs its phone shell (the desktop-shell flag off), read once when the object
// is complete. The counts follow libraryCountsProvider (hasCounts false while it has no value);
// `grid` follows phoneTracksGridProvider (false while it is unread). Navigation goes through the
// router: go() replaces the location, push() opens a page on top, back() pops one page when there
// is one below, else goes to the fallback.
//
// UI thread only. Every invokable catches and logs its failure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <vector>

#include "kestova/state/container.hpp"

namespace kestova::library {

class PhoneLibrary : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(bool phone READ phone NOTIFY containerChanged)
    Q_PROPERTY(bool grid READ grid NOTIFY gridChanged)
    Q_PROPERTY(bool hasCounts READ hasCounts NOTIFY countsChanged)
    Q_PROPERTY(double tracksCount READ tracksCount NOTIFY countsChanged)
    Q_PROPERTY(double albumsCount READ albumsCount NOTIFY countsChanged)
    Q_PROPERTY(double artistsCount READ artistsCount NOTIFY countsChanged)
    Q_PROPERTY(bool watchCounts MEMBER watchCounts_)

public:
    explicit PhoneLibrary(QObject* parent = nullptr);
    ~PhoneLibrary() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool phone() const noexcept { return phone_; }
    bool grid() const noexcept { return grid_; }
    bool hasCounts() const noexcept { return hasCounts_; }
    double tracksCount() const noexcept { return counts_[0]; }
    double albumsCount() const noexcept { return counts_[1]; }
    double artistsCount() const noexcept { return counts_[2]; }

    Q_INVOKABLE void setGrid(bool grid);
    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    Q_INVOKABLE void back(const QString& fallback);
    Q_INVOKABLE double tileWidth(double width) const;
    Q_INVOKABLE double heroHeight(double windowWidth) const;
    // Whether `sort` (a column name) with `reverse` lists ascending.
    Q_INVOKABLE bool ascending(const QString& sort, bool reverse) const;
    // The loaded row `row` of a TracksModel as a library item record; empty when not loaded.
    Q_INVOKABLE QVariantMap itemAt(QObject* tracks, int row) const;
    // The loaded row of a library id in a TracksModel, -1 when it is not loaded.
    Q_INVOKABLE int rowOfId(QObject* tracks, double id) const;
    // The group page's meta line (an album's year and the details, " · " between).
    Q_INVOKABLE QString metaLine(bool album, int year, const QString& details) const;
    Q_INVOKABLE int seedOf(const QString& name) const;
    Q_INVOKABLE QString coverUrl(const QString& path) const;
    // Of a GroupPageModel: the phone rows {id, index, title, artist, format, missing, cover,
    // number, duration}, the group's year (0 for none) and track `index` as a library item record.
    Q_INVOKABLE QVariantList groupRows(QObject* page) const;
    Q_INVOKABLE int groupYear(QObject* page) const;
    Q_INVOKABLE QVariantMap groupItem(QObject* page, int index) const;
    // Turns the queue's shuffle on when it is off, then plays the loaded rows of a TracksModel
    // from a row picked at random among them (a missing one opens the locate flow instead).
    Q_INVOKABLE void shuffle(QObject* tracks);

signals:
    void containerChanged();
    void gridChanged();
    void countsChanged();

private:
    state::Container* effective() const;
    void start();
    QCoro::Task<void> runShuffle(QPointer<QObject> tracks);

    QPointer<state::Container> container_;
    bool started_ = false;
    bool phone_ = false;
    bool grid_ = false;
    bool hasCounts_ = false;
    bool watchCounts_ = false;
    double counts_[3] = {0, 0, 0};
    std::vector<state::Subscription> watches_;
};

}  // namespace kestova::library
