/*
 * Drives the converter screen: it mirrors the controller's queue into a list model and a details
 * map, and turns user actions into controller calls. Changes in the container are gathered and
 * shown once per event loop pass, so display code reads the snapshot state_ while actions read the
 * live state through now(). Files from dialogs, drops or another screen go straight to the queue,
 * or into the options dialog when a tool is active. Slow work runs in detached coroutines, which
 * must check that their object still exists after each wait before they touch it.
 */
#include "kestova/convert/convert_screen_model.hpp"

#include <QtCore/QFileInfo>
#include <QtQml/QQmlEngine>

#include <algorithm>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/toasts.hpp"

namespace kestova::convert {

namespace {

const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

QString failure_of(const std::exception_ptr& e) { return ui::failure_text(e); }

QString file_name_of(const QString& path) {
    // Both separators are accepted. Without one the cut is -1, so mid(0) returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Runs a task started and dropped; logs what it throws.
template <class F>
void spawn(const char* what, F f) {
    // The wrapper captures nothing and takes f as a parameter, because parameters are kept in the
    // coroutine frame while a temporary lambda is gone after this statement. That keeps f's own
    // captures alive across its waits. The text in what is not copied, so it must outlive the
    // task, as string literals do.
    [](const char* what, F f) -> QCoro::Task<void> {
        try {
            co_await f();
        } catch (...) {
            qWarning("converter: %s failed: %s", what, qPrintable(ui::failure_text(std::current_exception())));
        }
    }(what, std::move(f));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Jobs

int ConvertJobsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> ConvertJobsModel::roleNames() const {
    return {{JobId, "jobId"},       {Name, "name"},           {Meta, "meta"},         {DurationText, "durationText"},
            {SizeText, "sizeText"}, {ThumbKind, "thumbKind"}, {ShowBadge, "showBadge"}, {OutFormat, "outFormat"},
            {OutKind, "outKind"},   {OutTitle, "outTitle"},   {OutDetail, "outDetail"}, {Editable, "editable"},
            {State, "jobState"},    {StateText, "stateText"}, {Progress, "progress"}, {ProgressText, "progressText"},
            {DoneText, "doneText"}, {Error, "error"},         {Selected, "selected"}, {Label, "label"}};
}

QVariant ConvertJobsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    const api::ConvertJob& j = r.job;
    const l10n::L10n& t = texts();
    const ConvertCategory jobCat = category_of_name(QString::fromStdString(j.category));
    const QString first = j.inputs.empty() ? QString() : QString::fromStdString(j.inputs.front());
    const QString target = QString::fromStdString(j.action);
    const QString out = out_format(j);
    switch (role) {
        case JobId: return QString::fromStdString(j.id);
        case Name: return display_name(j);
        case Meta: return meta_of(j);
        case DurationText:
            return job_duration(j) > 0 ? short_duration(job_duration(j)) : QStringLiteral("—");
        case SizeText:
            // The size is unsigned; capping it before the cast keeps a huge value from turning
            // negative.
            return j.source.sizeBytes > 0 ? bytes_text(t, static_cast<int64_t>(std::min<uint64_t>(j.source.sizeBytes, INT64_MAX)))
                                          : QStringLiteral("—");
        // The picture follows the type of the first input file and falls back to the job's
        // category when that type is unknown or there is no input.
        case ThumbKind: return static_cast<int>(convert_kind_of(first).value_or(jobCat));
        case ShowBadge: return convert_kind_of(first).value_or(jobCat) == ConvertCategory::video && j.source.duration > 0;
        case OutFormat: return out;
        case OutKind:
            // A pick describes the output best when there is one. Without it the job's action
            // decides, and "frames" yields images whatever category the job has.
            if (r.pick) return static_cast<int>(r.pick->choice.category);
            return static_cast<int>(target == QLatin1String("frames") ? ConvertCategory::image : jobCat);
        case OutTitle:
            if (r.pick) return pick_title(t, *r.pick);
            // An action equal to the output format is a plain conversion and shows as, say, "MP4".
            // Otherwise the action is a tool: its label is the title, and OutDetail adds the
            // output format after an arrow.
            return target == out ? target.toUpper() : choice_label(t, {jobCat, target, false});
        case OutDetail:
            if (r.pick) return pick_sub(t, *r.pick);
            return target == out ? QString() : QStringLiteral("→ ") + out.toUpper();
        // Only jobs with a pick can be changed, and not once they are being converted or are done.
        case Editable: return r.pick.has_value() && j.state != "converting" && j.state != "done";
        case State: return QString::fromStdString(j.state);
        case StateText: return state_text(t, QString::fromStdString(j.state));
        case Progress: return j.progress;
        case ProgressText: return QString::number(std::round(j.progress), 'f', 0) + QLatin1Char('%');
        case DoneText:
            return j.outputBytes ? state_text(t, "done") + QStringLiteral(" · ") +
                                       bytes_text(t, static_cast<int64_t>(std::min<uint64_t>(*j.outputBytes, INT64_MAX)))
                                 : state_text(t, "done");
        case Error: return QString::fromStdString(j.error.value_or(std::string()));
        case Selected: return r.selected;
        case Label: return display_name(j) + QStringLiteral(", ") + state_text(t, QString::fromStdString(j.state));
        default: return {};
    }
}

// Decides whether show() reports a row as changed. A field that is not compared here does not
// cause a repaint by itself, so a role for a new changing field needs its field added.
bool ConvertJobsModel::same(const Row& a, const Row& b) {
    const api::ConvertJob &x = a.job, &y = b.job;
    return x.state == y.state && x.progress == y.progress && x.output == y.output && x.outputBytes == y.outputBytes &&
           x.error == y.error && x.action == y.action && x.category == y.category && a.selected == b.selected &&
           a.pick == b.pick;
}

// Brings the list to the new state with the smallest signal that fits: single row updates when the
// ids match in order, an insert when jobs were only appended, else a reset. Views keep their
// scroll position and delegates in the first two cases.
void ConvertJobsModel::show(const ConvertState& state) {
    std::vector<Row> next;
    next.reserve(state.jobs.size());
    for (const api::ConvertJob& j : state.jobs) {
        const QString id = QString::fromStdString(j.id);
        auto it = state.picks.find(id);
        next.push_back({j, it == state.picks.end() ? std::nullopt : std::optional<ConvertPick>(it->second),
                        state.selected == id});
    }
    bool sameOrder = next.size() == rows_.size();
    for (size_t i = 0; sameOrder && i < next.size(); ++i) sameOrder = next[i].job.id == rows_[i].job.id;
    if (!sameOrder) {
        // Rows appended at the end (the usual add) are inserted; anything else resets the list.
        bool prefix = next.size() > rows_.size();
        // With rows A, B a new list A, B, C passes and inserts row 2 alone; a new list B, C, D
        // fails on its first id and resets.
        for (size_t i = 0; prefix && i < rows_.size(); ++i) prefix = next[i].job.id == rows_[i].job.id;
        if (prefix) {
            // The old rows may have changed in the same step as the append, so they are updated
            // first, while the row count is still the old one.
            for (size_t i = 0; i < rows_.size(); ++i) {
                const bool changedRow = !same(rows_[i], next[i]);
                rows_[i] = next[i];
                if (changedRow) emit dataChanged(index(int(i)), index(int(i)));
            }
            // Both ends of the range are inclusive and must be announced before rows_ grows.
            beginInsertRows({}, int(rows_.size()), int(next.size()) - 1);
            rows_.insert(rows_.end(), next.begin() + static_cast<std::ptrdiff_t>(rows_.size()), next.end());
            endInsertRows();
        } else {
            beginResetModel();
            rows_ = std::move(next);
            endResetModel();
        }
        emit countChanged();
        return;
    }
    // Same ids in the same order, so the count is unchanged and only rows that differ are
    // announced.
    for (size_t i = 0; i < next.size(); ++i) {
        if (same(rows_[i], next[i])) continue;
        rows_[i] = std::move(next[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

void ConvertJobsModel::relabel() {
    // Naming no roles marks them all as changed, so texts built in data() are fetched again in the
    // new language. An empty list is skipped, as it has no first row to name.
    if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1));
}

// ---------------------------------------------------------------------------------------------
// Screen

ConvertScreenModel::ConvertScreenModel(QObject* parent) : QObject(parent), jobs_(this) {
    // The details map holds finished texts, so it has to be rebuilt on a language change and not
    // just announced.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        jobs_.relabel();
        refreshJobDetails();
        emit stateChanged();
    });
}

// Running coroutines hold their own copy of alive_ and see the flag turn false, which stops them
// from using this object after a wait.
ConvertScreenModel::~ConvertScreenModel() {
    *alive_ = false;
    disconnect(endConnection_);
    disconnect(dropConnection_);
}

state::Container* ConvertScreenModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void ConvertScreenModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit containerChanged();
    if (complete_) attach();
}

void ConvertScreenModel::setView(QQuickItem* v) {
    if (v == view_) return;
    view_ = v;
    emit viewChanged();
}

void ConvertScreenModel::componentComplete() {
    complete_ = true;
    attach();
}

ConvertController* ConvertScreenModel::controller() const {
    state::Container* c = effective();
    return c ? &c->notifier(convertProvider) : nullptr;
}

// Can run again when another container is set, so the old signal connections are cut before new
// ones are made; otherwise one ended run or one drop would be handled twice. Does nothing while no
// container can be found.
void ConvertScreenModel::attach() {
    state::Container* c = effective();
    if (!c) return;
    available_ = c->read(convertApiProvider) != nullptr;
    // The callback's state is ignored on purpose: showLater() reads the newest state when it runs.
    // The first fill therefore comes from the direct reads below.
    stateWatch_ = c->watch(convertProvider, [this](const ConvertState&) { showLater(); });
    toolWatch_ = c->watch(convertToolProvider, [this](const std::optional<ConvertChoice>& t) {
        tool_ = t;
        emit stateChanged();
    });
    state_ = c->read(convertProvider);
    tool_ = c->read(convertToolProvider);
    jobs_.show(state_);
    refreshJobDetails();
    disconnect(endConnection_);
    endConnection_ = connect(controller(), &ConvertController::ended, this, [this](ConvertEnd end) {
        spawn("the end of a run", [this, end, alive = alive_]() -> QCoro::Task<void> {
            if (*alive) co_await onEnd(end);
        });
    });
    disconnect(dropConnection_);
    std::shared_ptr<DroppedFiles> drops = c->read(droppedFilesProvider);
    dropConnection_ = connect(drops.get(), &DroppedFiles::dropped, this, [this](const QStringList& paths) {
        if (!paths.isEmpty()) take(paths);
    });
    emit stateChanged();
    // Comes last, since handling the pending files depends on tool_ being known.
    takePending();
}

// Gives the live state, which can be ahead of state_ while a queued refresh is waiting. Actions
// use it so that they do not decide on an outdated selection or job state. Without a container the
// last snapshot serves.
const ConvertState& ConvertScreenModel::now() const {
    state::Container* c = effective();
    return c ? c->read(convertProvider) : state_;
}

// Merges a burst of changes, such as progress steps, into one refresh: later calls return at once
// while one is queued.
void ConvertScreenModel::showLater() {
    if (showQueued_) return;
    showQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the work, so a change caused by the refresh itself queues another one and
        // is not lost.
        showQueued_ = false;
        state::Container* c = effective();
        if (!c) return;
        state_ = c->read(convertProvider);
        jobs_.show(state_);
        refreshJobDetails();
        emit stateChanged();
    }, Qt::QueuedConnection);
}

void ConvertScreenModel::refreshJobDetails() {
    QVariantMap next = makeJobDetails();
    // Progress alone does not alter the map, so this comparison spares the details pane a rebuild
    // on such updates.
    if (next == jobDetails_) return;
    jobDetails_ = std::move(next);
    emit jobDetailsChanged();
}

void ConvertScreenModel::takePending() {
    state::Container* c = effective();
    if (!c || c->read(convertPendingProvider).isEmpty()) return;
    // After the first frame, as the options dialog also takes the list at its start.
    QMetaObject::invokeMethod(this, [this] {
        state::Container* c = effective();
        if (!c) return;
        // Read again, because the list may have been emptied between queueing and running.
        const QStringList pending = c->read(convertPendingProvider);
        if (pending.isEmpty()) return;
        if (tool_) {
            // Passing no files makes openTool() use the pending list as it stands, and it also
            // empties that list later.
            openTool(*tool_, std::nullopt);
            return;
        }
        // Emptied before the files are added, so a further attach does not add them a second time.
        c->notifier(convertPendingProvider).set({});
        spawn("adding handed-over files", [this, pending, alive = alive_]() -> QCoro::Task<void> {
            if (*alive) co_await addFiles(pending);
        });
    }, Qt::QueuedConnection);
}

void ConvertScreenModel::toast(const QString& text, const QString& action, std::function<void()> run) {
    // The signal goes out even without a view; only the popup needs one.
    emit toastShown(text);
    if (!view_) return;
    views::Toast t;
    t.message = text;
    t.actionLabel = action;
    t.action = std::move(run);
    views::show_kv_toast(view_, std::move(t));
}

QString ConvertScreenModel::summary() const {
    int64_t total = 0;
    // Each size is capped at a 1024th of the largest value, so even 1024 jobs at the cap add up
    // without overflowing.
    for (const api::ConvertJob& j : state_.jobs) total += static_cast<int64_t>(std::min<uint64_t>(j.source.sizeBytes, INT64_MAX / 1024));
    // The clock shows during a run and stays after it as long as some elapsed time is recorded.
    const bool clock = state_.running || state_.elapsedMs > 0;
    return summary_text(texts(), static_cast<int>(state_.jobs.size()), total, clock, state_.elapsedMs / 1000);
}

QString ConvertScreenModel::allTitle() const { return pick_title(texts(), state_.defaultFor(ConvertCategory::video)); }
QString ConvertScreenModel::toolLabel() const { return tool_ ? choice_label(texts(), *tool_) : QString(); }
QString ConvertScreenModel::toolHelp() const { return tool_ ? choice_help(texts(), *tool_) : QString(); }

// Builds the details of the selected job from the snapshot. The map is empty when nothing is
// selected or the selected job has left the list. Source values that are zero get no row, so an
// audio file without a width shows no picture size.
QVariantMap ConvertScreenModel::makeJobDetails() const {
    if (!state_.selected) return {};
    const api::ConvertJob* j = state_.job(*state_.selected);
    if (!j) return {};
    const l10n::L10n& t = texts();
    const QString first = j->inputs.empty() ? QString() : QString::fromStdString(j->inputs.front());
    const ConvertCategory jobCat = category_of_name(QString::fromStdString(j->category));
    const QString out = out_format(*j);
    const QString target = QString::fromStdString(j->action);
    QVariantMap m;
    m["id"] = QString::fromStdString(j->id);
    m["name"] = QString::fromStdString(j->name);
    m["inputExt"] = extension_of(first);
    m["inputKind"] = static_cast<int>(convert_kind_of(first).value_or(jobCat));
    QVariantList source;
    auto row = [&](std::string_view label, const QString& value) { source << QVariantMap{{"label", text(label)}, {"value", value}}; };
    row(t.cvFormat(), extension_of(first).toUpper());
    if (j->source.width > 0) row(t.cvPicture(), QStringLiteral("%1 × %2").arg(j->source.width).arg(j->source.height));
    if (j->source.kbps > 0) row(t.cvBitrate(), QString::number(j->source.kbps) + QStringLiteral(" kbit/s"));
    if (job_duration(*j) > 0) row(t.cvDuration(), short_duration(job_duration(*j)));
    if (j->source.sizeBytes > 0) row(t.cvSize(), bytes_text(t, static_cast<int64_t>(std::min<uint64_t>(j->source.sizeBytes, INT64_MAX))));
    m["source"] = source;
    auto pick = state_.picks.find(*state_.selected);
    m["hasPick"] = pick != state_.picks.end();
    if (pick != state_.picks.end()) {
        m["pickFormat"] = pick->second.choice.format;
        m["pickKind"] = static_cast<int>(pick->second.choice.category);
        m["pickTitle"] = pick_title(t, pick->second);
        m["pickSub"] = pick_sub(t, pick->second);
    }
    m["editable"] = pick != state_.picks.end() && j->state != "converting" && j->state != "done";
    m["outFormat"] = out.toUpper();
    // Filled only when the action is a tool, recognised by its name differing from the output
    // format.
    m["toolLine"] = target != out ? text(t.cvToolPrefix()) + choice_label(t, {jobCat, target, false}) : QString();
    // A finished job without an output path is not shown as done here, as there would be no result
    // to name.
    const bool done = j->state == "done" && j->output.has_value();
    m["done"] = done;
    m["resultName"] = done ? file_name_of(QString::fromStdString(*j->output)) : QString();
    m["error"] = j->state == "failed" ? QString::fromStdString(j->error.value_or(std::string())) : QString();
    return m;
}

void ConvertScreenModel::pickFiles() {
    state::Container* c = effective();
    if (!c) return;
    const ConvertFilePicker picker = c->read(convertFilePickerProvider);
    const QString label = tool_ ? category_label(texts(), tool_->category) : text(texts().cvConvertGroup());
    const QStringList exts = tool_ ? convert_accepts(tool_->category) : all_accepted_extensions();
    // The label and file types are fixed when the dialog opens and captured by value. After the
    // wait the flag is tested first, since the screen may have closed while the dialog was up; a
    // cancelled dialog gives an empty list and changes nothing.
    spawn("the file dialog", [this, picker, label, exts, alive = alive_]() -> QCoro::Task<void> {
        const QStringList paths = co_await picker(label, exts);
        if (*alive && !paths.isEmpty()) take(paths);
    });
}

void ConvertScreenModel::pickFolder() {
    state::Container* c = effective();
    if (!c) return;
    const ConvertFolderPicker picker = c->read(convertFolderPickerProvider);
    spawn("the folder dialog", [this, picker, alive = alive_]() -> QCoro::Task<void> {
        const std::optional<QString> folder = co_await picker(QString());
        if (!*alive || !folder) co_return;
        const QStringList paths = list_folder_files(*folder, true);
        if (!paths.isEmpty()) take(paths);
    });
}

// Single entry for files from dialogs and drops: without a tool they join the queue directly, with
// one they go to the options dialog, which is opened if need be.
void ConvertScreenModel::take(const QStringList& paths) {
    if (tool_) {
        // An open dialog keeps its choices and gathers the dropped files too.
        if (options_) {
            options_->takeFiles(paths);
            return;
        }
        openTool(*tool_, paths);
        return;
    }
    spawn("adding files", [this, paths, alive = alive_]() -> QCoro::Task<void> {
        if (*alive) co_await addFiles(paths);
    });
}

QCoro::Task<void> ConvertScreenModel::addFiles(QStringList paths) {
    ConvertController* ctl = controller();
    if (!ctl) co_return;
    // A local copy is needed, because alive_ is a member and could not be read after the wait if
    // the screen were gone.
    const auto alive = alive_;
    int skipped = 0;
    try {
        skipped = co_await ctl->addFiles(paths);
    } catch (...) {
        // A group over 200 files, a missing tool: the files are not lost silently.
        if (*alive) toast(text(texts().cvCouldNotAdd()) + failure_of(std::current_exception()));
        co_return;
    }
    if (*alive && skipped > 0) toast(text(texts().cvSkipped()).replace(QStringLiteral("{count}"), QString::number(skipped)));
}

// Opens the options dialog for a tool. Given files replace the pending list, reduced to the types
// the tool accepts; without files the list already pending is used.
void ConvertScreenModel::openTool(const ConvertChoice& tool, std::optional<QStringList> files) {
    state::Container* c = effective();
    if (!c) return;
    if (files) {
        QStringList kept;
        for (const QString& p : *files)
            if (accepts_path(tool.category, p)) kept << p;
        c->notifier(convertPendingProvider).set(kept);
    }
    options_ = std::make_unique<ConvertOptionsModel>(tool, this);
    // Queued, because done is emitted from inside the dialog model's own coroutine, which should
    // get to its end before the dialog is closed.
    connect(options_.get(), &ConvertOptionsModel::done, this, &ConvertScreenModel::closeOptions, Qt::QueuedConnection);
    // The dialog takes the pending files at its start and empties the list after its first frame.
    options_->takeFiles(c->read(convertPendingProvider));
    // Remembered now, so the queued step writes to the provider only if there was something to
    // clear.
    const bool hadPending = !c->read(convertPendingProvider).isEmpty();
    emit optionsChanged();
    QPointer<state::Container> container(c);
    QMetaObject::invokeMethod(this, [container, hadPending] {
        if (container && hadPending) container->notifier(convertPendingProvider).set({});
    }, Qt::QueuedConnection);
}

void ConvertScreenModel::closeOptions() {
    if (!options_) return;
    // Releasing first makes options_ null before views are told, while the object itself lives on
    // until the event loop deletes it. Deleting it at once could pull it from under bindings or
    // code still using it.
    options_.release()->deleteLater();
    emit optionsChanged();
}

void ConvertScreenModel::select(const QString& id) {
    // An empty id clears the selection.
    if (ConvertController* ctl = controller()) ctl->select(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

// Only removing a job that is being converted needs a question first.
bool ConvertScreenModel::removeNeedsConfirm() const {
    if (!now().selected) return false;
    const api::ConvertJob* j = now().job(*now().selected);
    return j && j->state == "converting";
}

QString ConvertScreenModel::removeQuestion() const {
    const api::ConvertJob* j = state_.selected ? state_.job(*state_.selected) : nullptr;
    return text(texts().cvRemoveConverting()).replace(QStringLiteral("{name}"), j ? QString::fromStdString(j->name) : QString());
}

void ConvertScreenModel::removeSelected() {
    ConvertController* ctl = controller();
    if (!ctl || !now().selected) return;
    // Copied, so the task removes the job that was selected at the click even if the selection
    // changes meanwhile.
    const QString id = *now().selected;
    spawn("removing a job", [ctl, id]() -> QCoro::Task<void> { co_await ctl->remove(id); });
}

void ConvertScreenModel::clear() {
    if (ConvertController* ctl = controller()) spawn("clearing", [ctl]() -> QCoro::Task<void> { co_await ctl->clear(); });
}

void ConvertScreenModel::start() {
    if (ConvertController* ctl = controller()) spawn("starting", [ctl]() -> QCoro::Task<void> { co_await ctl->start(); });
}

void ConvertScreenModel::stop() {
    if (ConvertController* ctl = controller()) spawn("stopping", [ctl]() -> QCoro::Task<void> { co_await ctl->stop(); });
}

void ConvertScreenModel::setMulti(bool on) {
    if (ConvertController* ctl = controller()) ctl->setMulti(on);
}
void ConvertScreenModel::setShutdown(bool on) {
    if (ConvertController* ctl = controller()) ctl->setShutdown(on);
}
void ConvertScreenModel::setNotify(bool on) {
    if (ConvertController* ctl = controller()) ctl->setNotify(on);
}

void ConvertScreenModel::toggleOption(const QString& value) {
    if (value == QLatin1String("multi")) setMulti(!now().multi);
    else if (value == QLatin1String("shutdown")) setShutdown(!now().shutdown);
    else setNotify(!now().notify);
}

void ConvertScreenModel::changeDir() {
    state::Container* c = effective();
    ConvertController* ctl = controller();
    if (!c || !ctl) return;
    const ConvertFolderPicker picker = c->read(convertFolderPickerProvider);
    const QString start = now().outDir;
    spawn("choosing the output folder", [ctl, picker, start, alive = alive_]() -> QCoro::Task<void> {
        const std::optional<QString> folder = co_await picker(start);
        // The folder is null when the dialog is cancelled, and then the output folder stays as it
        // was.
        if (*alive && folder) co_await ctl->setOutDir(*folder);
    });
}

void ConvertScreenModel::setToolCategory(int category) {
    state::Container* c = effective();
    if (!c || !tool_) return;
    // Keeps the tool's format and changes only the category, so "join" can switch between video
    // and audio. The clamp keeps the cast within the three categories.
    c->notifier(convertToolProvider).set(ConvertChoice{static_cast<ConvertCategory>(std::clamp(category, 0, 2)), tool_->format, true});
}

void ConvertScreenModel::reveal(const QString& path, bool select) {
    state::Container* c = effective();
    if (!c) return;
    QPointer<state::Container> container(c);
    // Both objects may vanish while the file manager is being called, so neither is held by a
    // plain pointer. The notice is dropped if the screen is gone.
    QPointer<ConvertScreenModel> self(this);
    spawn("showing in the file manager", [container, self, path, select]() -> QCoro::Task<void> {
        if (!container) co_return;
        // Named first: a temporary in a co_await expression is destroyed twice by this compiler.
        std::function<void(const QString&)> say = [self](const QString& notice) {
            if (self) self->toast(notice);
        };
        co_await downloads::revealOrSay(*container, path, select, std::move(say));
    });
}

void ConvertScreenModel::revealOutput() {
    state::Container* c = effective();
    const api::ConvertJob* j = now().selected ? now().job(*now().selected) : nullptr;
    if (!c || !j || !j->output) return;
    reveal(QString::fromStdString(*j->output), true);
}

// Opens the picker for one job, or for the default output when jobId is empty. The allowed targets
// follow the type of the job's first input; an unknown type or no job allows all three.
void ConvertScreenModel::chooseOutput(const QString& jobId, const QRectF& anchor, double W, double H) {
    std::optional<ConvertCategory> kind;
    const api::ConvertJob* job = nullptr;
    if (!jobId.isEmpty()) {
        job = now().job(jobId);
        if (!job) return;
        kind = job->inputs.empty() ? std::nullopt : convert_kind_of(QString::fromStdString(job->inputs.front()));
    }
    std::set<ConvertCategory> allowed;
    if (!kind) allowed = {ConvertCategory::video, ConvertCategory::audio, ConvertCategory::image};
    else if (*kind == ConvertCategory::video) allowed = {ConvertCategory::video, ConvertCategory::audio};
    else allowed = {*kind};
    int count = 0;
    std::optional<ConvertPick> current;
    if (job) {
        // Counts the jobs that "for all" would concern: same input type, with a pick, and neither
        // running nor done. Three waiting videos plus one being converted give 3. For the default
        // output the count stays 0, so the picker never reports "for all".
        for (const api::ConvertJob& j : now().jobs) {
            if (!now().picks.count(QString::fromStdString(j.id)) || j.state == "converting" || j.state == "done") continue;
            if (!j.inputs.empty() && convert_kind_of(QString::fromStdString(j.inputs.front())) == kind) ++count;
        }
        auto it = now().picks.find(jobId);
        if (it != now().picks.end()) current = it->second;
    } else {
        current = now().defaultFor(ConvertCategory::video);
    }
    picker_ = std::make_unique<ConvertPicker>(allowed, current, now().recents, count);
    pickerJob_ = jobId;
    pickerAt_ = picker_position(anchor, W, H);
    connect(picker_.get(), &ConvertPicker::chosen, this, [this](const ConvertPick& pick, bool forAll) {
        // The id is copied before closing and captured by value along with the pick, since the
        // task may go on after the picker is gone.
        const QString id = pickerJob_;
        closePicker();
        spawn("changing an output", [this, id, pick, forAll, alive = alive_]() -> QCoro::Task<void> {
            if (*alive) co_await applyPick(id, pick, forAll);
        });
    });
    emit pickerChanged();
}

void ConvertScreenModel::closePicker() {
    if (!picker_) return;
    // The picker is still inside its chosen signal when this is called from the handler, so it
    // must not be deleted on the spot.
    picker_.release()->deleteLater();
    emit pickerChanged();
}

QCoro::Task<void> ConvertScreenModel::applyPick(QString jobId, ConvertPick pick, bool forAll) {
    ConvertController* ctl = controller();
    if (!ctl) co_return;
    if (jobId.isEmpty()) {
        // An audio target also takes every video file (to its sound).
        std::vector<ConvertCategory> categories{pick.choice.category};
        if (pick.choice.category == ConvertCategory::audio) categories.push_back(ConvertCategory::video);
        co_await ctl->applyAll(pick, categories);
        co_return;
    }
    // Looked up again, since the job may have been removed after the picker opened.
    const api::ConvertJob* job = now().job(jobId);
    if (!job) co_return;
    const std::optional<ConvertCategory> kind =
        job->inputs.empty() ? std::nullopt : convert_kind_of(QString::fromStdString(job->inputs.front()));
    if (forAll && kind) {
        // "For all" reaches the files of the same input type, not those of the target's type:
        // turning one video into audio offers the change to the other videos.
        std::vector<ConvertCategory> categories{*kind};
        co_await ctl->applyAll(pick, categories);
    } else {
        co_await ctl->retarget(jobId, pick);
    }
}

// Runs the follow-ups of a run, the notice and the shutdown, and only when it finished; another
// kind of end does neither.
QCoro::Task<void> ConvertScreenModel::onEnd(ConvertEnd end) {
    ConvertController* ctl = controller();
    state::Container* c = effective();
    if (!ctl || !c || end != ConvertEnd::finished) co_return;
    // A copy, so the choices made for this run hold even if the live state changes during the wait
    // below.
    const ConvertState s = now();
    const auto alive = alive_;
    if (s.notify) {
        QPointer<ConvertScreenModel> self(this);
        const QString dir = s.outDir;
        // The toast's button can be pressed long afterwards, so it holds a guarded pointer and its
        // own copy of the folder.
        toast(text(texts().cvFinished()), text(texts().cvOpenFolder()), [self, dir] {
            if (self) self->reveal(dir, false);
        });
    }
    if (s.shutdown) {
        const bool scheduled = co_await ctl->shutdownPc();
        // Checked before the signal or toast, as both need the screen.
        if (!*alive) co_return;
        // logind or polkit may say no: the PC then stays on, and the user is told.
        if (scheduled) emit shutdownScheduled();
        else toast(text(texts().cvShutdownFailed()));
    }
}

void ConvertScreenModel::cancelShutdown() {
    ConvertController* ctl = controller();
    if (!ctl) return;
    spawn("cancelling the shutdown", [ctl]() -> QCoro::Task<void> { co_await ctl->cancelShutdown(); });
    // Turns the option off too; otherwise the next finished run would schedule a shutdown again.
    ctl->setShutdown(false);
}

// ---------------------------------------------------------------------------------------------
// Options dialog

ConvertOptionsModel::ConvertOptionsModel(ConvertChoice tool, ConvertScreenModel* screen)
    : tool_(std::move(tool)), screen_(screen) {
    // Compress starts from a set quality; other tools keep the member's default.
    if (tool_.format == QLatin1String("compress")) quality_ = QStringLiteral("medium");
}

QString ConvertOptionsModel::title() const { return choice_label(texts(), tool_); }
QString ConvertOptionsModel::help() const { return choice_help(texts(), tool_); }

QVariantList ConvertOptionsModel::files() const {
    QVariantList out;
    for (const QString& p : files_) {
        const QFileInfo info(p);
        out << QVariantMap{{"path", p}, {"name", file_name_of(p)},
                           {"size", info.exists() ? bytes_text(texts(), info.size()) : QString()}};
    }
    return out;
}

QString ConvertOptionsModel::addText() const {
    if (files_.isEmpty()) return text(texts().cvAddToList());
    return text(texts().cvAddToListN()).replace(QStringLiteral("{count}"), QString::number(files_.size()));
}

// Names the option rows to show for the tool, in display order. "join" appears twice: the video
// case is caught first, so the later test handles joining in the other categories. Tools not named
// here get width and folder.
QStringList ConvertOptionsModel::rows() const {
    const QString& f = tool_.format;
    if (f == QLatin1String("join") && tool_.category == ConvertCategory::video) return {"quality", "resolution", "folder"};
    if (f == QLatin1String("crop")) return {"quality", "crop", "folder"};
    if (f == QLatin1String("compress")) return {"codec", "goal", "size", "cquality", "resolution", "folder"};
    if (f == QLatin1String("frames")) return {"resolution", "every", "folder"};
    if (f == QLatin1String("cut")) return {"cut", "folder"};
    if (f == QLatin1String("extract") || f == QLatin1String("join")) return {"kbps", "folder"};
    return {"width", "folder"};
}

void ConvertOptionsModel::takeFiles(const QStringList& paths) {
    for (const QString& p : paths)
        if (accepts_path(tool_.category, p) && !files_.contains(p)) files_ << p;
    emit changed();
}

void ConvertOptionsModel::removeFile(int index) {
    if (index < 0 || index >= files_.size()) return;
    files_.removeAt(index);
    emit changed();
}

void ConvertOptionsModel::pickFiles() {
    state::Container* c = screen_ ? screen_->effective() : nullptr;
    if (!c) return;
    const ConvertFilePicker picker = c->read(convertFilePickerProvider);
    // The dialog can be closed while the system's file dialog is open, so the model is reached
    // through a guarded pointer afterwards.
    QPointer<ConvertOptionsModel> self(this);
    const QString label = category_label(texts(), tool_.category);
    const QStringList exts = convert_accepts(tool_.category);
    spawn("the file dialog", [self, picker, label, exts]() -> QCoro::Task<void> {
        const QStringList paths = co_await picker(label, exts);
        if (self) self->takeFiles(paths);
    });
}

void ConvertOptionsModel::pickFolder() {
    state::Container* c = screen_ ? screen_->effective() : nullptr;
    if (!c) return;
    const ConvertFolderPicker picker = c->read(convertFolderPickerProvider);
    QPointer<ConvertOptionsModel> self(this);
    spawn("the folder dialog", [self, picker]() -> QCoro::Task<void> {
        const std::optional<QString> folder = co_await picker(QString());
        if (self && folder) self->takeFiles(list_folder_files(*folder, false));
    });
}

void ConvertOptionsModel::changeDir() {
    if (screen_) screen_->changeDir();
}

// Turns the typed fields into the controller's options. Values that belong to one tool are sent as
// zero or empty for the others, so a leftover crop or width does not leak into another tool's job.
api::ConvertOptions ConvertOptionsModel::request(const ConvertController& c) const {
    CutRange cut;
    if (tool_.format == QLatin1String("cut")) {
        cut.fromMs = parse_cut_time(startText_).value_or(0);
        cut.toMs = endText_.trimmed().isEmpty() ? 0 : parse_cut_time(endText_).value_or(0);
        // toMs is 0 when the end field is blank, cannot be parsed or does not lie after the start.
        // A start of 60000 with an end of 30000 therefore sends 0, not a reversed range.
        if (cut.toMs != 0 && cut.toMs <= cut.fromMs) cut.toMs = 0;
    }
    uint32_t target = 0;
    if (tool_.format == QLatin1String("compress") && bySize_) {
        bool ok = false;
        const qlonglong v = sizeText_.trimmed().toLongLong(&ok);
        // The range is limited before narrowing to 32 bits: "250000" becomes 100000, "-5" becomes
        // 0, and text that is not a whole number gives 0.
        target = ok ? static_cast<uint32_t>(std::clamp<qlonglong>(v, 0, 100000)) : 0;
    }
    return c.optionsFor(static_cast<uint32_t>(kbps_), static_cast<uint32_t>(height_), quality_, codec_,
                        tool_.format == QLatin1String("crop") ? crop_ : QString(),
                        tool_.format == QLatin1String("frames") ? static_cast<uint32_t>(every_) : 0, cut, target,
                        tool_.format == QLatin1String("resize") ? static_cast<uint32_t>(width_) : 0);
}

// Returns true only if the controller accepted the files. An empty list, a call already under way
// or a missing screen ends it quietly, while a join of fewer than two files tells the user why.
QCoro::Task<bool> ConvertOptionsModel::addAsync() {
    if (files_.isEmpty() || busy_ || !screen_) co_return false;
    if (tool_.joins() && files_.size() < 2) {
        screen_->toast(text(texts().cvJoinTwo()));
        co_return false;
    }
    state::Container* c = screen_->effective();
    if (!c) co_return false;
    ConvertController& ctl = c->notifier(convertProvider);
    const api::ConvertOptions options = request(ctl);
    // Set before the wait, so a second click is refused. After success it stays set, which also
    // covers the short time until the queued close of the dialog; only a failure clears it, so the
    // user can try again.
    busy_ = true;
    emit changed();
    // Taken before the wait, because both the dialog and the screen may be closed while the files
    // are being added; each is tested on its own afterwards.
    QPointer<ConvertOptionsModel> self(this);
    QPointer<ConvertScreenModel> screen(screen_);
    try {
        co_await ctl.add(tool_, QStringList(files_), options);
    } catch (...) {
        const QString why = failure_of(std::current_exception());
        if (screen) screen->toast(text(texts().cvCouldNotAdd()) + why);
        if (self) {
            self->busy_ = false;
            emit self->changed();
        }
        co_return false;
    }
    // Leads to closeOptions() on the screen, which drops this model later from the event loop.
    if (self) emit self->done();
    co_return true;
}

void ConvertOptionsModel::add() {
    QPointer<ConvertOptionsModel> self(this);
    spawn("adding for a tool", [self]() -> QCoro::Task<void> {
        // The result is not needed here, as addAsync() reports failures by toast itself.
        if (self) co_await self->addAsync();
    });
}

}  // namespace kestova::convert
