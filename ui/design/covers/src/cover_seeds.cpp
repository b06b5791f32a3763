/*
 * Finds the seed colours of cover files on a small thread pool and turns the seed of one path into
 * cover tones. A request passes from compute to a worker, back through a queued call to finish,
 * and from there to its waiters; a provider asks the memory first and goes this way only on a
 * miss. The request tables have no lock: workers run the reader and post the answer, so cached,
 * compute and finish belong on the object's own thread.
 */
#include "kestova/covers/cover_seeds.hpp"

#include "kestova/design/design_qml.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtQml/QJSEngine>

#include <exception>

namespace kestova::covers {

CoverSeeds::CoverSeeds(Reader reader, QObject* parent) : QObject(parent), reader_(std::move(reader)) {
    pool_.setMaxThreadCount(kMaxRunning);
    pool_.setExpiryTimeout(2000);  // workers end soon after the last cover
}

CoverSeeds::~CoverSeeds() { pool_.waitForDone(); }

CoverSeeds* CoverSeeds::instance() {
    // Ended as the application ends (its reads waited for), while answers can still be posted.
    static QPointer<CoverSeeds> single;
    if (!single) {
        single = new CoverSeeds(readCoverSeed);
        qAddPostRoutine([] { delete single.data(); });
    }
    return single;
}

CoverSeeds* CoverSeeds::create(QQmlEngine*, QJSEngine*) {
    CoverSeeds* single = instance();
    QJSEngine::setObjectOwnership(single, QJSEngine::CppOwnership);
    return single;
}

std::optional<CoverSeeds::Seed> CoverSeeds::cached(const QString& path) {
    return memory_.find(path.toStdString());
}

void CoverSeeds::compute(const QString& path, QObject* receiver, Done done) {
    auto it = pending_.find(path);
    // A path already being read or queued gains a waiter but no second read: three requests made
    // before the answer arrives share one job and are answered together.
    const bool joining = it != pending_.end();
    if (!joining) it = pending_.insert(path, {});
    it->push_back({receiver, std::move(done)});
    if (joining) return;
    if (running_ < kMaxRunning) {
        start(path);
    } else {
        waiting_.push_back(path);
        emit jobsChanged();
    }
}

void CoverSeeds::start(const QString& path) {
    ++running_;
    emit jobsChanged();
    // The destructor waits for the workers, so `this` outlives every job; the answer is posted
    // to this object and dropped with it.
    pool_.start([this, path] {
        const Seed seed = [&]() -> Seed {
            try {
                return reader_(path);
            } catch (const std::exception& e) {
                qWarning().noquote() << "covers: reading" << path << "failed:" << e.what();
            } catch (...) {
                qWarning().noquote() << "covers: reading" << path << "failed";
            }
            return std::nullopt;
        }();
        QMetaObject::invokeMethod(this, [this, path, seed] { finish(path, seed); }, Qt::QueuedConnection);
    });
}

void CoverSeeds::finish(const QString& path, Seed seed) {
    // A failed read is remembered too, as an empty seed, so cached can answer for that file while
    // the entry lasts.
    memory_.remember(path.toStdString(), seed);
    // Taken out of the table before the callbacks run, so a listener may call compute again
    // without changing the list being walked.
    const std::vector<Waiter> waiters = pending_.take(path);
    --running_;
    if (!waiting_.empty() && running_ < kMaxRunning) {
        const QString next = waiting_.front();
        waiting_.pop_front();
        start(next);
    } else {
        emit jobsChanged();
    }
    for (const Waiter& w : waiters) {
        if (!w.receiver) continue;
        try {
            w.done(seed);
        } catch (const std::exception& e) {
            qWarning().noquote() << "covers: a seed listener failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "covers: a seed listener failed";
        }
    }
}

// CoverSeedProvider

CoverSeedProvider::CoverSeedProvider(QObject* parent) : QObject(parent), seeds_(CoverSeeds::instance()) {
    connect(design::KvTheme::instance(), &design::KvTheme::changed, this, [this] {
        if (!colors_) emit tonesChanged();
    });
}

void CoverSeedProvider::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    ++generation_;
    emit pathChanged();
    if (path_.isEmpty() || !seeds_) {
        answer(std::nullopt);
        return;
    }
    // known is set even for a file remembered as having no seed; *known is then empty and no read
    // is started.
    if (const auto known = seeds_->cached(path_)) {
        answer(*known);
        return;
    }
    const CoverTonesValue before = tones();
    loading_ = true;
    seed_.reset();
    emit seedChanged();
    if (!(tones().tones == before.tones)) emit tonesChanged();
    // The path may change again before the answer comes. The number captured here then differs
    // from generation_ and the late seed is dropped.
    const quint64 generation = generation_;
    seeds_->compute(path_, this, [this, generation](CoverSeeds::Seed seed) {
        if (generation == generation_) answer(seed);
    });
}

void CoverSeedProvider::answer(CoverSeeds::Seed seed) {
    // The end of a load counts as a change even when no seed was found, because the loading state
    // is announced through seedChanged as well.
    const bool changed = loading_ || seed != seed_;
    const CoverTonesValue before = tones();
    loading_ = false;
    seed_ = seed;
    if (changed) emit seedChanged();
    if (!(tones().tones == before.tones)) emit tonesChanged();
}

CoverTonesValue CoverSeedProvider::tones() const {
    return CoverTonesValue(watchCoverTones(!path_.isEmpty(), seed_, colors().tokens));
}

design::KvColors CoverSeedProvider::colors() const {
    return colors_ ? *colors_ : design::KvTheme::instance()->colors();
}

void CoverSeedProvider::setColors(const design::KvColors& colors) {
    colors_ = colors;
    emit tonesChanged();
}

void CoverSeedProvider::resetColors() {
    colors_.reset();
    emit tonesChanged();
}

} // namespace kestova::covers
