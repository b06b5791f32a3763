/*
 * Turns lyrics text into a Lyrics value, from LRC with time stamps or from plain text, and finds
 * the LRC file beside a media file. Both parsers cut the text into views with split_lines, trim
 * each view, copy only the words that stay, and give null when too little is left.
 * loadSidecarLyrics picks a candidate path, reads it under a size limit and hands the text to
 * parseLrc. indexAt relies on the order by start time that parseLrc leaves.
 */
#include "kestova/playback/lyrics_model.hpp"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kestova::playback {

namespace {

// An offset is held to one day either way, so adding it to a stamp stays far from overflow.
constexpr int64_t kOffsetClampMs = 24LL * 60 * 60 * 1000;

// isSpace does not cover U+FEFF, which would otherwise stay in front of a "[" and keep the
// anchored patterns from matching.
bool is_trimmed_away(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

QStringView trim(QStringView s) {
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && is_trimmed_away(s[a])) ++a;
    while (b > a && is_trimmed_away(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// Lines split at "\n", "\r\n" or a lone "\r"; a terminator at the very end adds no line.
std::vector<QStringView> split_lines(const QString& text) {
    // The views point into text and own nothing, so text must outlive them.
    std::vector<QStringView> lines;
    const QStringView all(text);
    qsizetype begin = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'\n' && c != u'\r') continue;
        lines.push_back(all.mid(begin, i - begin));
        // Steps over the "\n" of a pair, so that "a\r\nb" gives two lines without an empty one
        // between them.
        if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
        begin = i + 1;
    }
    if (begin < all.size()) lines.push_back(all.mid(begin));
    return lines;
}

const QRegularExpression& offset_pattern() {
    static const QRegularExpression p(QStringLiteral("^\\[offset:\\s*([+-]?\\d+)\\s*\\]"),
                                      QRegularExpression::CaseInsensitiveOption);
    return p;
}
// The longest time stamp: "[mmm:ss.xxx]".
constexpr qsizetype kStampChars = 12;
const QRegularExpression& stamp_pattern() {
    static const QRegularExpression p(QStringLiteral("\\[(\\d{1,3}):(\\d{1,2})(?:[.:](\\d{1,3}))?\\]"));
    return p;
}

// The signed decimal number of an offset tag; throws LrcOffsetError beyond 64 bits.
int64_t offset_number(QStringView digits) {
    bool negative = false;
    if (!digits.isEmpty() && (digits[0] == u'+' || digits[0] == u'-')) {
        negative = digits[0] == u'-';
        digits = digits.mid(1);
    }
    // The negative side reaches one further, to 2^63, so that the lowest 64-bit value can be read.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (QChar c : digits) {
        const uint64_t d = uint64_t(c.unicode() - u'0');
        // Tests value * 10 + d > limit without computing it, since that could wrap. For
        // 9223372036854775808 without a minus, value is 922337203685477580 and d is 8; (limit - 8)
        // / 10 is 922337203685477579, so it throws.
        if (value > (limit - d) / 10) throw LrcOffsetError("lyrics: LRC offset beyond 64 bits");
        value = value * 10 + d;
    }
    // 2^63 has no positive int64_t, so this one value is returned directly instead of being
    // negated.
    if (negative) return value == limit ? std::numeric_limits<int64_t>::min() : -int64_t(value);
    return int64_t(value);
}

std::shared_ptr<Lyrics> made(std::vector<LyricLine> lines, std::optional<QString> source, bool synced) {
    auto l = std::make_shared<Lyrics>();
    l->lines = std::move(lines);
    l->source = std::move(source);
    l->synced = synced;
    return l;
}

}  // namespace

// Gives the last line that does not start after position: with starts 0, 1000, 1000, position 1000
// gives 2. The result is -1 before the first start and when there are no lines. The binary search
// needs lines sorted by start.
int Lyrics::indexAt(milliseconds position) const noexcept {
    const auto after = std::upper_bound(lines.begin(), lines.end(), position,
                                        [](milliseconds p, const LyricLine& line) { return p < line.start; });
    return int(after - lines.begin()) - 1;
}

// Lines without a leading stamp, such as other bracket tags, and stamps without words add nothing.
// An offset tag beyond 64 bits throws LrcOffsetError.
LyricsRef parseLrc(const QString& text, std::optional<QString> source) {
    const QRegularExpression& offsetRe = offset_pattern();
    const QRegularExpression& stampRe = stamp_pattern();
    int64_t offsetMs = 0;  // added to every stamp; already clamped
    std::vector<LyricLine> lines;
    std::vector<int64_t> stamps;
    for (QStringView raw : split_lines(text)) {
        const QStringView line = trim(raw);
        const QRegularExpressionMatch offset = offsetRe.match(line);
        if (offset.hasMatch()) {
            const int64_t number = offset_number(offset.capturedView(1));
            // The sign is turned: "[offset:+500]" makes offsetMs -500, so lines start half a
            // second sooner. The tag acts only on the lines below it, until another tag replaces
            // it.
            offsetMs = -std::clamp<int64_t>(number, -kOffsetClampMs, kOffsetClampMs);
            continue;
        }
        stamps.clear();
        qsizetype at = 0;
        for (;;) {
            // Matched on the few characters a stamp can take: each match checks its whole subject
            // first, and a line may hold thousands of stamps.
            QStringView head = line.mid(at, kStampChars);
            // The cut can fall inside a surrogate pair, as in "[00:01.00]" followed by a letter
            // and an emoji. Half a pair is not valid UTF-16 and would fail the match, losing the
            // stamp.
            if (!head.isEmpty() && head.back().isHighSurrogate()) head.chop(1);
            const QRegularExpressionMatch m =
                stampRe.match(head, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) break;
            at += m.capturedEnd(0);
            if (stamps.size() >= kLrcStampsPerLine) continue;  // read past the rest to find the words
            const int64_t minutes = m.capturedView(1).toLongLong();
            const int64_t seconds = m.capturedView(2).toLongLong();
            QString fraction = m.capturedView(3).toString();
            while (!fraction.isEmpty() && fraction.size() < 3) fraction.append(u'0');
            const int64_t ms = fraction.isEmpty() ? 0 : fraction.toLongLong();
            // The fraction was padded to three digits, so ".5" is 500 ms and ".05" is 50 ms;
            // "[01:02.5]" gives 60000 + 2000 + 500 = 62500.
            stamps.push_back(minutes * 60000 + seconds * 1000 + ms);
        }
        if (stamps.empty()) continue;
        const QStringView words = trim(line.mid(at));
        if (words.isEmpty()) continue;
        // One copy of the words, shared by every line the stamps make of it.
        const QString shared = words.toString();
        for (int64_t stamp : stamps) {
            if (lines.size() >= kLrcLineLimit) break;
            lines.push_back(LyricLine{milliseconds(std::max<int64_t>(0, stamp + offsetMs)), shared});
        }
        // The limit cuts in text order, before the sort, so what is dropped is the end of the text
        // and not the latest times.
        if (lines.size() >= kLrcLineLimit) break;
    }
    if (lines.empty()) return nullptr;
    // Stable, so that lines with equal starts, including those held at 0, keep their order in the
    // text.
    std::stable_sort(lines.begin(), lines.end(), [](const LyricLine& a, const LyricLine& b) { return a.start < b.start; });
    return made(std::move(lines), std::move(source), true);
}

// Runs of blank lines shrink to one, and blank lines at either end go: "\nA\n\n\nB\n" gives "A",
// "", "B". Fewer than two lines with words count as no lyrics and give null.
LyricsRef parsePlainLyrics(const QString& text, std::optional<QString> source) {
    std::vector<LyricLine> lines;
    int nonEmpty = 0;
    for (QStringView raw : split_lines(text)) {
        const QStringView line = trim(raw);
        if (line.isEmpty()) {
            if (lines.empty() || lines.back().text.isEmpty()) continue;
            lines.push_back(LyricLine{});
        } else {
            lines.push_back(LyricLine{milliseconds(0), line.toString()});
            ++nonEmpty;
        }
    }
    while (!lines.empty() && lines.back().text.isEmpty()) lines.pop_back();
    if (nonEmpty < 2) return nullptr;
    return made(std::move(lines), std::move(source), false);
}

std::optional<QByteArray> read_bounded_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > kLyricsFileLimit) return std::nullopt;
    // The size is checked again on what was read: the file may grow meanwhile.
    QByteArray bytes = file.read(kLyricsFileLimit + 1);
    if (bytes.size() > kLyricsFileLimit || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

std::optional<QString> read_lyrics_file(const QString& path) {
    const std::optional<QByteArray> bytes = read_bounded_file(path);
    if (!bytes) return std::nullopt;
    QString text = QString::fromUtf8(*bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

std::vector<QString> sidecar_candidates(const QString& mediaPath) {
    const qsizetype dot = mediaPath.lastIndexOf(u'.');
    const qsizetype separator = std::max(mediaPath.lastIndexOf(u'/'), mediaPath.lastIndexOf(u'\\'));
    // A dot counts only behind the last separator: "/m/song.mp3" gives "/m/song", while
    // "/a.b/song" has its dot in a folder name and stays whole.
    const QString base = dot > separator ? mediaPath.left(dot) : mediaPath;
    return {base + QStringLiteral(".lrc"), base + QStringLiteral(".LRC"), base + QStringLiteral(".Lrc")};
}

// The first candidate that exists decides: if it cannot be read or is too large, the others are
// not tried. The file name becomes the source, and an LrcOffsetError from parseLrc reaches the
// awaiting caller.
QCoro::Task<LyricsRef> loadSidecarLyrics(QString mediaPath) {
    for (const QString& candidate : sidecar_candidates(mediaPath)) {
        if (!QFileInfo::exists(candidate)) continue;
        const std::optional<QString> text = read_lyrics_file(candidate);
        if (!text) co_return LyricsRef{};
        const qsizetype separator = std::max(candidate.lastIndexOf(u'/'), candidate.lastIndexOf(u'\\'));
        co_return parseLrc(*text, candidate.mid(separator + 1));
    }
    co_return LyricsRef{};
}

}  // namespace kestova::playback
