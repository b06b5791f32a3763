/*
 * Feeds the month recap page, the mix page and the home actions with data from state providers,
 * and turns their taps into playback or navigation. The recap model takes the record of listening
 * months, settles which month is shown and then watches that month's top tracks, while the mix
 * model keeps the latest home snapshot and picks one of its lists by kind. Both start watching in
 * componentComplete, so their getters must also work before any data has arrived. Getters build
 * their values on demand, and a single changed signal tells QML to read them again. Playback runs
 * in detached coroutines whose failures are logged.
 */
#include "kestova/home/home_screens.hpp"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <set>

#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/router/router.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvHome)

namespace kestova::home {

namespace {

using l10n::Text;

// Fetched anew on each call, so that texts follow a change of language.
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
// The size is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Runs a task on its own; its failure is logged, never thrown into the event loop.
void spawn(QCoro::Task<void> task, const char* what) {
    // The lambda captures nothing and takes both values as parameters: a coroutine keeps its
    // parameters in its frame, while captures would vanish with the temporary lambda. The label is
    // kept as a bare pointer, so it must outlive the task, as a string literal does.
    [](QCoro::Task<void> t, const char* w) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (...) {
            qCWarning(kvHome) << w << "failed:" << state::error_text(std::current_exception());
        }
    }(std::move(task), what);
}

// A container set by hand wins over the one attached to the QML engine. The result is null for an
// object without an engine, so callers check it.
state::Container* attached(const QObject* o, state::Container* set) {
    if (set) return set;
    QQmlEngine* engine = qmlEngine(o);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

QString current_month_key() { return playback::ListenMonths::monthKey(QDateTime::currentDateTime()); }

}  // namespace

// ------------------------------------------------------------------------------- month recap

std::vector<RecapBar> recap_day_bars(QDate firstDay, const std::map<int, int64_t>& secondsPerDay,
                                     std::optional<int> bestDay) {
    // An invalid first day gives zero days and therefore no bars.
    const int days = firstDay.isValid() ? firstDay.daysInMonth() : 0;
    // Starting at 1 keeps the division below defined when nothing was heard. Days outside the
    // month do not affect the scale.
    int64_t most = 1;
    for (const auto& [day, s] : secondsPerDay)
        if (day >= 1 && day <= days) most = std::max(most, s);
    std::vector<RecapBar> bars;
    bars.reserve(static_cast<size_t>(days));
    for (int day = 1; day <= days; ++day) {
        auto it = secondsPerDay.find(day);
        const int64_t s = it == secondsPerDay.end() ? 0 : it->second;
        RecapBar b;
        b.day = day;
        b.seconds = s;
        if (s > 0) {
            // The longest day is 86 high and the others are in proportion, but never below 8, so
            // that a short day stays visible. With a longest day of 7200 s, 3600 s gives 43, while
            // 60 s would give 0.7 and is raised to 8.
            b.height = std::max(8.0, static_cast<double>(s) * 86.0 / static_cast<double>(most));
            b.tone = bestDay && *bestDay == day ? RecapBar::Tone::best : RecapBar::Tone::heard;
        }
        // Silent days are added too, with the height and tone a new RecapBar starts with, so that
        // bar positions match calendar days.
        bars.push_back(b);
    }
    return bars;
}

std::vector<RecapBar> recap_month_bars(const QString& key, const playback::ListenMonth& month) {
    std::map<int, int64_t> perDay;
    for (const auto& [day, s] : month.days) perDay[day] += s;
    const auto best = month.bestDay();
    const std::optional<QDateTime> first = playback::ListenMonths::monthOf(key);
    const QDate today = QDate::currentDate();
    // A key that names no month falls back to the current month, so the number of bars still fits
    // a real month.
    const QDate firstDay = first ? first->date() : QDate(today.year(), today.month(), 1);
    return recap_day_bars(firstDay, perDay, best ? std::optional<int>(best->first) : std::nullopt);
}

// Falls back to the raw key when it cannot be parsed or formatted. The first letter is raised
// because some locales write months in lower case: "marzo 2024" becomes "Marzo 2024".
QString recap_month_name(const QString& key, const QString& intlLocale) {
    const std::optional<QDateTime> first = playback::ListenMonths::monthOf(key);
    if (!first) return key;
    const QString name = QString::fromStdString(
        l10n::format_date(intlLocale.toStdString(), first->toMSecsSinceEpoch(), "yMMMM"));
    if (name.isEmpty()) return key;
    return name.left(1).toUpper() + name.mid(1);
}

// The parsed key stands for day 1, hence day - 1 below: day 9 adds eight days. A key that names no
// month gives an empty string, which busiestText uses to drop its line.
QString recap_day_name(const QString& key, int day, const QString& intlLocale) {
    const std::optional<QDateTime> first = playback::ListenMonths::monthOf(key);
    if (!first) return {};
    // By calendar days, so that a change to or from summer time keeps the date.
    const QDateTime at = first->addDays(day - 1);
    return QString::fromStdString(l10n::format_date(intlLocale.toStdString(), at.toMSecsSinceEpoch(), "MMMMEEEEd"));
}

// Zero and one have texts of their own; every other number shares one text, in which {n} is
// replaced.
QString listening_days_text(const l10n::L10n& t, int days) {
    if (days == 0) return qs(t.homeRecapDaysZero());
    if (days == 1) return qs(t.homeRecapDaysOne());
    return qs(t.homeRecapDaysOther()).replace(QStringLiteral("{n}"), QString::number(days));
}

// Rounds to whole seconds first and then drops the seconds: 59.6 becomes 60 and reads "1 min", 59
// reads "0 min" and 3725 reads "1 h 2 min". Negative and non-finite input counts as 0.
QString duration_words(double seconds) {
    const int64_t total = std::isfinite(seconds) ? std::llround(std::max(0.0, seconds)) : 0;
    if (total < 3600) return QString::number(total / 60) + QStringLiteral(" min");
    return QString::number(total / 3600) + QStringLiteral(" h ") + QString::number((total % 3600) / 60) +
           QStringLiteral(" min");
}

const state::FutureProvider<playback::ListenMonths> listenMonthsProvider =
    state::FutureProvider<playback::ListenMonths>([](state::Ref ref) -> QCoro::Task<playback::ListenMonths> {
        // The value is not used; watching it makes the record load again when the current library
        // changes.
        ref.watch(currentLibraryIdProvider);
        // Holding a shared pointer keeps the memory alive while the coroutine is suspended below.
        std::shared_ptr<playback::PlaybackMemory> memory = ref.watch(playback::playbackMemoryProvider);
        if (!memory) co_return playback::ListenMonths{};
        co_return co_await memory->listenMonths();
    }).named("listenMonths").autoDispose();

const state::FutureFamily<MonthTopTracks, QString> monthTopTracksProvider =
    state::FutureFamily<MonthTopTracks, QString>([](state::Ref ref, const QString& key) -> QCoro::Task<MonthTopTracks> {
        const auto& months = ref.watch(listenMonthsProvider);
        MonthTopTracks out;
        const playback::ListenMonths* record = months.value();
        if (!record) {
            // Passes the record's failure on, so that watchers of this provider see an error and
            // not an endless empty list.
            if (months.hasError()) std::rethrow_exception(months.error());
            co_return out;  // loading: the record's arrival builds this again
        }
        // Taken by value before the first co_await, so the loop does not depend on the record,
        // which may be replaced while a lookup is pending.
        const std::vector<std::pair<int64_t, int64_t>> top = (*record)[key].topTracks();
        std::shared_ptr<ui::LibraryApi> library = ref.read(library::libraryApiProvider);
        for (const auto& [id, secs] : top) {
            // The limit counts accepted tracks, not tried ones: when a track is gone or missing,
            // the next in rank takes its place.
            if (out.size() >= static_cast<size_t>(kRecapTopTracks)) break;
            // Lookups run one after another, which keeps the result in rank order.
            std::optional<api::LibraryItem> item = co_await library->item(id);
            if (item && !item->missing) out.emplace_back(std::move(*item), secs);
        }
        co_return out;
    }).named("monthTopTracks");

// The texts depend on the language, so a language change makes QML read the properties again.
MonthRecapModel::MonthRecapModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &MonthRecapModel::changed);
}
MonthRecapModel::~MonthRecapModel() = default;

state::Container* MonthRecapModel::effective() const { return attached(this, container_); }

// Watches are started in componentComplete alone, so the container has to be set before that.
void MonthRecapModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void MonthRecapModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    try {
        // The callback ignores its argument, since onMonths reads the provider itself; that lets
        // select run the same path without a new value. The call below handles the state at the
        // start.
        monthsWatch_ = c->watch(listenMonthsProvider, [this](const auto&) { onMonths(); }, false);
        onMonths();
    } catch (...) {
        qCWarning(kvHome) << "recap: watching the record failed:" << state::error_text(std::current_exception());
    }
}

// Brings all fields in line with the record and the selection. It runs at the start, on each
// change of the record and on each selection.
void MonthRecapModel::onMonths() {
    state::Container* c = effective();
    if (!c) return;
    const auto& value = c->read(listenMonthsProvider);
    // A refresh over an existing value does not count as loading, so the page keeps its content.
    loading_ = !value.hasValue() && !value.hasError();
    // An old error is hidden while a retry is under way.
    error_ = value.hasError() && !value.isLoading() ? value.errorText() : QString();
    // Replaced only when there is a value, so the last good record survives a reload or a failure.
    if (value.hasValue()) months_ = std::make_shared<const playback::ListenMonths>(*value.value());
    const std::vector<QString> keys = months_ ? months_->keys() : std::vector<QString>{};
    // The user's choice comes first, then the first key of the record, then the current month when
    // the record is empty or absent.
    shown_ = selected_ ? *selected_ : keys.empty() ? current_month_key() : keys.front();
    // Must come after error_, months_ and shown_ are set, because watchTracks decides by all
    // three.
    watchTracks();
    emit changed();
}

// Keeps one subscription, for the shown month. Without a record, or with an error showing, it
// drops both the subscription and the list.
void MonthRecapModel::watchTracks() {
    state::Container* c = effective();
    if (!c || !months_ || !error_.isEmpty()) {
        tracksWatch_.cancel();
        tracks_.clear();
        return;
    }
    // onMonths runs on every change of the record; without this test each run would empty the list
    // and subscribe again for the same month.
    if (tracksWatch_.active() && tracksKey_ == shown_) return;
    tracksKey_ = shown_;
    // Cleared before the new watch, so that one month's tracks never appear under another month's
    // name.
    tracks_.clear();
    auto update = [this](const state::AsyncValue<MonthTopTracks>& v) {
        // A failure leaves the card out; the previous list stays while a new one loads.
        if (v.hasError() && !v.isLoading()) {
            qCInfo(kvHome) << "recap: top tracks failed:" << v.errorText();
            tracks_.clear();
        } else if (v.hasValue()) {
            tracks_ = *v.value();
        }
        emit changed();
    };
    try {
        tracksWatch_ = c->watch(monthTopTracksProvider(shown_), update, true);
    } catch (...) {
        qCWarning(kvHome) << "recap: top tracks failed:" << state::error_text(std::current_exception());
    }
}

// With fewer than two months there is nothing to choose between, so the list is empty.
QVariantList MonthRecapModel::chips() const {
    QVariantList out;
    if (!months_) return out;
    const std::vector<QString> keys = months_->keys();
    if (keys.size() < 2) return out;
    const QString locale = l10n::L10nQml::instance()->intlLocale();
    for (const QString& k : keys)
        out.push_back(QVariantMap{{"key", k}, {"label", recap_month_name(k, locale)}, {"selected", k == shown_}});
    return out;
}

QString MonthRecapModel::monthName() const { return recap_month_name(shown_, l10n::L10nQml::instance()->intlLocale()); }

// A missing record counts as empty too, so the page does not have to tell the two apart.
bool MonthRecapModel::emptyMonth() const { return !months_ || (*months_)[shown_].seconds <= 0; }

QString MonthRecapModel::totalText() const {
    return months_ ? duration_words(static_cast<double>((*months_)[shown_].seconds)) : QString();
}

QString MonthRecapModel::daysText() const {
    return months_ ? listening_days_text(texts(), (*months_)[shown_].activeDays()) : QString();
}

// The prefix and the day are joined directly, so any space between them must be part of the
// translated text. The result is empty when no day stands out or the key names no month.
QString MonthRecapModel::busiestText() const {
    if (!months_) return {};
    const auto best = (*months_)[shown_].bestDay();
    if (!best) return {};
    const QString day = recap_day_name(shown_, best->first, l10n::L10nQml::instance()->intlLocale());
    return day.isEmpty() ? QString() : qs(texts().homeRecapBusiestDay()) + day;
}

QVariantList MonthRecapModel::bars() const {
    QVariantList out;
    if (!months_) return out;
    // The tone travels as the number of its enumerator, so reordering RecapBar::Tone would change
    // what QML receives.
    for (const RecapBar& b : recap_month_bars(shown_, (*months_)[shown_]))
        out.push_back(QVariantMap{{"day", b.day}, {"height", b.height}, {"tone", static_cast<int>(b.tone)}});
    return out;
}

QVariantList MonthRecapModel::artists() const {
    QVariantList out;
    if (!months_) return out;
    const auto top = (*months_)[shown_].topArtists();
    // Shares are measured against the first artist, which relies on topArtists putting the longest
    // time first. With 600 s and 150 s the shares are 1.0 and 0.25. The floor of 1 keeps the
    // division defined.
    const double first = top.empty() ? 1.0 : std::max<double>(1.0, static_cast<double>(top.front().seconds));
    for (size_t i = 0; i < top.size() && i < static_cast<size_t>(kRecapTopArtists); ++i)
        out.push_back(QVariantMap{{"rank", static_cast<int>(i + 1)},
                                  {"name", top[i].artist},
                                  {"time", duration_words(static_cast<double>(top[i].seconds))},
                                  {"share", std::clamp(static_cast<double>(top[i].seconds) / first, 0.0, 1.0)}});
    return out;
}

QVariantList MonthRecapModel::tracks() const {
    QVariantList out;
    const QString unknown = qs(texts().artistUnknown());
    int rank = 0;
    for (const auto& [item, secs] : tracks_)
        out.push_back(QVariantMap{{"rank", ++rank},
                                  {"id", static_cast<double>(item.id)},
                                  {"title", QString::fromStdString(item.title)},
                                  {"artist", item.artist ? QString::fromStdString(*item.artist) : unknown},
                                  {"cover", item.thumbnail ? QString::fromStdString(*item.thumbnail) : QString()},
                                  {"time", duration_words(static_cast<double>(secs))}});
    return out;
}

// Goes through onMonths so that the shown month, its tracks and the signal change together.
void MonthRecapModel::select(const QString& key) {
    selected_ = key;
    onMonths();
}

// Only invalidates the provider; the cached months and tracks stay until onMonths runs again.
void MonthRecapModel::retry() {
    try {
        if (state::Container* c = effective()) c->invalidate(listenMonthsProvider);
    } catch (...) {
        qCWarning(kvHome) << "recap: retry failed:" << state::error_text(std::current_exception());
    }
}

void MonthRecapModel::play(int start) { spawn(runPlay(start), "recap: playing the top tracks"); }

// The queue entries are built before the co_await, and no member is used after it, so the model
// may go away while playback is starting.
QCoro::Task<void> MonthRecapModel::runPlay(int start) {
    QPointer<state::Container> c = effective();
    if (!c || tracks_.empty()) co_return;
    const QString unknown = qs(texts().artistUnknown());
    std::vector<playback::QueueEntry> entries;
    for (const auto& [item, secs] : tracks_) entries.push_back(library::queueEntryOf(item, unknown));
    // In list order even with shuffle on.
    co_await c->notifier(playback::queueProvider).playAll(std::move(entries), start, true, false);
}

// ------------------------------------------------------------------------------------ mix page

QString mixTitle(const l10n::L10n& t, int part) {
    // Parts 0 to 2 have their own titles; 3 and any other number read as evening.
    switch (part) {
        case 0: return qs(t.homeMixNight());
        case 1: return qs(t.homeMixMorning());
        case 2: return qs(t.homeMixAfternoon());
        default: return qs(t.homeMixEvening());
    }
}

// Only the moment mix takes its title from the day part; the other two have fixed titles.
QString mixKindTitle(const l10n::L10n& t, MixKind kind, const PhoneHome& home) {
    switch (kind) {
        case MixKind::mostPlayed: return qs(t.homeMixMostPlayed());
        case MixKind::discover: return qs(t.homeMixDiscover());
        case MixKind::moment: break;
    }
    return mixTitle(t, home.dayPart);
}

// Returns a reference into the given snapshot, so it is valid only as long as that snapshot is.
const std::vector<api::LibraryItem>& mix_tracks(MixKind kind, const PhoneHome& home) {
    switch (kind) {
        case MixKind::mostPlayed: return home.mostPlayed;
        case MixKind::discover: return home.discover;
        case MixKind::moment: break;
    }
    return home.dailyMix;
}

QString mix_subtitle(const l10n::L10n& t, const std::vector<api::LibraryItem>& tracks) {
    QString text = library::counted(t, Text::tracksCountZero, Text::tracksCountOne, Text::tracksCountOther,
                                    static_cast<int64_t>(tracks.size()));
    double sum = 0;
    // Tracks without a usable length are left out of the sum but still counted: 200 s, 200 s and
    // an unknown length give three tracks and "6 min". When no length is known, the time is left
    // out.
    for (const auto& item : tracks)
        if (item.duration && std::isfinite(*item.duration) && *item.duration > 0) sum += *item.duration;
    if (sum > 0) text += QStringLiteral(" · ") + duration_words(sum);
    return text;
}

// Keeps the order of first appearance and stops at the limit, so covers A, A, B, C with a limit of
// 2 give A, B.
QStringList distinct_covers(const std::vector<api::LibraryItem>& tracks, int limit) {
    QStringList out;
    for (const auto& t : tracks) {
        if (out.size() >= limit) break;
        if (!t.thumbnail || t.thumbnail->empty()) continue;
        const QString path = QString::fromStdString(*t.thumbnail);
        if (!out.contains(path)) out.push_back(path);
    }
    return out;
}

// The index start refers to the full list, missing items included, and is translated to the
// shorter queue. With A, a missing B and C, a start of 2 becomes 1. The items are taken by value,
// so the caller's list may change meanwhile.
QCoro::Task<void> playLibraryItems(state::Container& container, const l10n::L10n& t,
                                   std::vector<api::LibraryItem> items, bool shuffle, int start) {
    // An index outside the list, such as -1, names no track, and playback starts at the first
    // playable one.
    const bool inside = start >= 0 && start < static_cast<int>(items.size());
    // Choosing a missing track does nothing, instead of starting a different one.
    if (inside && items[static_cast<size_t>(start)].missing) co_return;
    std::vector<playback::QueueEntry> entries;
    int startAt = 0;
    const QString unknown = qs(t.artistUnknown());
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const auto& item = items[static_cast<size_t>(i)];
        if (item.missing) continue;
        // The number of entries so far is the position that the chosen item is about to take.
        if (inside && i == start) startAt = static_cast<int>(entries.size());
        entries.push_back(library::queueEntryOf(item, unknown));
    }
    if (entries.empty()) co_return;
    // Taken before the first suspension, because the container may be destroyed while
    // toggleShuffle is pending.
    QPointer<state::Container> c(&container);
    auto& queue = container.notifier(playback::queueProvider);
    // The mode is a toggle, so it is switched only when it differs, and before playAll so that the
    // new queue starts in the wanted mode.
    if (container.read(playback::queueProvider).shuffle != shuffle) {
        co_await queue.toggleShuffle();
        if (!c) co_return;
    }
    co_await c->notifier(playback::queueProvider).playAll(std::move(entries), startAt, false, false);
}

MixModel::MixModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &MixModel::changed);
}
MixModel::~MixModel() = default;

state::Container* MixModel::effective() const { return attached(this, container_); }

void MixModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

// An unknown name selects the moment mix. The signal is sent only when the kind really changes.
void MixModel::setKind(const QString& name) {
    const MixKind k = mix_kind_of(name);
    if (k == kind_) return;
    kind_ = k;
    emit changed();
}

// One subscription serves every kind, since a snapshot holds all three lists; changing the kind
// needs no new watch.
void MixModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    auto update = [this](const state::AsyncValue<PhoneHome>& v) {
        // The last snapshot stays while a new one is computed, and also after a failed refresh.
        if (v.hasValue()) home_ = *v.value();
        error_ = v.hasError() && !v.isLoading() ? v.errorText() : QString();
        if (error_.size()) qCWarning(kvHome) << "mix: snapshot failed:" << error_;
        emit changed();
    };
    try {
        watch_ = c->watch(phoneHomeProvider, update, true);
    } catch (...) {
        qCWarning(kvHome) << "mix: watching the snapshot failed:" << state::error_text(std::current_exception());
    }
}

// The static empty list gives the reference something to point at before the first snapshot. A
// reference into home_ must not be kept across an update.
const std::vector<api::LibraryItem>& MixModel::list() const {
    static const std::vector<api::LibraryItem> none;
    return home_ ? mix_tracks(kind_, *home_) : none;
}

QString MixModel::title() const { return home_ ? mixKindTitle(texts(), kind_, *home_) : QString(); }
QString MixModel::subtitle() const { return home_ ? mix_subtitle(texts(), list()) : QString(); }

QString MixModel::cover() const {
    const QStringList covers = distinct_covers(list(), 1);
    return covers.isEmpty() ? QString() : covers.front();
}

// All or nothing: with fewer than four different covers it returns an empty list, never a partly
// filled grid.
QStringList MixModel::gridCovers() const {
    const QStringList covers = distinct_covers(list(), 4);
    return covers.size() >= 4 ? covers : QStringList();
}

// The seed follows the title, so it also changes with the language and, for the moment mix, with
// the day part.
int MixModel::coverSeed() const {
    // A stable hash of the title (FNV-1a over its UTF-8 bytes), kept positive for QML.
    uint32_t h = 2166136261u;
    for (char ch : title().toUtf8()) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    // Clearing the top bit makes the value fit a positive int.
    return static_cast<int>(h & 0x7fffffff);
}

QVariantList MixModel::tracks() const {
    QVariantList out;
    for (const auto& item : list()) out.push_back(ui::to_qml(item));
    return out;
}

// The list is copied into the coroutine's parameter, so a new snapshot during the start does not
// disturb it.
void MixModel::play(int start, bool shuffle) {
    state::Container* c = effective();
    if (!c) return;
    spawn(playLibraryItems(*c, texts(), list(), shuffle, start), "mix: playing");
}

void MixModel::retry() {
    try {
        if (state::Container* c = effective()) c->invalidate(phoneHomeProvider);
    } catch (...) {
        qCWarning(kvHome) << "mix: retry failed:" << state::error_text(std::current_exception());
    }
}

// A removed track can affect more than one list, so the whole snapshot is computed again.
void MixModel::trackRemoved() { retry(); }

// Goes to the listen page when there is nothing to pop or when the pop is refused, so the button
// still leads somewhere.
void MixModel::back() {
    try {
        state::Container* c = effective();
        if (!c) return;
        auto router = c->read(router::routerProvider);
        if (!router->canPop() || !router->pop()) router->go(QStringLiteral("/listen"));
    } catch (...) {
        qCWarning(kvHome) << "mix: back failed:" << state::error_text(std::current_exception());
    }
}

// ------------------------------------------------------------------------------ home actions

state::Container* HomeActions::effective() const { return attached(this, container_); }

void HomeActions::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void HomeActions::go(const QString& location) {
    try {
        if (state::Container* c = effective()) c->read(router::routerProvider)->go(location);
    } catch (...) {
        qCWarning(kvHome) << "home: go failed:" << state::error_text(std::current_exception());
    }
}

void HomeActions::push(const QString& location) {
    try {
        if (state::Container* c = effective()) c->read(router::routerProvider)->push(location);
    } catch (...) {
        qCWarning(kvHome) << "home: push failed:" << state::error_text(std::current_exception());
    }
}

// Converting the name to a kind and back limits the query to the three known names, so it needs no
// escaping; an unknown kind opens the moment mix.
void HomeActions::openMix(const QString& kind) {
    push(QStringLiteral("/listen/mix?kind=") + mix_kind_name(mix_kind_of(kind)));
}

// Reads the map that resume_item_qml builds. The position is taken as whole seconds, and values
// such as title and progress are ignored because they can be derived again.
void HomeActions::resume(const QVariantMap& map) {
    state::Container* c = effective();
    if (!c) return;
    try {
        ResumeItem r;
        r.item = ui::from_qml<api::LibraryItem>(map.value(QStringLiteral("item")), "item");
        r.position = seconds(map.value(QStringLiteral("position")).toLongLong());
        const QVariant cinema = map.value(QStringLiteral("cinema"));
        // An absent key gives an invalid QVariant and a JavaScript null gives a null one; both
        // leave the optional field unset.
        if (cinema.isValid() && !cinema.isNull()) r.cinema = ui::from_qml<api::CinemaItem>(cinema, "cinema");
        const QVariant focus = map.value(QStringLiteral("focus"));
        if (focus.isValid() && !focus.isNull()) r.focus = ui::from_qml<api::FocusItem>(focus, "focus");
        // The callback lets the running task ask whether this object still exists, without keeping
        // it alive or touching a dangling pointer.
        QPointer<HomeActions> self(this);
        spawn(resumeItem(*c, texts(), std::move(r), [self] { return !self.isNull(); }), "home: resuming");
    } catch (...) {
        qCWarning(kvHome) << "home: not a resume item:" << state::error_text(std::current_exception());
    }
}

// Optional parts become invalid QVariants when absent, which resume accepts on the way back. The
// remaining time is in milliseconds, and unset when the length is unknown.
QVariantMap resume_item_qml(const l10n::L10n& t, const ResumeItem& r) {
    const auto left = r.remaining();
    return QVariantMap{{"item", ui::to_qml(r.item)},
                       {"position", static_cast<double>(r.position.count())},
                       {"cinema", r.cinema ? ui::to_qml(*r.cinema) : QVariant()},
                       {"focus", r.focus ? ui::to_qml(*r.focus) : QVariant()},
                       {"remaining", left ? QVariant(static_cast<double>(left->count())) : QVariant()},
                       {"progress", r.progress()},
                       {"title", resumeTitle(t, r)}};
}

QVariantMap home_data_qml(const l10n::L10n& t, const HomeData& data) {
    QVariantList resume, lists;
    for (const auto& r : data.resume) resume.push_back(resume_item_qml(t, r));
    for (const auto& l : data.lists)
        lists.push_back(QVariantMap{{"kind", static_cast<int>(l.kind)},
                                    {"tracks", ui::to_qml(l.tracks)},
                                    {"count", static_cast<double>(l.count)}});
    return QVariantMap{{"resume", resume}, {"lists", lists}, {"empty", data.empty}};
}

}  // namespace kestova::home
