/*
 * Feeds the duplicates screen: it watches the duplicate sets, turns them into rows and texts for
 * the view, and hides or recycles the surplus versions through HealthApi. The user's picks live in
 * `choices_`, and `keptOf` combines them with a set to name the version that stays, for the rows
 * as well as for hiding. Both actions are coroutines that may outlive the model or the container,
 * so they check each before touching it after an await. They end with a library refresh and a
 * message, while `busy_` blocks new picks during a hide run.
 */
#include "kestova/library/duplicates_model.hpp"


#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/library_rules.hpp"


namespace kestova::library {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
// Counted texts of this screen: the singular for exactly 1, the plural for every other count.
QString singular_or_plural(const l10n::L10n& tx, Text one, Text other, int64_t count) {
    return counted(tx, other, one, other, count);
}
// Each set keeps one version, so sets of 3 and 2 versions give 2 + 1 = 3. A set without versions
// counts 0, as it would otherwise subtract one from the sum.
int64_t to_hide(const std::vector<api::DuplicateSet>& sets) {
    int64_t n = 0;
    for (const auto& s : sets) n += s.versions.empty() ? 0 : static_cast<int64_t>(s.versions.size()) - 1;
    return n;
}
}  // namespace

// A failure before anything was hidden shows the error alone; after 2 hidden versions it shows the
// count text, " · " and the error. Without an error the count text is used even for 0.
QString hidden_text(const l10n::L10n& tx, int64_t count, const QString& error) {
    if (!error.isEmpty() && count == 0) return error;
    QString text = singular_or_plural(tx, Text::dupHiddenOne, Text::dupHiddenOther, count);
    if (!error.isEmpty()) text += QStringLiteral(" · ") + error;
    return text;
}

void DuplicatesModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    watches_.push_back(c->watch(
        duplicatesProvider,
        [this](const state::AsyncValue<std::vector<api::DuplicateSet>>& v) {
            sets_ = v;
            // The readability check is needed only for the empty view's note, so it is not watched
            // until an empty list arrives.
            if (const auto* list = v.value(); list && list->empty()) watchProber();
            emit changed();
        },
        true));
}

void DuplicatesModel::watchProber() {
    // Every further empty list calls this again; the running watch is kept.
    if (prober_.active()) return;
    state::Container* c = effective();
    if (!c) return;
    prober_ = c->watch(
        durationsReadableProvider,
        [this](const state::AsyncValue<bool>& v) {
            if (const bool* b = v.value()) readable_ = *b;
            emit changed();
        },
        true);
}

QString DuplicatesModel::phase() const {
    // A held value wins over an error, so a list that is still there stays on screen when a reload
    // fails. `error()` follows the same order and is empty then.
    if (const auto* list = sets_.value()) return list->empty() ? QStringLiteral("empty") : QStringLiteral("list");
    if (sets_.hasError()) return QStringLiteral("error");
    return QStringLiteral("loading");
}

QString DuplicatesModel::error() const { return sets_.hasError() && !sets_.value() ? sets_.errorText() : QString(); }

QString DuplicatesModel::summary() const {
    const auto* list = sets_.value();
    if (!list) return QString();
    // The size depends on the picks too, since another kept version changes what can be recovered.
    const QString size = formatSize(texts(), static_cast<uint64_t>(recoverableBytes(*list, choices_)));
    return singular_or_plural(texts(), Text::dupSummaryOne, Text::dupSummaryOther, static_cast<int64_t>(list->size()))
        .replace(QStringLiteral("{size}"), size);
}

QString DuplicatesModel::hideLabel() const {
    const auto* list = sets_.value();
    return singular_or_plural(texts(), Text::dupHideOne, Text::dupHideOther, list ? to_hide(*list) : 0);
}

QString DuplicatesModel::emptyText() const {
    QString text = qtext(texts().text(Text::dupEmptyText));
    // Loading or a failed check leaves `readable_` as it was, so neither of them brings up the
    // note by itself.
    if (readable_ == false) text += QStringLiteral("\n\n") + qtext(texts().text(Text::dupProberNote));
    return text;
}

QVariantList DuplicatesModel::sets() const {
    QVariantList out;
    const auto* list = sets_.value();
    if (!list) return out;
    const l10n::L10n& tx = texts();
    for (const auto& set : *list) {
        // Skipping empty sets also protects the `front()` call below, which needs at least one
        // version.
        if (set.versions.empty()) continue;
        const int64_t kept = keptOf(set, choices_);
        QStringList details;
        if (set.artist) details << QString::fromStdString(*set.artist);
        if (set.album) details << QString::fromStdString(*set.album);
        QString cover;
        // The first version with a thumbnail, in list order, supplies the cover for the whole set;
        // with none the cover stays empty.
        for (const auto& v : set.versions)
            if (v.item.thumbnail) {
                cover = QString::fromStdString(*v.item.thumbnail);
                break;
            }
        QVariantList versions;
        for (const auto& v : set.versions) {
            const QString path = QString::fromStdString(v.item.path);
            const QString quality = qualityLabel(v);
            const QString size = formatSize(tx, v.sizeBytes);
            // Ids go to QML as doubles, which are exact up to 2^53, and come back through `keep`
            // and `recycle`, which cast them to int64_t.
            versions.push_back(QVariantMap{{QStringLiteral("id"), static_cast<double>(v.item.id)},
                                           {QStringLiteral("path"), path},
                                           {QStringLiteral("quality"), quality},
                                           {QStringLiteral("size"), size},
                                           {QStringLiteral("kept"), v.item.id == kept},
                                           {QStringLiteral("label"), QStringList{path, quality, size}.join(QStringLiteral(", "))}});
        }
        out.push_back(QVariantMap{
            {QStringLiteral("key"), duplicateKey(set)},
            {QStringLiteral("keptId"), static_cast<double>(kept)},
            {QStringLiteral("title"), QString::fromStdString(set.title)},
            {QStringLiteral("detail"), details.join(QStringLiteral(" · "))},
            {QStringLiteral("versionsText"),
             filled(tx.text(Text::dupVersions), {{"count", QString::number(set.versions.size())}})},
            {QStringLiteral("cover"), cover},
            {QStringLiteral("seed"), static_cast<double>(set.versions.front().item.id)},
            {QStringLiteral("versions"), versions}});
    }
    return out;
}

void DuplicatesModel::retry() {
    if (state::Container* c = effective()) c->invalidate(duplicatesProvider);
}

// `key` is the `duplicateKey` value that `sets()` put in the row. A second pick for the same set
// replaces the first.
void DuplicatesModel::keep(const QString& key, double id) {
    if (busy_) return;
    choices_[key] = static_cast<int64_t>(id);
    emit changed();
}

void DuplicatesModel::keepBest() {
    if (busy_ || choices_.empty()) return;
    choices_.clear();
    emit changed();
}

void DuplicatesModel::hideAll() {
    const auto* list = sets_.value();
    if (busy_ || !list) return;
    run(runHideAll(*list), "hide duplicates");
}

void DuplicatesModel::recycle(double keptId, double versionId) {
    run(runRecycle(static_cast<int64_t>(keptId), static_cast<int64_t>(versionId)), "recycle");
}

// `sets` is taken by value because `sets_` can be replaced by the watch while a call is awaited.
QCoro::Task<void> DuplicatesModel::runHideAll(std::vector<api::DuplicateSet> sets) {
    // This copy of the shared flag outlives the model, so it can still be read after an await when
    // `this` may be gone.
    auto alive = alive_;
    state::Container* c = effective();
    if (!c || busy_) co_return;
    QPointer<state::Container> guard(c);
    busy_ = true;
    emit changed();
    const std::shared_ptr<HealthApi> api = c->read(healthApiProvider);
    // The loop works on a snapshot and uses only locals, so it can finish even if the model is
    // destroyed meanwhile.
    const KeepChoices choices = choices_;
    int64_t count = 0;
    QString failure;
    for (const auto& set : sets) {
        const int64_t kept = keptOf(set, choices);
        for (const auto& v : set.versions) {
            if (v.item.id == kept) continue;
            failure = co_await guarded(api->setAside(kept, v.item.id, false), "set aside");
            // The first failure ends the whole run, here for the set and below for the rest. If
            // the third call fails, `count` is 2 and those two stay hidden.
            if (!failure.isEmpty()) break;
            ++count;
        }
        if (!failure.isEmpty()) break;
    }
    // Comes before the `alive` check because versions may already be hidden, and the library has
    // to reload even when the screen is closed.
    if (guard) refreshLibrary(*guard);
    if (!*alive) co_return;
    busy_ = false;
    // The picks are dropped after a failed run as well.
    choices_.clear();
    emit changed();
    say(hidden_text(texts(), count, failure));
}

QCoro::Task<void> DuplicatesModel::runRecycle(int64_t kept, int64_t id) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) co_return;
    QPointer<state::Container> guard(c);
    const std::shared_ptr<HealthApi> api = c->read(healthApiProvider);
    // The `true` flag is what differs from the hide run, which passes `false`; an empty result
    // means success.
    const QString failure = co_await guarded(api->setAside(kept, id, true), "recycle");
    if (*alive) say(failure.isEmpty() ? qtext(texts().text(Text::dupRecycled)) : failure);
    if (guard) refreshLibrary(*guard);
}

}  // namespace kestova::library
