/*
 * Holds the library's rules as functions free of any screen: editing and guessing tags, scan
 * progress, row selection, and the wording of titles, counts and times. Tag editing works on a map
 * of texts by key, filled from stored fields, checked while it is edited and turned back into
 * fields, where blank text means no value. The selection is the one part that keeps state: a set
 * of chosen ids with an anchor and a cursor given as row numbers.
 */
#include "kestova/library/library_rules.hpp"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>

namespace kestova::library {

namespace {
QString opt(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }
// A missing key and a text of blanks both give nullopt; other text is stored trimmed.
std::optional<std::string> text_field(const TagTexts& t, const char* key) {
    auto it = t.find(QString::fromLatin1(key));
    if (it == t.end()) return std::nullopt;
    const QString trimmed = it->second.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}
// Text that is not a whole number or does not fit N gives nullopt instead of a wrapped value. "
// 2024 " gives 2024, while "-5" passes the pattern but is refused for an unsigned N, whose minimum
// is 0.
template <class N>
std::optional<N> number_field(const TagTexts& t, const char* key) {
    auto it = t.find(QString::fromLatin1(key));
    if (it == t.end()) return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^-?\\d+$"));
    const QString trimmed = it->second.trimmed();
    if (!digits.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong v = trimmed.toLongLong(&ok);
    if (!ok || v < static_cast<qlonglong>(std::numeric_limits<N>::min()) ||
        v > static_cast<qlonglong>(std::numeric_limits<N>::max()))
        return std::nullopt;
    return static_cast<N>(v);
}
// Accepts both kinds of separator on every platform. With neither present the cut is -1, so mid(0)
// returns the whole text.
QString last_segment(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}
}  // namespace

const std::vector<QString>& tag_keys() {
    static const std::vector<QString> keys = {
        QStringLiteral("title"),   QStringLiteral("artist"), QStringLiteral("album"),  QStringLiteral("albumArtist"),
        QStringLiteral("year"),    QStringLiteral("genre"),  QStringLiteral("trackNo"), QStringLiteral("discNo"),
        QStringLiteral("comment"), QStringLiteral("lyrics")};
    return keys;
}

bool is_number_key(const QString& key) {
    return key == QLatin1String("year") || key == QLatin1String("trackNo") || key == QLatin1String("discNo");
}

// Every key is present in the result, with an empty text for an absent value; fieldsOf() turns
// those empties back into nullopt. The keys must match in both functions.
TagTexts draftOf(const api::TagFields& f) {
    auto num = [](const auto& n) { return n ? QString::number(*n) : QString(); };
    return TagTexts{{QStringLiteral("title"), opt(f.title)},       {QStringLiteral("artist"), opt(f.artist)},
                    {QStringLiteral("album"), opt(f.album)},       {QStringLiteral("albumArtist"), opt(f.albumArtist)},
                    {QStringLiteral("year"), num(f.year)},         {QStringLiteral("genre"), opt(f.genre)},
                    {QStringLiteral("trackNo"), num(f.trackNumber)}, {QStringLiteral("discNo"), num(f.discNumber)},
                    {QStringLiteral("comment"), opt(f.comment)},   {QStringLiteral("lyrics"), opt(f.lyrics)}};
}

api::TagFields fieldsOf(const TagTexts& t) {
    api::TagFields f;
    f.title = text_field(t, "title");
    f.artist = text_field(t, "artist");
    f.album = text_field(t, "album");
    f.albumArtist = text_field(t, "albumArtist");
    f.year = number_field<int32_t>(t, "year");
    f.genre = text_field(t, "genre");
    f.trackNumber = number_field<uint32_t>(t, "trackNo");
    f.discNumber = number_field<uint32_t>(t, "discNo");
    f.comment = text_field(t, "comment");
    f.lyrics = text_field(t, "lyrics");
    return f;
}

// Blank is valid because it clears the field. This is stricter than fieldsOf(): "-5" and "12345"
// are refused here although both would fit a year there.
bool validNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,4}$"));
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || pattern.match(trimmed).hasMatch();
}

// Needs both artist and title, since a name with one of them blank would be half a name. The
// extension is not part of the result.
std::optional<QString> renameTarget(const TagTexts& t) {
    auto get = [&](const char* k) {
        auto it = t.find(QString::fromLatin1(k));
        return it == t.end() ? QString() : it->second.trimmed();
    };
    const QString artist = get("artist"), title = get("title");
    if (artist.isEmpty() || title.isEmpty()) return std::nullopt;
    return artist + QStringLiteral(" - ") + title;
}

// Looks only at the last segment, so a dot in a folder name does not count. "a.tar.GZ" gives "gz";
// a name without a dot gives an empty text.
QString extensionOf(const QString& path) {
    const QString name = last_segment(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// "03 - Some_Artist - Song - Live.flac" loses its extension and underscores, then splits into
// "03", "Some Artist", "Song" and "Live". The first part becomes track number "3", the next the
// artist, and the rest is joined again as the title "Song - Live". Only keys that were found are
// in the result.
TagTexts tagsFromFileName(const QString& path) {
    static const QRegularExpression extension(QStringLiteral("\\.[^.]+$"));
    // Asks for blanks on both sides of the dash, so a hyphenated word such as "Lo-Fi" stays whole.
    static const QRegularExpression separator(QStringLiteral("\\s+-\\s+"));
    static const QRegularExpression trackOnly(QStringLiteral("^(\\d{1,3})\\.?$"));
    static const QRegularExpression trackPrefix(QStringLiteral("^\\d{1,3}[.\\s]+"));
    QString name = last_segment(path);
    const QRegularExpressionMatch ext = extension.match(name);
    if (ext.hasMatch()) name.remove(ext.capturedStart(), ext.capturedLength());
    // Done before the split, so that "Artist_-_Title" gains the blanks the separator needs.
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList parts;
    for (const QString& part : name.split(separator)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) parts << trimmed;
    }
    TagTexts out;
    if (!parts.isEmpty()) {
        const QRegularExpressionMatch m = trackOnly.match(parts.first());
        if (m.hasMatch()) {
            out[QStringLiteral("trackNo")] = QString::number(m.captured(1).toInt());
            parts.removeFirst();
        }
    }
    if (parts.size() >= 2) {
        out[QStringLiteral("artist")] = parts.takeFirst();
        out[QStringLiteral("title")] = parts.join(QStringLiteral(" - "));
    } else if (parts.size() == 1) {
        QString title = parts.first();
        // With one part left, a leading number is cut from the title but not kept as a track
        // number: "07 Song" gives just "Song".
        const QRegularExpressionMatch m = trackPrefix.match(title);
        if (m.hasMatch()) title.remove(0, m.capturedLength());
        out[QStringLiteral("title")] = title;
    }
    return out;
}

// Searches for the code anywhere in the message, so surrounding detail does no harm. The first
// match in table order wins, and an unknown message gets the general text.
std::string_view tagError(const l10n::L10n& t, const std::string& error) {
    using l10n::Text;
    const std::pair<const char*, Text> codes[] = {
        {"tags_unsupported", Text::tagErrorUnsupported}, {"tags_write", Text::tagErrorWrite},
        {"invalid_name", Text::tagErrorInvalidName},     {"file_missing", Text::trackFileMissing},
        {"not_found", Text::tagErrorNotFound},           {"cover_refused", Text::tagErrorCoverRefused},
    };
    for (const auto& [code, text] : codes)
        if (error.find(code) != std::string::npos) return t.text(text);
    return t.text(Text::tagErrorOther);
}

// ---------------------------------------------------------------------------------------------

ScanCounts scanCounts(const api::IndexStatus& s) {
    // Counts above the signed range are capped before the casts, which would otherwise turn them
    // negative.
    constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
    const int64_t total = static_cast<int64_t>(std::min(s.total, kMax));
    // An item may wait for both tags and probe, so the larger backlog counts, not the sum. With
    // 100 items, 30 waiting for tags and 50 for the probe, 50 are done; without ffmpeg the probe
    // is left out and 70 are done.
    const uint64_t pendingRaw = s.ffmpegFound ? std::max(s.tagsPending, s.probePending) : s.tagsPending;
    const int64_t pending = static_cast<int64_t>(std::min(pendingRaw, kMax));
    return ScanCounts{std::clamp<int64_t>(total - pending, 0, total), total};
}

// Rounds halves up by adding half a percent inside the fraction: 1 of 8 is (200 + 8) / 16 = 13.
// The long double keeps the multiplication by 200 from overflowing an integer. Nothing to scan
// counts as complete.
int scanPercent(const ScanCounts& c) {
    if (c.total <= 0) return 100;
    const long double v = static_cast<long double>(c.done) * 200 + c.total;
    return static_cast<int>(static_cast<int64_t>(v / (2.0L * c.total)));
}

double scanFraction(const ScanCounts& c) {
    return c.total <= 0 ? 1.0 : static_cast<double>(c.done) / static_cast<double>(c.total);
}

// ---------------------------------------------------------------------------------------------

void TrackSelection::addRange(int from, int to, const IdAt& idAt) {
    // Both ends are included and may come in either order. Rows for which idAt has no id are
    // passed over.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        if (auto id = idAt(i)) chosen.insert(*id);
}

void TrackSelection::click(int row, const IdAt& idAt) {
    auto it = modifiers.find(row);
    // Copies the pair out of the map, so erasing the entry on the next line leaves both values
    // usable. The entry is used up by this click and does not affect a later one.
    const auto [ctrl, shift] = it == modifiers.end() ? std::pair<bool, bool>{false, false} : it->second;
    if (it != modifiers.end()) modifiers.erase(it);
    // The anchor stays put while the range moves: after a click on row 2, shift on 5 chooses 2 to
    // 5, and shift on 0 then chooses 0 to 2. Holding ctrl as well adds the range to what was
    // chosen.
    if (shift && anchor) {
        if (!ctrl) chosen.clear();
        addRange(*anchor, row, idAt);
        cursor = row;
        return;
    }
    const std::optional<int64_t> id = idAt(row);
    if (ctrl) {
        // A toggle: erase reports 0 when the id was not chosen, and only then is it inserted.
        if (id && !chosen.erase(*id)) chosen.insert(*id);
    } else {
        chosen.clear();
        if (id) chosen.insert(*id);
    }
    anchor = cursor = row;
}

// Keyboard movement always replaces the selection. The row is clamped, so stepping above the first
// row or below the last stays at the edge; an empty list changes nothing.
void TrackSelection::moveCursor(int row, bool shift, int rows, const IdAt& idAt) {
    if (rows <= 0) return;
    row = std::clamp(row, 0, rows - 1);
    if (shift && anchor) {
        chosen.clear();
        addRange(*anchor, row, idAt);
        cursor = row;
        return;
    }
    chosen.clear();
    if (auto id = idAt(row)) chosen.insert(*id);
    anchor = cursor = row;
}

// ---------------------------------------------------------------------------------------------

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Replaces each occurrence of a key in braces by its value, in the order of the list. Keys in the
// text that have no value given stay as they are.
QString filled(std::string_view text, std::initializer_list<std::pair<const char*, QString>> values) {
    QString out = qtext(text);
    for (const auto& [key, value] : values)
        out.replace(QLatin1Char('{') + QLatin1String(key) + QLatin1Char('}'), value);
    return out;
}

// An active filter or chip explains an empty list first, even among the favorites.
EmptyTracks empty_tracks(bool favoritesOnly, const QString& filter, bool chipOn) {
    if (!filter.trimmed().isEmpty() || chipOn) return EmptyTracks::noMatch;
    return favoritesOnly ? EmptyTracks::favorites : EmptyTracks::library;
}

QString no_match_title(const l10n::L10n& texts, const QString& filter, const QString& chipLabel) {
    const QString query = filter.trimmed().isEmpty() ? chipLabel : filter.trimmed();
    return filled(texts.text(l10n::Text::searchNoResultTitle), {{"query", query}});
}

QString counted(const l10n::L10n& t, std::optional<l10n::Text> zero, l10n::Text one, l10n::Text other, int64_t count) {
    // The plural rule is told whether a zero text exists; reading *zero below relies on the zero
    // form being answered only in that case. Forms other than zero and one share the text for
    // other.
    const l10n::PluralForm form = l10n::plural_form(t.language(), static_cast<double>(count), zero.has_value());
    const std::string_view text = form == l10n::PluralForm::zero ? t.text(*zero)
                                  : form == l10n::PluralForm::one ? t.text(one)
                                                                  : t.text(other);
    const QString n = QString::number(count);
    return filled(text, {{"n", n}, {"count", n}});
}

QString counted(const l10n::L10n& t, l10n::Text zero, l10n::Text one, l10n::Text other, int64_t count) {
    // The explicit optional picks the overload above; passing the plain value would call this
    // function again without end.
    return counted(t, std::optional<l10n::Text>(zero), one, other, count);
}

// The episode wording needs series, season and episode together; if one is missing, the item's own
// title is used.
QString resume_title(const l10n::L10n& tx, const api::CinemaItem& c) {
    if (c.kind == api::CinemaKind::episode && c.series && c.season && c.episode)
        return filled(tx.text(l10n::Text::searchEpisodeTitle), {{"series", QString::fromStdString(*c.series)},
                                                          {"season", QString::number(*c.season)},
                                                          {"episode", QString::number(*c.episode)}});
    return QString::fromStdString(c.item.title);
}

// Cuts off fractions of a second and shows hours only when there are any: 3725000 ms gives
// "1:02:05" and 65999 ms gives "1:05". Negative input counts as 0.
QString formatClock(int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t total = ms / 1000;
    const int64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

// Whole minutes, rounded down: 59 s gives "0 min" and 3900 s gives "1 h 05".
QString short_duration(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const int64_t minutes = seconds / 60;
    if (minutes < 60) return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString focus_kind_label(const l10n::L10n& tx, api::FocusKind kind) {
    switch (kind) {
        case api::FocusKind::podcast: return qtext(tx.text(l10n::Text::searchKindPodcast));
        case api::FocusKind::course: return qtext(tx.text(l10n::Text::searchKindCourse));
        case api::FocusKind::audiobook: return qtext(tx.text(l10n::Text::searchKindAudiobook));
    }
    return QString();
}

}  // namespace kestova::library
