#pragma once
// Seed colours of cover files, computed off the UI thread and remembered.
//
// `CoverSeeds` (one per process: `CoverSeeds::instance()`, also the QML singleton) remembers the
// answer for the last 400 cover paths (a seed or "none"), runs at most two reads at the same time
// (further requests wait in order) and never runs two for one path: requests for a path under way
// join it. Reading (file-size check, scaled decode, pixel analysis) runs on a worker thread; every
// answer is delivered on the UI thread. A failing or throwing read answers "none"; nothing escapes
// into the event loop. UI thread only, except the reader, which runs on the workers.
//
// `CoverSeedProvider` (QML element) is the per-path query the views bind to: `path` in; `loading`,
// `hasSeed`, `seed` out; `tones` is the cover's palette for the current colour tokens (the seed's
// tonal-spot palette, or the neutral palette while there is no path, no answer yet or no seed).
#include "kestova/covers/cover_image.hpp"
#include "kestova/covers/cover_tones.hpp"
#include "kestova/covers/covers_qml.hpp"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QThreadPool>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kestova::covers {

class CoverSeeds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int runningJobs READ runningJobs NOTIFY jobsChanged)
    Q_PROPERTY(int waitingJobs READ waitingJobs NOTIFY jobsChanged)
public:
    using Seed = std::optional<uint32_t>;
    using Reader = std::function<Seed(const QString& path)>;
    using Done = std::function<void(Seed)>;
    static constexpr int kMaxRunning = 2;

    // Tests make their own with a counting reader; the app uses instance().
    explicit CoverSeeds(Reader reader = readCoverSeed, QObject* parent = nullptr);
    ~CoverSeeds() override;  // waits for the reads under way (at most two)

    static CoverSeeds* instance();
    static CoverSeeds* create(QQmlEngine*, QJSEngine*);

    // The remembered answer (made the most recent), or nullopt when the path is not remembered.
    std::optional<Seed> cached(const QString& path);
    // Starts the read of `path`, or joins the one under way; `done` runs on the UI thread with the
    // answer unless `receiver` was destroyed before.
    void compute(const QString& path, QObject* receiver, Done done);

    int runningJobs() const { return running_; }
    int waitingJobs() const { return static_cast<int>(waiting_.size()); }
    bool isPending(const QString& path) const { return pending_.contains(path); }

signals:
    void jobsChanged();

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Done done;
    };
    void start(const QString& path);
    void finish(const QString& path, Seed seed);

    Reader reader_;
    SeedMemory memory_;
    QHash<QString, std::vector<Waiter>> pending_;
    std::deque<QString> waiting_;
    int running_ = 0;
    QThreadPool pool_;
};

class CoverSeedProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY seedChanged)
    Q_PROPERTY(bool hasSeed READ hasSeed NOTIFY seedChanged)
    Q_PROPERTY(QColor seed READ seed NOTIFY seedChanged)
    Q_PROPERTY(kestova::covers::CoverTonesValue tones READ tones NOTIFY tonesChanged)
    // The tokens the palette is made for; the current theme's unless set.
    Q_PROPERTY(kestova::design::KvColors colors READ colors WRITE setColors RESET resetColors NOTIFY tonesChanged)
public:
    explicit CoverSeedProvider(QObject* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    bool loading() const { return loading_; }
    bool hasSeed() const { return seed_.has_value(); }
    QColor seed() const { return seed_ ? QColor::fromRgba(*seed_) : QColor(); }
    CoverTonesValue tones() const;
    design::KvColors colors() const;
    void setColors(const design::KvColors& colors);
    void resetColors();

    // Tests point a provider at their own seeds object before setting a path.
    void setSeeds(CoverSeeds* seeds) { seeds_ = seeds; }

signals:
    void pathChanged();
    void seedChanged();
    void tonesChanged();

private:
    void answer(CoverSeeds::Seed seed);

    QPointer<CoverSeeds> seeds_;
    QString path_;
    CoverSeeds::Seed seed_;
    bool loading_ = false;
    quint64 generation_ = 0;
    std::optional<design::KvColors> colors_;
};

} // namespace kestova::covers
