/*
 * Turns pasted text into a list of links and each link's analysis into a queued download or a
 * message. splitLinks cuts the text, checkedLink records the core's verdict on a piece, and
 * planStart builds the request once the analysis is there. linkMessage words the state of a single
 * link, while startLabel, linksHeader and runToast word the whole batch. The functions keep no
 * state; ids, link states and the chosen format belong to the caller.
 */
#include "kestova/downloads/batch_links.hpp"

#include <QtCore/QSet>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/library/library_rules.hpp"

namespace kestova::downloads {

using l10n::Text;
using library::counted;
using library::filled;
using library::qtext;

namespace {

// Calls `take` with each non-empty piece between white space until it answers false.
template <class F>
void forEachPiece(const QString& text, F&& take) {
    // Each round skips white space, then takes one run of other characters. White space at the end
    // of the text leaves `i` equal to `start`, so no empty piece reaches `take`.
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace()) ++i;
        const qsizetype start = i;
        while (i < n && !text.at(i).isSpace()) ++i;
        if (i > start && !take(text.mid(start, i - start))) return;
    }
}

}  // namespace

// Keeps the order of first appearance and stops reading once kBatchLimit different links are
// found. Repeats are compared as exact text and do not use up the limit.
std::vector<QString> splitLinks(const QString& text) {
    std::vector<QString> links;
    QSet<QString> seen;
    forEachPiece(text, [&](QString piece) {
        if (seen.contains(piece)) return true;
        // The set takes its copy before the next line moves the piece away; swapping the two would
        // store an emptied string.
        seen.insert(piece);
        links.push_back(std::move(piece));
        return links.size() < static_cast<std::size_t>(kBatchLimit);
    });
    return links;
}

// Counts different pieces by the same rule as splitLinks, so it answers true exactly when that
// function leaves links out. It stops at the first piece beyond the limit, which keeps a huge
// paste cheap.
bool tooManyLinks(const QString& text) {
    QSet<QString> seen;
    forEachPiece(text, [&](QString piece) {
        seen.insert(std::move(piece));
        return seen.size() <= kBatchLimit;
    });
    return seen.size() > kBatchLimit;
}

BatchLink checkedLink(int64_t id, const QString& piece, const api::LinkCheck& check) {
    BatchLink link;
    link.id = id;
    // An accepted link takes the address the check returned, which may differ from what was typed.
    // A refused one keeps the typed piece, so the user can recognise it.
    if (check.url) {
        link.url = QString::fromStdString(*check.url);
        link.state = LinkState::ready;
    } else {
        link.url = piece;
        link.state = LinkState::invalid;
        // A refusal without a code becomes "malformed", which linkMessage words as an incomplete
        // link.
        link.code = check.error ? QString::fromStdString(*check.error) : QStringLiteral("malformed");
    }
    return link;
}

// Answers the new content of the field, or nothing when the clipboard holds just white space. The
// field's trailing white space gives way to one line break: "a  " and " b " become "a", a line
// break and "b". Leading white space in the field stays.
std::optional<QString> pastedText(const QString& field, const QString& clip) {
    const QString pasted = clip.trimmed();
    if (pasted.isEmpty()) return std::nullopt;
    qsizetype end = field.size();
    while (end > 0 && field.at(end - 1).isSpace()) --end;
    if (end == 0) return pasted;
    return field.left(end) + QLatin1Char('\n') + pasted;
}

// Outcomes a user can meet come back as a LinkFailure with a text to show. Two broken
// preconditions throw std::runtime_error instead: a ready analysis without media, and no common
// format for media that is not a direct file. The caller has to handle both ways.
std::variant<api::StartRequest, LinkFailure> planStart(const l10n::L10n& t, const api::Analysis& analysis,
                                                       const BatchFormat& format) {
    switch (analysis.status) {
    case api::AnalysisStatus::playlist: return LinkFailure{qtext(t.batchPlaylist()), std::nullopt};
    case api::AnalysisStatus::needsTools: return LinkFailure{qtext(t.batchNeedsTools()), std::nullopt};
    case api::AnalysisStatus::noMedia: {
        const QString reason = QString::fromStdString(analysis.reason);
        QString message;
        // These tests mirror the reason codes read by reason_text on the analysis screen;
        // "http:404" passes "404" on as the code.
        if (reason == QLatin1String("network")) message = qtext(t.batchNetwork());
        else if (reason == QLatin1String("platform")) message = qtext(t.batchPlatform());
        else if (reason.startsWith(QLatin1String("http:"))) message = filled(t.batchHttp(), {{"code", reason.mid(5)}});
        else message = qtext(t.batchNoMedia());
        return LinkFailure{message, QString::fromStdString(analysis.detail)};
    }
    case api::AnalysisStatus::ready: break;
    }
    if (!analysis.media) throw std::runtime_error("the analysis has no media");
    const api::MediaInfo& media = *analysis.media;
    api::StartRequest request;
    request.url = media.url;
    request.engine = media.engine;
    // Batch downloads are not asked to start at once.
    request.startNow = false;
    request.thumbnail = media.thumbnail;
    if (media.engine == "http") {
        // A direct file is kept as it is: its own kind (an MP3 stays audio in video mode) and
        // its own offer; the batch's kind only orders which list is read first.
        const std::vector<api::FormatOffer>& wanted = format.audio ? media.audioOffers : media.videoOffers;
        const std::vector<api::FormatOffer>& other = format.audio ? media.videoOffers : media.audioOffers;
        auto offer = defaultFormat(wanted);
        // The second list is what lets an MP3 through in video mode: its video list offers
        // nothing, so the audio offer is taken, and `audio` below becomes true because there are
        // no video offers.
        if (!offer) offer = defaultFormat(other);
        if (!offer) return LinkFailure{qtext(format.audio ? t.batchNoAudio() : t.batchNoVideo()), std::nullopt};
        request.title = media.title;
        request.audio = media.videoOffers.empty();
        // As on the analysis screen, the original file is requested by leaving formatId unset.
        if (offer->id != "original") request.formatId = offer->id;
        request.formatLabel = filled(t.batchOriginal(), {{"label", QString::fromStdString(offer->label)}}).toStdString();
        request.extension = offer->extension;
        return request;
    }
    if (!format.common) throw std::runtime_error("no common format");
    const api::FormatOffer& common = *format.common;
    // The core takes the best quality at or below the preset: the label and the title name the
    // media's offer it will take (a 360p source is no "(1080p)"), the preset's own label when the
    // analysis offers none below it.
    api::FormatOffer shown = common;
    if (!format.audio) {
        // Finds the tallest offer that does not exceed the preset: with a preset of 1080 and
        // offers of 1440, 720 and 480, the result is 720. A preset height of 0 sets no upper
        // bound, so the tallest offer wins.
        const uint32_t preset = ui::offer_height(common.label);
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < media.videoOffers.size(); ++i) {
            const uint32_t h = ui::offer_height(media.videoOffers[i].label);
            // Height 0 means the label gave no usable height, so the offer cannot be compared and
            // is passed over.
            if (h == 0 || (preset > 0 && h > preset)) continue;
            // The strict comparison keeps the earlier of two offers with equal height.
            if (!best || h > ui::offer_height(media.videoOffers[*best].label)) best = i;
        }
        if (best) shown = media.videoOffers[*best];
    }
    request.title = media.title + " (" + shortQuality(shown).toStdString() + ")";
    request.audio = format.audio;
    // The id and the extension stay those of the preset, because the core does the choosing; just
    // the title and the label follow `shown`.
    request.formatId = common.id;
    request.formatLabel = shown.label;
    request.extension = common.extension;
    return request;
}

// Compares two snapshots of the tools' progress and reports whether an unfinished tool has since
// finished or left the map. Going from 40 of 100 bytes to 100 of 100 answers true. A tool found
// only in `now` has just begun and does not count.
bool toolArrived(const ui::DownloadsMirror::Tools& before, const ui::DownloadsMirror::Tools& now) {
    // A total of 0 means the size is not known, so such a tool cannot count as complete by its
    // bytes.
    auto complete = [](const ui::DownloadsMirror::ToolBytes& b) { return b.total > 0 && b.downloaded >= b.total; };
    for (const auto& [id, was] : before) {
        // Tools that were already complete are skipped, so their later removal from the map is not
        // reported as another arrival.
        if (complete(was)) continue;
        const auto it = now.find(id);
        if (it == now.end() || complete(it->second)) return true;
    }
    return false;
}

QString startErrorText(const l10n::L10n& t, const QString& error) {
    // Recognised by the wording of the error, case included; if that wording changes, the general
    // text appears instead.
    return qtext(error.contains(QLatin1String("queue is full")) ? t.batchQueueFull() : t.batchNotAdded());
}

QString linkMessage(const l10n::L10n& t, const BatchLink& link) {
    switch (link.state) {
    case LinkState::invalid: {
        const QString code = link.code.value_or(QString());
        if (code == QLatin1String("too_long")) return qtext(t.batchTooLong());
        if (code == QLatin1String("unsupported_scheme")) return qtext(t.batchSchemes());
        if (code == QLatin1String("contains_credentials")) return qtext(t.batchCredentials());
        // Covers "malformed" along with a missing or unfamiliar code.
        return qtext(t.batchIncomplete());
    }
    case LinkState::ready: return {};
    case LinkState::analyzing: return qtext(t.batchAnalysing());
    case LinkState::added: return qtext(t.batchAdded());
    case LinkState::failed: return link.message ? *link.message : qtext(t.batchNotAdded());
    }
    return {};
}

QString startLabel(const l10n::L10n& t, bool busy, int64_t todo) {
    // While busy the count is not looked at; otherwise zero has a text of its own beside the
    // singular and plural.
    if (busy) return qtext(t.batchAnalysingLinks());
    return counted(t, Text::batchStartZero, Text::batchStartOne, Text::batchStartOther, todo);
}

QString linksHeader(const l10n::L10n& t, int64_t valid, int64_t total) {
    // The singular or plural follows the number of valid links, not the total. The total is filled
    // in by a second pass over the counted text.
    const QString v = counted(t, std::nullopt, Text::batchValidOne, Text::batchValidOther, valid);
    return qtext(t.batchLinks()) + QStringLiteral("  ") + filled(v.toStdString(), {{"total", QString::number(total)}});
}

// Each half picks its own singular or plural, so one added and three failed read correctly
// together.
QString runToast(const l10n::L10n& t, int64_t added, int64_t failed) {
    return counted(t, std::nullopt, Text::batchToastAddedOne, Text::batchToastAddedOther, added) + QStringLiteral(" · ") +
           counted(t, std::nullopt, Text::batchToastFailedOne, Text::batchToastFailedOther, failed);
}

}  // namespace kestova::downloads
