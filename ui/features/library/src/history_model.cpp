/*
 * Presents the play history to QML as a flat list of day headers and play lines, with a section
 * filter and actions to retry, open and clear. The model subscribes to the history provider once
 * the component is complete, keeps the latest answer and emits one change signal; phase, error
 * text and lines are worked out from that answer when they are read. Opening and clearing run as
 * detached coroutines that log their failures. A cleared history comes back through the same
 * subscription rather than being edited here.
 */
#include "kestova/library/history_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/search_model.hpp"
#include "kestova/views/open_media.hpp"

Q_LOGGING_CATEGORY(kvHistory, "kestova.library.history")

namespace kestova::library {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

// The parts are joined with a middle dot, and a missing artist or focus record just leaves its
// part out. A video with no cinema record, or with one that is neither episode nor film, is
// labelled as personal.
QString second_line(const l10n::L10n& tx, const HistoryRow& row) {
    QStringList parts;
    switch (row.section) {
        case HistorySection::music:
            parts << qtext(tx.text(Text::historyMusic));
            if (row.item.artist) parts << QString::fromStdString(*row.item.artist);
            break;
        case HistorySection::cinema:
            parts << qtext(tx.text(Text::historyCinema));
            if (row.cinema && row.cinema->kind == api::CinemaKind::episode) {
                parts << qtext(tx.text(Text::historySeries));
            } else if (row.cinema && row.cinema->kind == api::CinemaKind::film) {
                parts << qtext(tx.text(Text::historyFilm));
            } else {
                parts << qtext(tx.text(Text::historyPersonal));
            }
            break;
        case HistorySection::focus:
            parts << qtext(tx.text(Text::historyFocus));
            if (row.focus) parts << focus_kind_label(tx, row.focus->kind) << QString::fromStdString(row.focus->program);
            break;
    }
    return parts.join(QStringLiteral(" · "));
}

// Finished beats position, a known length gives "position of duration", and without one the
// position stands alone.
QString status_text(const l10n::L10n& tx, const HistoryRow& row) {
    if (row.finished()) return qtext(tx.text(Text::historyFinished));
    const QString position = formatClock(row.positionMs());
    const std::optional<int64_t> d = row.durationMs();
    if (!d) return position;
    return filled(tx.text(Text::historyPositionOf), {{"position", position}, {"duration", formatClock(*d)}});
}
}  // namespace

// Builds headers and lines in a single pass and keeps the order of the rows. A header is written
// whenever the day differs from that of the last line shown, so rows must arrive grouped by day
// for each day to have one header.
QVariantList history_lines(const l10n::L10n& tx, const std::vector<HistoryRow>& rows,
                           std::optional<HistorySection> filter, const QDate& today) {
    QVariantList out;
    std::optional<QDate> previous;
    const std::string locale = l10n::intl_locale(tx.localeName());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HistoryRow& row = rows[i];
        // Skipped before the day is looked at, so a day whose rows are all filtered out gets no
        // header.
        if (filter && row.section != *filter) continue;
        const QDate day = dayOf(row.entry.at).date();
        if (!previous || *previous != day) {
            out.push_back(QVariantMap{{QStringLiteral("header"), true},
                                      {QStringLiteral("first"), !previous.has_value()},
                                      {QStringLiteral("text"), day_label(tx, today, day)}});
            previous = day;
        }
        const QString title = row.cinema ? resume_title(tx, *row.cinema) : QString::fromStdString(row.item.title);
        const bool finished = row.finished();
        // The "row" value is the index in the unfiltered rows, which is what open() expects. With
        // a filter that hides rows 0 and 1, the first line shown carries 2.
        out.push_back(QVariantMap{
            {QStringLiteral("header"), false},
            {QStringLiteral("row"), static_cast<int>(i)},
            {QStringLiteral("id"), static_cast<double>(row.item.id)},
            {QStringLiteral("title"), title},
            {QStringLiteral("second"), second_line(tx, row)},
            {QStringLiteral("time"),
             QString::fromStdString(l10n::format_date(locale, row.entry.at.toMSecsSinceEpoch(), "Hm"))},
            {QStringLiteral("status"), status_text(tx, row)},
            {QStringLiteral("progress"), row.progress()},
            {QStringLiteral("finished"), finished},
            {QStringLiteral("button"), qtext(tx.text(finished ? Text::historyPlayAgain : Text::historyResume))},
            {QStringLiteral("buttonLabel"),
             filled(tx.text(finished ? Text::historyPlayAgainLabel : Text::historyResumeLabel), {{"title", title}})},
            {QStringLiteral("cover"), row.item.thumbnail ? QString::fromStdString(*row.item.thumbnail) : QString()},
            {QStringLiteral("video"), row.item.video}});
    }
    return out;
}

// The texts are built when lines() is read, so a change of language only has to announce that the
// lines changed.
HistoryModel::HistoryModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &HistoryModel::changed);
}

// The flag is shared with coroutines started by open(), which may outlive the model; they test it
// rather than the model itself.
HistoryModel::~HistoryModel() { *alive_ = false; }

// A container set explicitly wins over the one attached to the QML engine. The result is null for
// an object that has neither, and callers must check for that.
state::Container* HistoryModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void HistoryModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void HistoryModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

// Subscribing waits for this call because QML has assigned the initial properties by then, the
// container among them. The container in effect at this moment is the one watched.
void HistoryModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    watch_ = c->watch(
        historyProvider,
        [this](const state::AsyncValue<std::vector<HistoryRow>>& v) {
            rows_ = v;
            emit changed();
        },
        true);
}

QString HistoryModel::filter() const {
    if (!filter_) return QString();
    switch (*filter_) {
        case HistorySection::music: return QStringLiteral("music");
        case HistorySection::cinema: return QStringLiteral("cinema");
        case HistorySection::focus: return QStringLiteral("focus");
    }
    return QString();
}

// An unknown name, the empty string included, means no filter. An unchanged filter returns early,
// so no signal is sent that would make QML rebuild the lines.
void HistoryModel::setFilter(const QString& f) {
    std::optional<HistorySection> next;
    if (f == QLatin1String("music")) next = HistorySection::music;
    if (f == QLatin1String("cinema")) next = HistorySection::cinema;
    if (f == QLatin1String("focus")) next = HistorySection::focus;
    if (next == filter_) return;
    filter_ = next;
    emit changed();
}

// Rows at hand win over an error or a reload, so a list already shown stays while newer data is
// fetched or fails. "empty" also covers a filter that matches nothing; hasRows() ignores the
// filter and tells the two cases apart.
QString HistoryModel::phase() const {
    if (const auto* rows = rows_.value()) {
        for (const auto& r : *rows)
            if (!filter_ || r.section == *filter_) return QStringLiteral("list");
        return QStringLiteral("empty");
    }
    if (rows_.hasError()) return QStringLiteral("error");
    return QStringLiteral("loading");
}

// Gives a text only under the conditions in which phase() is "error"; a failure with rows still at
// hand stays silent.
QString HistoryModel::error() const { return rows_.hasError() && !rows_.value() ? rows_.errorText() : QString(); }

bool HistoryModel::hasRows() const {
    const auto* rows = rows_.value();
    return rows && !rows->empty();
}

QVariantList HistoryModel::lines() const {
    const auto* rows = rows_.value();
    if (!rows) return {};
    // Today is taken anew on each read, so the labels for today and yesterday are right as of the
    // last read.
    return history_lines(texts(), *rows, filter_, dayOf(QDateTime::currentDateTime()).date());
}

// Invalidating makes the provider compute again; the answer arrives through the subscription from
// componentComplete().
void HistoryModel::retry() {
    if (state::Container* c = effective()) c->invalidate(historyProvider);
}

void HistoryModel::open(int index, bool fromStart) {
    const auto* rows = rows_.value();
    state::Container* c = effective();
    if (!rows || !c || index < 0 || index >= static_cast<int>(rows->size())) return;
    // A copy, since rows_ can be replaced by a new answer while the opening is still running.
    const api::LibraryItem item = (*rows)[static_cast<std::size_t>(index)].item;
    auto alive = alive_;
    QPointer<QQuickItem> host = host_;
    // The lambda captures nothing and takes what it needs as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary closure at the first
    // suspension.
    [](state::Container* c, api::LibraryItem item, bool fromStart, std::function<bool()> shown) -> QCoro::Task<void> {
        try {
            co_await views::open_media(*c, item, fromStart, shown);
        } catch (const std::exception& e) {
            qCWarning(kvHistory) << "open failed:" << e.what();
        }
    }(c, item, fromStart, [alive, host] { return *alive && host && host->isVisible(); });
}

void HistoryModel::clear() {
    state::Container* c = effective();
    if (!c) return;
    // Parameters instead of captures, for the same reason as in open(). The rows are left alone
    // here and change when the history provider answers again.
    [](state::Container* c) -> QCoro::Task<void> {
        try {
            co_await clearHistory(*c);
        } catch (const std::exception& e) {
            qCWarning(kvHistory) << "clearing the history failed:" << e.what();
        }
    }(c);
}

}  // namespace kestova::library
