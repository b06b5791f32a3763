/*
 * Turns the mixer's state and a track list into the rows, texts and colours of the DJ track table.
 * The free functions work from their arguments alone; `DjTrackTable` keeps the inputs and the last
 * state built, and `DjTrackRows` computes a cell from them at the moment it is read. A changed
 * input goes through `inputsChanged` and a changed mixer state through `follow`; both end in
 * `rebuild`, which picks the kept indices with `djTableRows` and then tells the model. The cells
 * read `built_`, `kept_`, `rowsSource_` and `levels_` together, so these must agree before a model
 * signal goes out.
 */
#include "dj_track_table.hpp"

#include <QtQml/QJSValue>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "kestova/api/music_rows.hpp"
#include "kestova/common/text.hpp"
#include "kestova/core_client/qml_values.hpp"
#include "kestova/dj/dj_mix.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_core.hpp"

namespace kestova::dj {

namespace {

std::string str(std::string_view s) { return std::string(s); }

// `deck` is not checked against the size of the deck list; the callers pass 0 or 1. Tracks are
// compared by id, and an empty deck matches nothing.
bool onDeck(const DjState& state, std::size_t deck, TrackId id) {
    const DjDeck& d = (*state.decks)[deck];
    return d.item && d.item->id == id;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// `value` is the fixed key that names the choice whatever the language, while `text` is the
// translated label, decoded as UTF-8.
QVariantMap choice(const char* value, std::string_view text) {
    return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                       {QStringLiteral("text"), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))}};
}

}  // namespace

// The first match wins: a corrected tempo hides a failed analysis, and a failure hides any stored
// analysis.
DjWord djAnalysisWord(const l10n::L10n& texts, const DjState& state, const api::LibraryItem& track) {
    if (state.bpmOverrides->count(track.id)) return {str(texts.djWordCorrected()), djrow::midGrey};
    if (state.analysisErrors->count(track.id)) return {str(texts.djWordUnavailable()), djrow::red};
    const auto it = state.analyses->find(track.id);
    if (it == state.analyses->end()) return {str(texts.djWordPending()), djrow::dimGrey};
    // A confidence of exactly 0.5 is still reliable. An analysis without a tempo falls through to
    // uncertain, whatever its confidence.
    if (it->second.bpm && it->second.confidence >= 0.5) return {str(texts.djWordReliable()), djrow::midGrey};
    return {str(texts.djWordUncertain()), djrow::amber};
}

// The first match wins, so the order of the tests is the priority: a missing file on deck A reads
// as missing, and a track on both decks reads as on A. A failed analysis comes last, so a played
// track whose analysis failed reads as played.
DjWord djRowState(const l10n::L10n& texts, const DjState& state, const api::LibraryItem& track) {
    const bool failed = state.analysisErrors->count(track.id) > 0;
    if (track.missing) return {str(texts.djRowMissing()), djrow::red};
    if (onDeck(state, 0, track.id)) return {str(texts.djRowOnA()), djrow::deckA};
    if (onDeck(state, 1, track.id)) return {str(texts.djRowOnB()), djrow::deckB};
    // This walks the queue again on each call, and a row calls it for its state, its state colour
    // and its label.
    for (const api::LibraryItem& q : *state.queue)
        if (q.id == track.id) return {str(texts.djRowQueued()), djrow::nearWhite};
    if (state.excluded->count(track.id) || state.artistExcluded(track)) return {str(texts.djRowExcluded()), djrow::dimGrey};
    if (state.played->count(track.id)) return {str(texts.djRowPlayed()), djrow::lightGrey};
    // An empty text means there is nothing to report; `djRowLabel` then leaves the state out.
    if (!failed) return {std::string(), djrow::dimGrey};
    return {str(texts.djRowError()), djrow::red};
}

// The reference is the tempo of the deck that the crossfader makes audible, so moving the
// crossfader can change which rows the close-tempo filter keeps. It is none when that deck is
// empty.
std::optional<double> djReferenceBpm(const DjState& state) {
    const DjDeck& deck = (*state.decks)[static_cast<std::size_t>(djAudibleDeck(state.crossfader))];
    if (!deck.item) return std::nullopt;
    return state.effectiveBpm(deck.item->id);
}

// Only the ends are trimmed: "  Blue Sky " becomes "blue sky", and the inner space must match. The
// lowering has to stay the same as in `djSearchText`, or the two no longer meet.
std::string djSearchKey(std::string_view query) { return text::unicode_lower(text::trim_white(query)); }

// One space joins title and artist, so a query may run across both: "Sky" by "Ana" gives "sky
// ana", which "sky an" finds and "ana sky" does not.
std::string djSearchText(const api::LibraryItem& track) {
    std::string s = track.title;
    s += ' ';
    if (track.artist) s += *track.artist;
    return text::unicode_lower(s);
}

// The result holds indices into `tracks`, in the order of that list, so it means something only
// together with the same list. The filters add up: a track must pass each one that is on.
std::vector<std::size_t> djTableRows(const DjState& state, const std::vector<api::LibraryItem>& tracks,
                                     const DjTableFilter& filter, const std::vector<std::string>* searchTexts) {
    const std::string key = djSearchKey(filter.query);
    const std::optional<double> reference = filter.closeTempoOnly ? djReferenceBpm(state) : std::nullopt;
    // Without a reference tempo the close-tempo filter keeps nothing.
    if (filter.closeTempoOnly && !(reference && *reference > 0)) return {};
    // The texts are matched to the tracks by index. With another length they cannot belong to this
    // list, so they are ignored and each text is made on the spot: slower, with the same meaning.
    if (searchTexts && searchTexts->size() != tracks.size()) searchTexts = nullptr;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const api::LibraryItem& t = tracks[i];
        if (!api::is_music(t)) continue;
        if (!key.empty()) {
            if (searchTexts) {
                if ((*searchTexts)[i].find(key) == std::string::npos) continue;
            } else if (djSearchText(t).find(key) == std::string::npos) {
                continue;
            }
        }
        if (filter.unplayedOnly && state.played->count(t.id)) continue;
        // What counts is that an analysis is stored, even an uncertain one or one without a tempo.
        // A corrected tempo alone does not pass.
        if (filter.analysedOnly && !state.analyses->count(t.id)) continue;
        if (filter.closeTempoOnly && !djTempoClose(reference, state.effectiveBpm(t.id))) continue;
        kept.push_back(i);
    }
    return kept;
}

std::string djTrackCount(const l10n::L10n& texts, std::size_t n) {
    if (n == 1) return str(texts.djTableCountOne());
    const std::string count = std::to_string(n);
    return l10n::fill(texts.djTableCountOther(), {{"n", count}});
}

std::string djBpmCell(std::optional<double> bpm) {
    if (!bpm || !std::isfinite(*bpm)) return "—";
    // One decimal without the process's number format (a French locale writes a comma).
    const long long tenths = std::llround(*bpm * 10.0);
    // The division drops the fraction towards zero. 127.96 gives 1280 tenths, so whole 128 and
    // tenth 0: "128.0".
    const long long whole = tenths / 10;
    const long long tenth = std::llabs(tenths % 10);
    // A whole part of 0 cannot carry a sign: -0.4 gives -4 tenths, whole 0 and tenth 4, and needs
    // the "-" added here. For -12.3 the whole part -12 already brings it.
    std::string s = (tenths < 0 && whole == 0) ? "-" : "";
    s += std::to_string(whole) + "." + std::to_string(tenth);
    return s;
}

// One sentence for the whole row, such as "Title, Artist, 128 BPM, word, state". The tempo is
// rounded to a whole number here, so 127.5 is read as 128 while the cell shows 127.5.
std::string djRowLabel(const l10n::L10n& texts, const api::LibraryItem& track, std::optional<double> bpm,
                       const DjWord& word, const DjWord& rowState) {
    std::string label = track.title;
    label += ", ";
    label += track.artist ? *track.artist : str(texts.djTableUnknownArtist());
    label += ", ";
    if (bpm && std::isfinite(*bpm))
        label += std::to_string(std::llround(*bpm)) + " BPM";  // std::llround: halves away from zero
    else
        label += texts.djTableUnknownTempo();
    label += ", ";
    label += word.text;
    if (!rowState.text.empty()) label += ", " + rowState.text;
    return label;
}

std::string djEnergyLabel(const l10n::L10n& texts, std::optional<int> level) {
    if (!level) return str(texts.djTableEnergyUnknown());
    const std::string n = std::to_string(*level);
    return l10n::fill(texts.djTableEnergy(), {{"level", n}});
}

// An artist made only of white space counts as none, which also removes the choice to leave the
// artist out.
bool djHasArtist(const api::LibraryItem& track) {
    return track.artist && !text::trim_white(*track.artist).empty();
}

std::optional<std::int64_t> djLengthMs(const api::LibraryItem& track) {
    // Written as `!(x > 0)`, the test also rejects NaN, for which every comparison is false.
    if (!track.duration || !(*track.duration > 0) || !std::isfinite(*track.duration)) return std::nullopt;
    return std::llround(*track.duration * 1000.0);
}

// The fixed columns take 474 and the two flexible ones share the rest 14 to 10. At a width of 954,
// 480 is left, giving 280 and 200.
std::vector<double> djColumnWidths(double width) {
    // A width of 0 or more is fixed; a negative one -w is a flexible share of round(w * 10).
    static constexpr double kWidths[] = {22, -1.4, -1.0, 56, 104, 62, 48, 84, 98};
    double fixed = 0, shares = 0;
    for (double w : kWidths) {
        if (w >= 0) fixed += w;
        else shares += std::round(-w * 10);
    }
    // Below 474 the flexible columns shrink to 0 and the fixed ones keep their size, so the sum is
    // then larger than `width`.
    const double left = std::max(0.0, width - fixed);
    std::vector<double> out;
    for (double w : kWidths) out.push_back(w >= 0 ? w : left * std::round(-w * 10) / shares);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The rows

DjTrackRows::DjTrackRows(DjTrackTable* table) : QAbstractListModel(table), table_(table) {}

// A valid parent is a row, and the rows of a flat list have no children.
int DjTrackRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_->count();
}

// The delegates bind to these names, so a renamed role must be renamed in the QML as well.
QHash<int, QByteArray> DjTrackRows::roleNames() const {
    return {{NumberRole, "number"},           {OddRole, "odd"},
            {TrackRole, "track"},             {TitleRole, "title"},
            {ArtistRole, "artist"},           {BpmRole, "bpm"},
            {WordRole, "word"},               {WordColorRole, "wordColor"},
            {StateRole, "rowState"},          {StateColorRole, "rowStateColor"},
            {EnergyRole, "energy"},           {EnergyLabelRole, "energyLabel"},
            {LengthMsRole, "lengthMs"},       {MissingRole, "missing"},
            {HasArtistRole, "hasArtist"},     {LabelRole, "label"},
            {ActionsRole, "actions"}};
}

// Nothing is stored per row: the cell is worked out from the state of the last build, not from the
// controller's current one.
QVariant DjTrackRows::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which `itemAt` gives null.
    const api::LibraryItem* t = table_->itemAt(index.row());
    if (!t || index.column() != 0) return {};
    const DjState& s = table_->built_;
    const l10n::L10n& texts = table_->texts();
    const auto level = [&]() -> std::optional<int> {
        const auto it = table_->levels_->find(t->id);
        if (it == table_->levels_->end()) return std::nullopt;
        return it->second;
    };
    switch (role) {
    case NumberRole: return index.row() + 1;
    case OddRole: return index.row() % 2 == 1;
    case TrackRole: return ui::to_qml(*t);
    case TitleRole: return qs(t->title);
    case ArtistRole: return qs(t->artist ? *t->artist : std::string("—"));
    case BpmRole: return qs(djBpmCell(s.effectiveBpm(t->id)));
    case WordRole: return qs(djAnalysisWord(texts, s, *t).text);
    case WordColorRole: return QColor::fromRgba(djAnalysisWord(texts, s, *t).color);
    case StateRole: return qs(djRowState(texts, s, *t).text);
    case StateColorRole: return QColor::fromRgba(djRowState(texts, s, *t).color);
    // An unknown level reads as 0 here; the energy label is what tells that it is unknown.
    case EnergyRole: return level().value_or(0);
    case EnergyLabelRole: return qs(djEnergyLabel(texts, level()));
    case LengthMsRole: {
        const auto ms = djLengthMs(*t);
        // -1 stands for no length, a value that `djLengthMs` cannot give.
        return ms ? QVariant(static_cast<double>(*ms)) : QVariant(-1.0);
    }
    case MissingRole: return t->missing;
    case HasArtistRole: return djHasArtist(*t);
    case LabelRole:
        return qs(djRowLabel(texts, *t, s.effectiveBpm(t->id), djAnalysisWord(texts, s, *t), djRowState(texts, s, *t)));
    case ActionsRole: return table_->accessibilityActions(index.row());
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// The table

DjTrackTable::DjTrackTable(QObject* parent) : DjViewModel(parent), rows_(this) {
    // With `this` as context the connection ends with the table. The kept rows need no rebuild,
    // because their texts are looked up when read.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        // Texts change with the language: describe the shown rows again.
        if (!kept_.empty()) emit rows_.dataChanged(rows_.index(0), rows_.index(count() - 1));
        emit changed();
    });
}

DjTrackTable::~DjTrackTable() = default;

void DjTrackTable::componentComplete() {
    // From here on a changed input rebuilds at once. `builtView_` stays empty until the first
    // build, so `follow` still builds even though this flag is set.
    complete_ = true;
    DjViewModel::componentComplete();
}

const l10n::L10n& DjTrackTable::texts() const { return l10n::L10nQml::instance()->current(); }

// Takes a frozen track list, a list of ids, or any other list whose entries convert to ids.
// Anything else, such as undefined, leaves both the source and the ids empty, which `sourceFor`
// reads as the whole library.
void DjTrackTable::setTracks(const QVariant& input) {
    QVariant tracks = input;
    // A JavaScript array arrives wrapped in a `QJSValue` and must be unwrapped before its type can
    // be tested.
    if (tracks.canConvert<QJSValue>()) tracks = tracks.value<QJSValue>().toVariant();
    Frozen<std::vector<api::LibraryItem>> source;
    std::optional<std::vector<TrackId>> ids;
    if (tracks.metaType() == QMetaType::fromType<Frozen<std::vector<api::LibraryItem>>>()) {
        source = tracks.value<Frozen<std::vector<api::LibraryItem>>>();
    } else if (tracks.metaType() == QMetaType::fromType<QList<qint64>>()) {
        const auto list = tracks.value<QList<qint64>>();
        ids.emplace(list.begin(), list.end());
    } else if (tracks.isValid() && !tracks.isNull() && tracks.canConvert<QVariantList>()) {
        ids.emplace();
        for (const QVariant& v : tracks.toList()) ids->push_back(v.toLongLong());
    }
    tracksInput_ = tracks;
    // The browser hands its list again at each of its rebuilds: the same tracks change nothing.
    if (source == source_ && ids == ids_) return;
    // The resolved list belongs to the old ids. `sourceFor` checks only whether the library is
    // another one, so without this it would go on giving the old tracks.
    if (ids != ids_) resolved_ = nullptr;
    source_ = std::move(source);
    ids_ = std::move(ids);
    inputsChanged();
}

// A given list comes first, then the ids, then the library. Ids keep their order and their
// repeats, and unknown ones are dropped: 7, 3, 7, 99 in a library without 99 gives the tracks 7,
// 3, 7.
Frozen<std::vector<api::LibraryItem>> DjTrackTable::sourceFor(const DjState& state) {
    if (source_) return source_;
    if (!ids_) return state.library;
    if (!resolved_ || resolvedLibrary_ != state.library.get()) {
        std::unordered_map<TrackId, const api::LibraryItem*> byId;
        byId.reserve(state.library->size());
        // The map points into the library only during this call; the items found are copied into
        // the new list.
        for (const api::LibraryItem& t : *state.library) byId.emplace(t.id, &t);
        std::vector<api::LibraryItem> items;
        items.reserve(ids_->size());
        for (TrackId id : *ids_)
            if (auto it = byId.find(id); it != byId.end()) items.push_back(*it->second);
        resolved_ = freeze(std::move(items));
        resolvedLibrary_ = state.library.get();
    }
    return resolved_;
}

void DjTrackTable::setSource(Frozen<std::vector<api::LibraryItem>> tracks) {
    // The variant takes its copy before the next line moves the list away.
    tracksInput_ = QVariant::fromValue(tracks);
    source_ = std::move(tracks);
    ids_.reset();
    inputsChanged();
}

// The query is kept as typed, and `djSearchKey` trims it at each build. A space added at the end
// therefore rebuilds but keeps the same rows, so the model is not reset.
void DjTrackTable::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    filter_.query = query.toStdString();
    inputsChanged();
}

void DjTrackTable::setCloseTempoOnly(bool on) {
    if (on == filter_.closeTempoOnly) return;
    filter_.closeTempoOnly = on;
    inputsChanged();
}

void DjTrackTable::setUnplayedOnly(bool on) {
    if (on == filter_.unplayedOnly) return;
    filter_.unplayedOnly = on;
    inputsChanged();
}

void DjTrackTable::setAnalysedOnly(bool on) {
    if (on == filter_.analysedOnly) return;
    filter_.analysedOnly = on;
    inputsChanged();
}

void DjTrackTable::inputsChanged() {
    // Before the view is complete the first refresh builds with every input set. Without a
    // controller (tests, the benchmark) the last state given stays the state.
    if (complete_) rebuild(controller() ? djState() : DjState(built_));
    emit changed();
}

void DjTrackTable::refresh() { follow(djState()); }

void DjTrackTable::follow(const DjState& state) {
    // Only what `listView()` covers is compared. Any state a cell or a filter reads has to be part
    // of it, or the table goes on showing the older value.
    if (complete_ && builtView_ && *builtView_ == state.listView()) return;
    complete_ = true;
    rebuild(state);
}

// Builds without comparing views, even for a state equal to the last one.
void DjTrackTable::rebuildWith(const DjState& state) {
    complete_ = true;
    rebuild(state);
    emit changed();
}

void DjTrackTable::rebuild(const DjState& state) {
    ++builds_;
    // The state is stored even when the rows turn out the same, since the cells read it.
    built_ = state;
    builtView_ = state.listView();
    Frozen<std::vector<api::LibraryItem>> source = sourceFor(state);
    if (!source) source = freeze(std::vector<api::LibraryItem>{});
    const std::string key = djSearchKey(filter_.query);
    // The lowered texts are made at the first search in a list and then serve each further
    // keystroke until the list changes.
    if (!key.empty() && searchedSource_ != source.get()) {
        searchTexts_.clear();
        searchTexts_.reserve(source->size());
        for (const api::LibraryItem& t : *source) searchTexts_.push_back(djSearchText(t));
        searchedSource_ = source.get();
        searchedHold_ = source;  // keeps the address from being reused by another list
    }
    // With an empty query the stored texts may still belong to an earlier list. The check on
    // length in `djTableRows` would miss another list of the same size, so they are passed only
    // when they were made from this source.
    std::vector<std::size_t> kept =
        djTableRows(state, *source, filter_, searchedSource_ == source.get() ? &searchTexts_ : nullptr);
    // The levels are set before any model signal, because a view may read cells as soon as it gets
    // one.
    levels_ = djEnergyLevels(state.analyses);
    // Equal indices are not enough: rows 0 and 1 of another list are other tracks.
    if (kept == kept_ && source == rowsSource_) {
        // The same rows: only what they show may have changed, and the list keeps its place.
        if (!kept_.empty()) emit rows_.dataChanged(rows_.index(0), rows_.index(count() - 1));
        return;
    }
    // The indices and the list they point into change together inside the reset, as `itemAt` uses
    // one to index the other.
    rows_.beginResetModel();
    kept_ = std::move(kept);
    rowsSource_ = std::move(source);
    rows_.endResetModel();
}

// With kept indices 2 and 5, row 1 is item 5 of the source. The pointer is good only until a
// rebuild replaces the source, so it should not be stored.
const api::LibraryItem* DjTrackTable::itemAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= kept_.size()) return nullptr;
    return &(*rowsSource_)[kept_[static_cast<std::size_t>(row)]];
}

QString DjTrackTable::countText() const { return qs(djTrackCount(texts(), kept_.size())); }

QString DjTrackTable::emptyText() const {
    if (!kept_.empty()) return {};
    const l10n::L10n& t = texts();
    // An empty table has two explanations: the library has no tracks at all, or it has some and
    // none was kept. The test looks at the library, not at the list given to the table.
    return qs(str(built_.library->empty() ? t.djTableEmptyLibrary() : t.djTableNoMatch()));
}

QVariantList DjTrackTable::columnWidths(double width) const {
    QVariantList out;
    for (double w : djColumnWidths(width)) out.push_back(w);
    return out;
}

QVariant DjTrackTable::track(int row) const {
    const api::LibraryItem* t = itemAt(row);
    return t ? ui::to_qml(*t) : QVariant();
}

// The order here is the order of the list returned. The artist choice comes last and only when
// there is an artist to leave out.
QVariantList DjTrackTable::menuItems(int row) const {
    const api::LibraryItem* t = itemAt(row);
    if (!t) return {};
    const l10n::L10n& x = texts();
    QVariantList items{choice("A", x.djTableLoadOnA()),           choice("B", x.djTableLoadOnB()),
                       choice("queue", x.djTableAddToQueue()),    choice("bpm", x.djTableCorrectBpm()),
                       choice("reanalyse", x.djTableAnalyseAgain()), choice("exclude", x.djTableLeaveOut())};
    if (djHasArtist(*t)) items.push_back(choice("artist", x.djTableLeaveArtistOut()));
    return items;
}

// The keys are those of the menu, without the two deck choices and the queue.
QVariantList DjTrackTable::accessibilityActions(int row) const {
    const api::LibraryItem* t = itemAt(row);
    if (!t) return {};
    const l10n::L10n& x = texts();
    QVariantList items{choice("bpm", x.djTableCorrectBpm()), choice("exclude", x.djTableLeaveOut()),
                       choice("reanalyse", x.djTableAnalyseAgain())};
    if (djHasArtist(*t)) items.push_back(choice("artist", x.djTableLeaveArtistOut()));
    return items;
}

// Undoes the conversion behind the track role and `track()`. A value that is not a track is logged
// and gives none, so the calling action does nothing instead of throwing into QML.
std::optional<api::LibraryItem> DjTrackTable::itemOf(const QVariant& track) const {
    QVariant v = track;
    if (v.canConvert<QJSValue>()) v = v.value<QJSValue>().toVariant();
    try {
        return ui::from_qml<api::LibraryItem>(v, "track");
    } catch (const std::invalid_argument& e) {
        qWarning("dj: not a track: %s", e.what());
        return std::nullopt;
    }
}

// The track is converted before the controller is tested, so a bad value is logged even without a
// controller; with none, nothing else happens.
void DjTrackTable::enqueue(const QVariant& track) {
    if (auto t = itemOf(track); t && controller()) controller()->enqueue(*t);
}

void DjTrackTable::exclude(const QVariant& track) {
    if (auto t = itemOf(track); t && controller()) controller()->exclude(*t);
}

void DjTrackTable::excludeArtist(const QVariant& track) {
    if (auto t = itemOf(track); t && controller()) controller()->excludeArtist(*t);
}

// Unlike the actions above, the controller's result is handed to `run_logged` along with a text
// naming the action. The item is moved out, so `t` must not be read afterwards.
void DjTrackTable::reanalyse(const QVariant& track) {
    if (auto t = itemOf(track); t && controller())
        playback::run_logged(controller()->reanalyse(std::move(*t)), QStringLiteral("dj: analyse again"));
}

}  // namespace kestova::dj
