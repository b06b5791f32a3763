/*
 * Turns the mixer's state into the rows of the side panel's three tabs and forwards the panel's
 * actions to the controller. State changes, tab changes and language changes all end in rebuild(),
 * which builds each group in locals, compares it with the stored one, and stores and signals it
 * only when it differs. The lists of the hidden tabs come out empty, so a tab change clears the
 * old list and fills the new one in one pass. The actions leave the stored rows alone; the rows
 * follow when the changed state arrives through refresh().
 */
#include "dj_side_panel_model.hpp"

#include "kestova/core_client/qml_values.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::dj {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

const char* toneName(DjHistoryTone t) {
    switch (t) {
    case DjHistoryTone::playing: return "playing";
    case DjHistoryTone::preloaded: return "preloaded";
    case DjHistoryTone::played: return "played";
    case DjHistoryTone::skipped: return "skipped";
    case DjHistoryTone::error: return "error";
    }
    // Reached only by a value outside the enumeration, which is then shown as an ordinary played
    // entry.
    return "played";
}

}  // namespace

DjSidePanelModel::DjSidePanelModel(QObject* parent) : DjViewModel(parent) {
    // Forced, so that all three groups signal after a language change, even where a group's values
    // come out equal.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] { rebuild(true); });
}

void DjSidePanelModel::setTab(int tab) {
    // rebuild() fills a list only for tabs 0, 1 and 2; another number would leave all three empty.
    // Choosing the current tab again does nothing.
    if (tab < 0 || tab > 2 || tab == tab_) return;
    tab_ = tab;
    // Sent before the rows are rebuilt, so a handler of this signal still reads the previous tab's
    // rows.
    emit tabChanged();
    rebuild(false);
}

void DjSidePanelModel::refresh() { rebuild(false); }

void DjSidePanelModel::rebuild(bool force) {
    const DjState& s = djState();
    const l10n::L10n& t = texts();

    QVariantList queue;
    // Each row's index is its place in the state's queue, which is why it can be used below to
    // fetch the item for the drag.
    if (tab_ == 0)
        for (const DjQueueRow& r : djQueueRows(t, s))
            queue.push_back(QVariantMap{{QStringLiteral("index"), r.index},
                                        {QStringLiteral("id"), QVariant::fromValue<qint64>(r.id)},
                                        {QStringLiteral("position"), q(r.position)},
                                        {QStringLiteral("title"), q(r.title)},
                                        {QStringLiteral("detail"), q(r.detail)},
                                        {QStringLiteral("bpm"), q(r.bpm)},
                                        {QStringLiteral("first"), r.first},
                                        {QStringLiteral("locked"), r.locked},
                                        {QStringLiteral("canMoveUp"), r.canMoveUp},
                                        {QStringLiteral("track"), ui::to_qml((*s.queue)[static_cast<std::size_t>(r.index)])}});
    // Built on every tab, because it carries the queue's length. When the queue grows from 3 to 4
    // while the history is shown, this text alone makes queueChanged go out.
    const QString queueTab = q(djQueueTabLabel(t, static_cast<int>(s.queue->size())));
    // The comparison has to come before the move below, which empties the local list. The
    // complement switch shares this signal, so it is compared here too.
    if (force || queue != queueRows_ || queueTab != queueTab_ || s.complement != complement_) {
        queueRows_ = std::move(queue);
        queueTab_ = queueTab;
        complement_ = s.complement;
        emit queueChanged();
    }

    QVariantList suggestions;
    QString header;
    // Without a controller the suggestions and their header stay empty, even on their own tab.
    if (tab_ == 1 && controller()) {
        header = q(djSuggestionsHeader(t, s));
        // One list serves both the rows and the tracks: djSuggestionRows keeps its order and
        // length, so row i and element i are the same suggestion.
        const auto list = djSuggestions(s);
        const auto rows = djSuggestionRows(t, s, *list);
        for (std::size_t i = 0; i < rows.size(); ++i)
            suggestions.push_back(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qint64>(rows[i].id)},
                                              {QStringLiteral("bpm"), q(rows[i].bpm)},
                                              {QStringLiteral("title"), q(rows[i].title)},
                                              {QStringLiteral("reasons"), q(rows[i].reasons)},
                                              {QStringLiteral("track"), ui::to_qml((*list)[i].track)}});
    }
    // On leaving the tab both locals are empty and differ from what was stored, so the view is
    // told once to clear; later passes stay silent.
    if (force || suggestions != suggestionRows_ || header != header_) {
        suggestionRows_ = std::move(suggestions);
        header_ = header;
        emit suggestionsChanged();
    }

    QVariantList history;
    QString note;
    if (tab_ == 2) {
        for (const DjHistoryRow& r : djHistoryRows(t, s))
            history.push_back(QVariantMap{{QStringLiteral("entry"), QVariant::fromValue<qint64>(r.entry)},
                                          {QStringLiteral("id"), QVariant::fromValue<qint64>(r.id)},
                                          {QStringLiteral("time"), q(r.time)},
                                          {QStringLiteral("title"), q(r.title)},
                                          {QStringLiteral("detail"), q(r.detail)},
                                          {QStringLiteral("status"), q(r.status)},
                                          {QStringLiteral("tone"), QString::fromLatin1(toneName(r.tone))},
                                          {QStringLiteral("label"), q(r.label)}});
        note = q(djExclusionNote(t, s));
    }
    // Unlike the history rows, this is worked out on every tab, so it is up to date before the
    // history is opened.
    const bool canReset = djCanResetHistory(s);
    if (force || history != historyRows_ || note != exclusionNote_ || canReset != canReset_) {
        historyRows_ = std::move(history);
        exclusionNote_ = note;
        canReset_ = canReset;
        emit historyChanged();
    }
}

// The controller is asked for on each call and not kept. While there is none, this and the other
// actions do nothing.
void DjSidePanelModel::enqueue(qint64 trackId) {
    if (DjController* dj = controller()) dj->enqueueTrack(trackId);
}

void DjSidePanelModel::remove(int index) {
    if (DjController* dj = controller()) dj->remove(index);
}

void DjSidePanelModel::moveUp(int index) {
    // The same rule as canMoveUp in djQueueRows, checked again because the state may have changed
    // since the row was drawn. Row 0 has nothing above it, and row 1 may not pass a locked next
    // track; row 2 can still move to 1 under a lock.
    if (index < 1) return;
    if (index == 1 && djState().lockedNext) return;
    if (DjController* dj = controller()) dj->move(index, index - 1);
}

void DjSidePanelModel::toggleLock() {
    // The new value comes from the state at the time of the call, not from what the button last
    // showed.
    if (DjController* dj = controller()) dj->lockNext(!djState().lockedNext);
}

void DjSidePanelModel::setComplement(bool on) {
    if (DjController* dj = controller()) dj->setComplement(on);
}

void DjSidePanelModel::resetHistory() {
    if (DjController* dj = controller()) dj->clearHistory();
}

}  // namespace kestova::dj
