/*
 * Feeds a navigation rail with the queue's status text and with which converter entry is selected.
 * Two watches on the state container keep the job counts and the current tool up to date, and
 * changed() tells the views to read again. Choosing an entry writes the tool back to the
 * container, from where it returns through the watch.
 */
#include "kestova/convert/convert_rail.hpp"

#include <QtQml/QQmlEngine>

#include "kestova/convert/convert_controller.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::convert {

// Jobs in another state, such as done or failed, add to the total only.
QueueCounts queue_counts(const std::vector<api::ConvertJob>& jobs) {
    QueueCounts c;
    c.jobs = static_cast<int>(jobs.size());
    for (const api::ConvertJob& j : jobs) {
        if (j.state == "converting") ++c.converting;
        else if (j.state == "waiting") ++c.waiting;
    }
    return c;
}

QString queue_status_text(const l10n::L10n& t, const QueueCounts& counts) {
    if (counts.converting + counts.waiting == 0) return {};
    const auto q = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
    return QString::number(counts.converting) + q(t.toolsRunning()) + QString::number(counts.waiting) + q(t.toolsWaiting());
}

bool rail_entry_selected(const QString& location, const QString& format, const std::optional<ConvertChoice>& tool) {
    if (location != QLatin1String("/get/convert")) return false;
    // No tool counts as an empty format, so the entry with an empty format is the one selected
    // then.
    return format == (tool ? tool->format : QString());
}

ConvertRailModel::ConvertRailModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &ConvertRailModel::changed);
}

// A container set by hand wins over the one attached to the QML engine; the result is null when
// neither exists.
state::Container* ConvertRailModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void ConvertRailModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    // Before the component is complete the container is only stored, and componentComplete()
    // attaches once.
    if (complete_) attach();
    emit changed();
}

void ConvertRailModel::componentComplete() {
    complete_ = true;
    attach();
}

void ConvertRailModel::attach() {
    state::Container* c = effective();
    if (!c) return;
    jobsWatch_ = c->watch(convertProvider, [this](const ConvertState& s) {
        counts_ = queue_counts(s.jobs);
        emit changed();
    });
    toolWatch_ = c->watch(convertToolProvider, [this](const std::optional<ConvertChoice>& t) {
        tool_ = t;
        emit changed();
    });
    // Read directly as well, so the first values are there without waiting for a change.
    counts_ = queue_counts(c->read(convertProvider).jobs);
    tool_ = c->read(convertToolProvider);
    emit changed();
}

QString ConvertRailModel::queueText() const {
    return queue_status_text(l10n::L10nQml::instance()->current(), counts_);
}

bool ConvertRailModel::selected(const QString& location, const QString& format) const {
    return rail_entry_selected(location, format, tool_);
}

void ConvertRailModel::choose(const QString& category, const QString& format) {
    state::Container* c = effective();
    if (!c) return;
    ConvertToolNotifier& tool = c->notifier(convertToolProvider);
    // An empty format leaves tool mode; otherwise the choice is marked as a tool.
    if (format.isEmpty()) tool.set(std::nullopt);
    else tool.set(ConvertChoice{category_of_name(category), format, true});
}

}  // namespace kestova::convert
