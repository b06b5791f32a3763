// The track browser's table: the source tracks that pass the search text and the three filters,
// in the source's order, one row per kept track, and the text rules of a row (its analysis word,
// its place in the party, its accessibility label).
//
// Rules (free functions, pure): djAnalysisWord and djRowState take the texts of the interface
// language, the mixer's state and a track, and apply their tables from the top, the first matching
// rule winning; djTableRows keeps the tracks of a source. Colours are ARGB.
//
// DjTrackTable (QML): inputs `tracks` (a QVariant holding Frozen<std::vector<api::LibraryItem>>,
// or a list of track ids resolved against the mixer's library, ids it does not hold dropped;
// while it is not set the mixer's library), `query` and the three flags. It rebuilds when an
// input changes or when the state's listView() changes, never for deck positions, gains or
// notices. Each rebuild filters the whole source again; the lower-cased search texts are kept for
// as long as the same source object comes back, so a keystroke at library scale only scans. Rows
// are described when the view asks for them (ListView builds them as they come into view), from
// the state read at the last rebuild. UI thread only.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtGui/QColor>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dj_style.hpp"
#include "dj_view_model.hpp"
#include "kestova/api/records.hpp"
#include "kestova/dj/dj_model.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::dj {

// A short text with the colour it is shown in.
struct DjWord {
    std::string text;
    std::uint32_t color = 0;
    bool operator==(const DjWord&) const = default;
};

// Colours of the rows' words: red marks a problem, amber an uncertain tempo; the deck colours are
// the decks' light colours.
namespace djrow {
inline constexpr std::uint32_t red = 0xFFF07070;
inline constexpr std::uint32_t amber = 0xFFE8B04B;
inline constexpr std::uint32_t deckA = 0xFF5FE0D5;
inline constexpr std::uint32_t deckB = 0xFFFF9166;
inline constexpr std::uint32_t nearWhite = djgrey::nearWhite;
inline constexpr std::uint32_t lightGrey = djgrey::lightGrey;
inline constexpr std::uint32_t midGrey = djgrey::midGrey;
inline constexpr std::uint32_t dimGrey = djgrey::dimGrey;
}  // namespace djrow

// Corrected, Unavailable, Pending, Reliable (a BPM with a confidence of 0.5 or more), Uncertain.
DjWord djAnalysisWord(const l10n::L10n& texts, const DjState& state, const api::LibraryItem& track);
// MISSING, ON A, ON B, QUEUED, EXCLUDED (the track or its artist), PLAYED, nothing, ERROR.
DjWord djRowState(const l10n::L10n& texts, const DjState& state, const api::LibraryItem& track);

struct DjTableFilter {
    std::string query;
    bool closeTempoOnly = false;
    bool unplayedOnly = false;
    bool analysedOnly = false;
};

// The tempo the close-tempo filter compares with: the effective BPM of the audible deck's track
// (deck B from a crossfader of 0.5), none when that deck is empty or its track has no tempo.
std::optional<double> djReferenceBpm(const DjState& state);
// The search text without blanks at either end, lower-cased.
std::string djSearchKey(std::string_view query);
// The text a search key is looked for in: the lower-cased title, a space and the artist.
std::string djSearchText(const api::LibraryItem& track);
// Positions in `tracks` of the kept tracks, in order: music (api::is_music), the search key in
// its search text (`searchTexts`, one per track, made with djSearchText when given), not played,
// analysed, close in tempo to the reference, each only while its filter is on.
std::vector<std::size_t> djTableRows(const DjState& state, const std::vector<api::LibraryItem>& tracks,
                                     const DjTableFilter& filter,
                                     const std::vector<std::string>* searchTexts = nullptr);

// "1 track", else "<n> tracks" (0 included), in the language of `texts`.
std::string djTrackCount(const l10n::L10n& texts, std::size_t n);
// The BPM cell: one decimal ("128.0"), or "—".
std::string djBpmCell(std::optional<double> bpm);
// Title, artist (or "Unknown artist"), rounded tempo + " BPM" (or "unknown tempo"), the analysis
// word and, when not empty, the row state, joined by ", ".
std::string djRowLabel(const l10n::L10n& texts, const api::LibraryItem& track, std::optional<double> bpm,
                       const DjWord& word, const DjWord& rowState);
// "Energy <level> of 5", or "Unknown energy" without a level.
std::string djEnergyLabel(const l10n::L10n& texts, std::optional<int> level);
// Whether the track's artist is present and not blank once trimmed (the "leave this artist out"
// choices are offered only then).
bool djHasArtist(const api::LibraryItem& track);
// The milliseconds shown in the length cell: the duration rounded to whole milliseconds, none when
// the duration is absent or not above 0.
std::optional<std::int64_t> djLengthMs(const api::LibraryItem& track);

// The widths of the nine columns in a table `width` wide: fixed widths as they are, and the two
// flexible ones (title 14 shares, artist 10) share what the fixed ones leave (never below 0).
std::vector<double> djColumnWidths(double width);

class DjTrackTable;

// The kept rows as a list model; the table owns it.
class DjTrackRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        OddRole,
        TrackRole,
        TitleRole,
        ArtistRole,
        BpmRole,
        WordRole,
        WordColorRole,
        StateRole,
        StateColorRole,
        EnergyRole,
        EnergyLabelRole,
        LengthMsRole,
        MissingRole,
        HasArtistRole,
        LabelRole,
        ActionsRole,
    };
    explicit DjTrackRows(DjTrackTable* table);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class DjTrackTable;
    DjTrackTable* table_;
};

class DjTrackTable : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant tracks READ tracks WRITE setTracks NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool closeTempoOnly READ closeTempoOnly WRITE setCloseTempoOnly NOTIFY changed)
    Q_PROPERTY(bool unplayedOnly READ unplayedOnly WRITE setUnplayedOnly NOTIFY changed)
    Q_PROPERTY(bool analysedOnly READ analysedOnly WRITE setAnalysedOnly NOTIFY changed)
    Q_PROPERTY(kestova::dj::DjTrackRows* rows READ rows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // Empty while rows are listed, else the text shown in their place.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // Rebuilds so far (for tests and the benchmark: a state change that leaves listView() alone
    // must not add one).
    Q_PROPERTY(int builds READ builds NOTIFY changed)

public:
    explicit DjTrackTable(QObject* parent = nullptr);
    ~DjTrackTable() override;
    void componentComplete() override;

    QVariant tracks() const { return tracksInput_; }
    void setTracks(const QVariant& tracks);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    bool closeTempoOnly() const { return filter_.closeTempoOnly; }
    void setCloseTempoOnly(bool on);
    bool unplayedOnly() const { return filter_.unplayedOnly; }
    void setUnplayedOnly(bool on);
    bool analysedOnly() const { return filter_.analysedOnly; }
    void setAnalysedOnly(bool on);

    DjTrackRows* rows() { return &rows_; }
    int count() const { return static_cast<int>(kept_.size()); }
    QString countText() const;
    QString emptyText() const;
    int builds() const { return builds_; }

    Q_INVOKABLE QVariantList columnWidths(double width) const;
    // The row's track in its QML form (to_qml of the LibraryItem); undefined outside the rows.
    Q_INVOKABLE QVariant track(int row) const;
    // The row's menu: a list of {value, text} in the menu's order.
    Q_INVOKABLE QVariantList menuItems(int row) const;
    // The row's accessibility actions: a list of {value, text} ("bpm", "exclude", "reanalyse",
    // "artist" when the artist is present).
    Q_INVOKABLE QVariantList accessibilityActions(int row) const;
    // The controller's operations on a track in its QML form; a malformed track does nothing.
    Q_INVOKABLE void enqueue(const QVariant& track);
    Q_INVOKABLE void exclude(const QVariant& track);
    Q_INVOKABLE void excludeArtist(const QVariant& track);
    Q_INVOKABLE void reanalyse(const QVariant& track);

    // For tests and the benchmark: the source and the state without QML.
    void setSource(Frozen<std::vector<api::LibraryItem>> tracks);
    void rebuildWith(const DjState& state);
    // A new state of the mixer: rebuilds when its listView() differs from the last build's.
    void follow(const DjState& state);
    const std::vector<std::size_t>& kept() const { return kept_; }

protected:
    void refresh() override;

private:
    friend class DjTrackRows;
    void inputsChanged();
    void rebuild(const DjState& state);
    const api::LibraryItem* itemAt(int row) const;
    std::optional<api::LibraryItem> itemOf(const QVariant& track) const;
    const l10n::L10n& texts() const;

    QVariant tracksInput_;
    Frozen<std::vector<api::LibraryItem>> source_;  // none: the ids, else the state's library
    std::optional<std::vector<TrackId>> ids_;
    // The ids resolved, kept while the ids and the library stay the same.
    const void* resolvedLibrary_ = nullptr;
    Frozen<std::vector<api::LibraryItem>> resolved_;
    Frozen<std::vector<api::LibraryItem>> sourceFor(const DjState& state);
    QString query_;
    DjTableFilter filter_;
    bool complete_ = false;

    // What the last rebuild read.
    DjState built_;
    std::optional<DjListView> builtView_;
    Frozen<std::vector<api::LibraryItem>> rowsSource_ = freeze(std::vector<api::LibraryItem>{});
    Frozen<std::map<TrackId, int>> levels_ = freeze(std::map<TrackId, int>{});
    std::vector<std::size_t> kept_;
    int builds_ = 0;
    // Search texts of the last source searched, by its identity.
    const void* searchedSource_ = nullptr;
    Frozen<std::vector<api::LibraryItem>> searchedHold_;
    std::vector<std::string> searchTexts_;

    DjTrackRows rows_;
};

}  // namespace kestova::dj
