// The rules of the batch links screen: splitting pasted text into links, the state of each link,
// what a run does with one analysis, and the screen's texts.
//
// Qt-light (QString only) so the rules are reachable from plain tests. The screen's view model
// (batch_links_model.hpp) holds the links and drives the core calls.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/client_rules.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::downloads {

inline constexpr int kBatchLimit = 50;

enum class LinkState { invalid, ready, analyzing, added, failed };

struct BatchLink {
    int64_t id = 0;                // stable for the link's life, so running work finds it again
    QString url;                   // the checked link, or the piece itself when invalid
    std::optional<QString> code;   // invalid links: the check's error code
    LinkState state = LinkState::ready;
    std::optional<QString> message;
    std::optional<QString> detail;
    std::optional<QString> title;
};

// The pieces between white space, trimmed, each once (exact text), in order of first appearance,
// at most 50.
std::vector<QString> splitLinks(const QString& text);
// Whether the text holds more than 50 distinct pieces.
bool tooManyLinks(const QString& text);

// The link as the check answered it.
BatchLink checkedLink(int64_t id, const QString& piece, const api::LinkCheck& check);

// The text of the field after pasting `clip` (trimmed; nothing changes when it is empty).
std::optional<QString> pastedText(const QString& field, const QString& clip);

// A link the run could not queue: the message of its row and the tooltip's text.
struct LinkFailure {
    QString message;
    std::optional<QString> detail;
    bool operator==(const LinkFailure&) const = default;
};

// What a run does with one analysis: the request to queue, or why the link is not added. A direct
// file keeps its own advised offer; a page gets the batch's common format. Throws when a ready
// analysis has no media.
struct BatchFormat {
    bool audio = false;
    std::optional<api::FormatOffer> common;
};
std::variant<api::StartRequest, LinkFailure> planStart(const l10n::L10n& texts, const api::Analysis& analysis,
                                                       const BatchFormat& format);
// Whether a media tool arrived between two readings of the tools' download bytes: one that was
// downloading is gone or has now all its bytes (a finished download stays listed with them).
bool toolArrived(const ui::DownloadsMirror::Tools& before, const ui::DownloadsMirror::Tools& now);
// The message of an error caught while analysing or starting a link.
QString startErrorText(const l10n::L10n& texts, const QString& error);

// Texts of the screen.
QString linkMessage(const l10n::L10n& texts, const BatchLink& link);
QString startLabel(const l10n::L10n& texts, bool busy, int64_t todo);
QString linksHeader(const l10n::L10n& texts, int64_t valid, int64_t total);
QString runToast(const l10n::L10n& texts, int64_t added, int64_t failed);

}  // namespace kestova::downloads
