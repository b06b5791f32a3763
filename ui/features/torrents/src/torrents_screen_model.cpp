/*
 * Keeps a QML screen of torrents in step with the core. A timer requests snapshots, and each
 * accepted one becomes a set of cards for a list model that reports what changed. User actions
 * pass through run and runTask, which admit one at a time under busy_ and fetch a new snapshot
 * after a success. A preview of a torrent not yet started is kept beside the snapshot, with the
 * chosen file indexes in selected_. Coroutines can outlive the object, so they hold a copy of the
 * shared alive_ flag and test it after a wait before touching members.
 */
#include "kestova/torrents/torrents_screen_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QStringList>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <initializer_list>

#include "kestova/core_client/client_rules.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/torrents/services.hpp"
#include "kestova/torrents/torrents_data.hpp"

Q_LOGGING_CATEGORY(kvTorrents, "kestova.torrents")

namespace kestova::torrents {

using l10n::Text;

namespace {

constexpr int kPollMs = 1500;

const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
// The length is passed along because a string_view need not end in a zero byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString q(Text t) { return q(texts().text(t)); }

// The text form of a failure, as the error codes are searched in it.
std::string failure_text(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ui::CoreError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

QString tone_name(Tone t) {
    switch (t) {
    case Tone::sharing: return QStringLiteral("sharing");
    case Tone::download: return QStringLiteral("download");
    case Tone::plain: break;
    }
    return QStringLiteral("plain");
}

QString stat_kind(Text label) {
    switch (label) {
    case Text::torrentStatSharing: return QStringLiteral("sharing");
    case Text::torrentStatRatio: return QStringLiteral("ratio");
    case Text::torrentStatPeers: return QStringLiteral("peers");
    case Text::torrentStatDown: return QStringLiteral("down");
    case Text::torrentStatUp: return QStringLiteral("up");
    default: return QStringLiteral("left");
    }
}

QString state_name(CardState s) {
    switch (s) {
    case CardState::checking: return QStringLiteral("checking");
    case CardState::finished: return QStringLiteral("finished");
    case CardState::paused: return QStringLiteral("paused");
    case CardState::error: return QStringLiteral("error");
    case CardState::inactive: return QStringLiteral("inactive");
    case CardState::downloading: break;
    }
    return QStringLiteral("downloading");
}

using Card = TorrentCardsModel::Card;

// Holds only for roles 0 to 31 above Qt::UserRole, since the bits share one 32-bit number. A role
// added beyond that needs a wider type here and in changed_roles.
constexpr uint32_t role_bit(int role) { return 1u << (role - Qt::UserRole); }

// The roles whose values differ between two cards of one torrent, a bit each.
uint32_t changed_roles(const Card& a, const Card& b) {
    using R = TorrentCardsModel;
    uint32_t bits = 0;
    auto mark = [&bits](bool differs, std::initializer_list<int> roles) {
        if (differs)
            for (int r : roles) bits |= role_bit(r);
    };
    // The remove tip is built from the name in data, so both roles change together.
    mark(a.row.name != b.row.name, {R::NameRole, R::RemoveTipRole});
    mark(a.row.folder != b.row.folder, {R::FolderRole});
    const CardView &va = a.view, &vb = b.view;
    mark(va.state != vb.state, {R::StateRole});
    mark(va.status != vb.status, {R::StatusRole});
    mark(va.progress != vb.progress, {R::ProgressRole});
    mark(va.mainLabel != vb.mainLabel, {R::MainLabelRole});
    mark(va.mainAction != vb.mainAction, {R::MainActionRole});
    mark(va.mainEnabled != vb.mainEnabled, {R::MainEnabledRole});
    mark(va.folderEnabled != vb.folderEnabled, {R::FolderEnabledRole});
    mark(va.removeEnabled != vb.removeEnabled, {R::RemoveEnabledRole});
    // With different counts the stats cannot be paired by position, so both stat roles are
    // reported. With equal counts a new figure marks only the values, which spares the views from
    // rebuilding labels and tones.
    if (va.stats.size() != vb.stats.size()) {
        mark(true, {R::StatsRole, R::StatValuesRole});
    } else {
        for (std::size_t i = 0; i < va.stats.size(); ++i) {
            const CardStat &x = va.stats[i], &y = vb.stats[i];
            mark(x.label != y.label || x.tone != y.tone, {R::StatsRole});
            mark(x.value != y.value, {R::StatValuesRole});
        }
    }
    return bits;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cards

int TorrentCardsModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

QVariant TorrentCardsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Card& c = cards_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case HashRole: return q(c.row.hash);
    case NameRole: return q(c.row.name);
    case FolderRole: return q(c.row.folder);
    case StateRole: return state_name(c.view.state);
    case StatusRole: return q(c.view.status);
    case ProgressRole: return c.view.progress;
    case StatsRole: {
        // Made when a delegate in view asks, not for every row of every poll.
        const l10n::L10n& t = texts();
        QVariantList stats;
        for (const CardStat& st : c.view.stats)
            stats.push_back(QVariantMap{{QStringLiteral("label"), q(t.text(st.label))},
                                        {QStringLiteral("tone"), tone_name(st.tone)},
                                        {QStringLiteral("kind"), stat_kind(st.label)}});
        return stats;
    }
    case StatValuesRole: {
        QStringList values;
        values.reserve(static_cast<qsizetype>(c.view.stats.size()));
        for (const CardStat& st : c.view.stats) values.push_back(q(st.value));
        return values;
    }
    case MainLabelRole: return q(c.view.mainLabel);
    case MainActionRole: return q(c.view.mainAction);
    case MainEnabledRole: return c.view.mainEnabled;
    case FolderEnabledRole: return c.view.folderEnabled;
    case RemoveEnabledRole: return c.view.removeEnabled;
    case RemoveTipRole: return q(Text::torrentRemoveTip) + q(c.row.name);
    default: return {};
    }
}

QHash<int, QByteArray> TorrentCardsModel::roleNames() const {
    return {{HashRole, "hash"},           {NameRole, "name"},
            {FolderRole, "folder"},       {StateRole, "state"},
            {StatusRole, "status"},       {ProgressRole, "progress"},
            {StatsRole, "stats"},         {StatValuesRole, "statValues"},
            {MainLabelRole, "mainLabel"},
            {MainActionRole, "mainAction"}, {MainEnabledRole, "mainEnabled"},
            {FolderEnabledRole, "folderEnabled"}, {RemoveEnabledRole, "removeEnabled"},
            {RemoveTipRole, "removeTip"}};
}

// Takes the new cards over in place when the same hashes come in the same order. A torrent added,
// removed or moved causes a full reset instead, after which views rebuild their delegates.
void TorrentCardsModel::update(std::vector<Card> cards, bool retranslated) {
    const bool sameRows = cards.size() == cards_.size() &&
                          std::equal(cards.begin(), cards.end(), cards_.begin(), [](const Card& a, const Card& b) {
                              return a.row.hash == b.row.hash;
                          });
    if (!sameRows) {
        beginResetModel();
        cards_ = std::move(cards);
        endResetModel();
        return;
    }
    // One report over the changed stretch with the roles that changed in it: the views refresh
    // only those, and only in the rows they show (new figures leave names, actions and labels be).
    int first = -1, last = -1;
    uint32_t bits = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // Compared before the move below overwrites the old card. Labels are stored as text keys
        // that stay equal when the language changes, so a retranslation has to count as a change
        // in every role.
        const uint32_t changed = retranslated ? ~0u : changed_roles(cards_[i], cards[i]);
        cards_[i] = std::move(cards[i]);
        if (!changed) continue;
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
        bits |= changed;
    }
    // Nothing changed, so the views are left alone.
    if (first < 0) return;
    QList<int> roles;  // empty: every role
    if (!retranslated)
        for (int r = HashRole; r <= RemoveTipRole; ++r)
            if (bits & role_bit(r)) roles.push_back(r);
    // If rows 1 and 3 of five changed, the report covers rows 1 to 3 with the union of their
    // roles; row 2 is read again needlessly but harmlessly.
    emit dataChanged(index(first), index(last), roles);
}

// ---------------------------------------------------------------------------------------------
// The screen

TorrentsScreenModel::TorrentsScreenModel(QObject* parent) : QObject(parent), cards_(this) {
    poll_.setInterval(kPollMs);
    // A tick that finds the previous one unanswered is skipped, and the timer tries again at the
    // next interval.
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (auto n = requests_.tick()) list(*n);
    });
    // The cards hold finished texts such as the status and the rates in the old language, so they
    // are built again from the kept snapshot without asking the core.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        rebuildCards(true);
        emit snapshotChanged();
        emit previewChanged();
    });
}

TorrentsScreenModel::~TorrentsScreenModel() { *alive_ = false; }

// A container set explicitly wins over the one attached to the QML engine. The result is null when
// there is neither, and callers then do nothing.
state::Container* TorrentsScreenModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// Called once QML has set the initial properties, so a container given there is already in place.
// The direct poll fills the screen at once, as the timer first fires only after a full interval.
void TorrentsScreenModel::componentComplete() {
    complete_ = true;
    poll();
    poll_.start();
}

void TorrentsScreenModel::setContainer(state::Container* c) {
    container_ = c;
    emit containerChanged();
}

void TorrentsScreenModel::setPollInterval(int ms) {
    if (ms == poll_.interval()) return;
    poll_.setInterval(ms);
    emit pollIntervalChanged();
}

void TorrentsScreenModel::poll() {
    if (auto n = requests_.tick()) list(*n);
}

// The returned task is dropped on purpose: a QCoro task starts at once and keeps running without
// its handle. listTask catches the failures of the listing itself, so nobody has to wait for them.
void TorrentsScreenModel::list(uint64_t request) { listTask(request); }

// Fetches one snapshot for a number already issued by requests_, and reports that number back
// whether the listing worked or not.
QCoro::Task<void> TorrentsScreenModel::listTask(uint64_t request) {
    auto alive = alive_;
    state::Container* c = effective();
    if (!c) {
        // Without this answer a tick would stay outstanding and block every later poll, even after
        // a container is set.
        requests_.answered(request, false);
        co_return;
    }
    std::optional<api::TorrentSnapshot> got;
    try {
        // The local shared pointer keeps the implementation alive while list is suspended.
        std::shared_ptr<TorrentsApi> apiOf = c->read(torrentsApiProvider);
        got = co_await apiOf->list();
    } catch (...) {
        if (*alive) qCDebug(kvTorrents).noquote() << "torrents not listed:" << QString::fromStdString(failure_text(std::current_exception()));
    }
    if (!*alive) co_return;
    // A failed or outdated answer leaves the last snapshot on screen. got is read only when
    // answered returns true, which requires that it holds a value.
    if (requests_.answered(request, got.has_value())) applySnapshot(std::move(*got));
}

// Takes a number of its own even while a poll is out, so the listing starts after the action. The
// older poll's answer is refused if it arrives later.
QCoro::Task<void> TorrentsScreenModel::refreshTask() {
    const uint64_t n = requests_.refresh();
    co_await listTask(n);
}

void TorrentsScreenModel::applySnapshot(api::TorrentSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    rebuildCards();
    emit snapshotChanged();
}

// The cards carry enabled flags computed from busy_ and the session, so this has to run after
// either changes, not just after a new snapshot. Before the first snapshot there is nothing to
// build.
void TorrentsScreenModel::rebuildCards(bool retranslated) {
    if (!snapshot_) return;
    const l10n::L10n& t = texts();
    const CardFormat format = card_format();
    std::vector<TorrentCardsModel::Card> cards;
    cards.reserve(snapshot_->torrents.size());
    const bool on = sessionOn();
    for (const api::TorrentRow& row : snapshot_->torrents) {
        cards.push_back({row, card_view(row, busy_, on, t, format)});
    }
    cards_.update(std::move(cards), retranslated);
}

// False until the first snapshot arrives, so the screen starts out as stopped.
bool TorrentsScreenModel::sessionOn() const { return snapshot_ && snapshot_->running; }

bool TorrentsScreenModel::sharing() const {
    return sessionOn() &&
           std::any_of(snapshot_->torrents.begin(), snapshot_->torrents.end(), ui::torrent_sharing_on_screen);
}

int TorrentsScreenModel::torrentCount() const { return snapshot_ ? static_cast<int>(snapshot_->torrents.size()) : 0; }

QString TorrentsScreenModel::statusText() const {
    if (!sessionOn()) return q(Text::torrentsSessionStopped);
    return q(sharing() ? Text::torrentsSessionSharing : Text::torrentsSessionOn);
}

QString TorrentsScreenModel::previewName() const { return preview_ ? q(preview_->name) : QString(); }

QVariantList TorrentsScreenModel::previewFiles() const {
    QVariantList out;
    if (!preview_) return out;
    const CardFormat format = card_format();
    for (const api::TorrentFile& f : preview_->files)
        out.push_back(QVariantMap{{QStringLiteral("index"), static_cast<int>(f.index)},
                                  {QStringLiteral("path"), q(f.path)},
                                  {QStringLiteral("size"), q(format.size(f.sizeBytes))},
                                  {QStringLiteral("selected"), selected_.count(f.index) != 0}});
    return out;
}

void TorrentsScreenModel::setSequential(bool on) {
    if (on == sequential_) return;
    sequential_ = on;
    emit previewChanged();
}

// ---------------------------------------------------------------------------------------------
// The runner and the actions

bool TorrentsScreenModel::run(std::function<QCoro::Task<void>()> action, std::function<void()> succeeded) {
    if (busy_) return false;
    runTask(std::move(action), std::move(succeeded));
    return true;
}

// Runs one action from start to finish: busy on, action, success step, refresh, busy off,
// actionSettled. The action is held in this coroutine's frame throughout, which matters because
// the lambdas passed in are coroutines that read their captures after suspending.
QCoro::Task<void> TorrentsScreenModel::runTask(std::function<QCoro::Task<void>()> action,
                                               std::function<void()> succeeded) {
    auto alive = alive_;
    busy_ = true;
    error_.clear();
    emit busyChanged();
    emit errorChanged();
    emit previewChanged();
    // Rebuilt here so that the card buttons go disabled before the action begins.
    rebuildCards();
    bool ok = false;
    std::string failure;
    try {
        co_await action();
        ok = true;
    } catch (...) {
        failure = failure_text(std::current_exception());
    }
    // The object may have been destroyed during the action; ok and failure are locals, but
    // everything below touches members.
    if (!*alive) co_return;
    if (ok) {
        if (succeeded) succeeded();
        // busy_ stays set until the new snapshot is in, so the buttons come back matching the new
        // state. A listing that fails here is only logged and does not turn the action into a
        // failure.
        co_await refreshTask();
        if (!*alive) co_return;
    } else {
        qCDebug(kvTorrents).noquote() << "torrent action failed:" << QString::fromStdString(failure);
        // The user sees a translated text chosen by the code in the failure; the raw text goes to
        // the log. It stays until the next action clears it.
        error_ = q(torrent_error(failure));
        emit errorChanged();
    }
    busy_ = false;
    emit busyChanged();
    emit previewChanged();
    rebuildCards();
    // Sent last, when busy_ is already off, so a handler can start another action straight away.
    emit actionSettled(ok);
}

// The direction follows the last snapshot, so before the first one this enables. Once the session
// is stopped the preview is dropped; if stopping fails it is kept.
void TorrentsScreenModel::toggleSession() {
    state::Container* c = effective();
    if (!c) return;
    if (sessionOn()) {
        run([]() -> QCoro::Task<void> { co_await ui::CorvaLib::instance().api().torrentsDisable(); },
            [this] {
                preview_.reset();
                selected_.clear();
                emit previewChanged();
            });
    } else {
        std::shared_ptr<TorrentsApi> apiOf = c->read(torrentsApiProvider);
        // The captured pointer shares ownership of the implementation until enable has finished.
        run([apiOf]() -> QCoro::Task<void> { co_await apiOf->enable(); });
    }
}

void TorrentsScreenModel::inspectMagnet(const QString& magnet) {
    // Trimming serves only to detect a blank entry; the text is passed on as it was given.
    if (magnet.trimmed().isEmpty()) return;
    inspect(magnet.toStdString(), std::nullopt);
}

void TorrentsScreenModel::inspectFile(const QString& path) {
    if (path.isEmpty()) return;
    inspect(std::nullopt, path.toStdString());
}

// Callers give either a magnet or a file and leave the other empty. The action and the success
// step are separate functions, so the result travels between them in a shared holder.
void TorrentsScreenModel::inspect(std::optional<std::string> magnet, std::optional<std::string> file) {
    auto got = std::make_shared<std::optional<api::TorrentPreview>>();
    run(
        [magnet, file, got]() -> QCoro::Task<void> {
            *got = co_await ui::CorvaLib::instance().api().torrentsPreview(magnet, file);
        },
        [this, got] {
            // Reached only when the action did not throw, so the holder has a value. A failed
            // inspection therefore leaves the earlier preview and selection untouched.
            preview_ = std::move(*got);
            selected_.clear();
            // Every file starts out selected, and the user takes away what is not wanted.
            for (const api::TorrentFile& f : preview_->files) selected_.insert(f.index);
            emit previewChanged();
        });
}

void TorrentsScreenModel::openFile() {
    state::Container* c = effective();
    // Checked before the picker opens, so that no one chooses a file that run would drop. An
    // action started while the picker is open still makes run refuse the file.
    if (!c || busy_) return;
    TorrentFilePicker pick = c->read(torrentFilePickerProvider);
    [](TorrentsScreenModel* self, std::shared_ptr<bool> alive, TorrentFilePicker pick,
       QString label) -> QCoro::Task<void> {
        std::optional<QString> path;
        try {
            path = co_await pick(label);
        } catch (const std::exception& e) {
            qCDebug(kvTorrents) << "torrent file not picked:" << e.what();
        }
        // A cancelled or failed pick leaves path empty and ends here quietly.
        if (*alive && path) self->inspectFile(*path);
    }(this, alive_, std::move(pick), q(Text::torrentsOpenFile));
}

void TorrentsScreenModel::toggleFile(int index) {
    // A negative index is refused before the cast, which would turn -1 into 4294967295.
    if (!preview_ || index < 0) return;
    const auto i = static_cast<uint32_t>(index);
    // erase returns how many entries it removed: 1 means the file was selected and now is not, 0
    // means it was not and gets added.
    if (!selected_.erase(i)) selected_.insert(i);
    emit previewChanged();
}

void TorrentsScreenModel::startDownload() {
    if (!preview_ || selected_.empty()) return;
    // The choices are copied because files can still be toggled while the request is running, and
    // that must not alter what was asked for.
    const std::string hash = preview_->hash;
    const std::vector<uint32_t> files(selected_.begin(), selected_.end());  // ascending
    const bool inOrder = sequential_;
    run(
        [hash, files, inOrder]() -> QCoro::Task<void> {
            co_await ui::CorvaLib::instance().api().torrentsStart(hash, files, inOrder);
        },
        [this] {
            preview_.reset();
            selected_.clear();
            emit previewChanged();
        });
}

void TorrentsScreenModel::cancelPreview() {
    // Refused during an action, whose success step may itself replace or clear the preview.
    if (busy_ || !preview_) return;
    preview_.reset();
    selected_.clear();
    emit previewChanged();
}

// The action is the word card_view put in mainAction, or another one from the caller, and goes to
// the core unchanged. The hash names the torrent, so the card's row may move meanwhile.
void TorrentsScreenModel::cardAction(const QString& hash, const QString& action) {
    const std::string h = hash.toStdString(), a = action.toStdString();
    run([h, a]() -> QCoro::Task<void> { co_await ui::CorvaLib::instance().api().torrentsAction(h, a); });
}

void TorrentsScreenModel::openFolder(const QString& folder) {
    state::Container* c = effective();
    // Does not go through run, so busy_ stays off while the folder opens and a failure is logged
    // rather than shown.
    if (busy_ || !c) return;
    open_folder(*c, folder);
}

QVariantMap TorrentsScreenModel::limitTexts() const {
    // Before the first snapshot the fields show the values of a default one, and the commit
    // methods compare against the same default.
    const api::TorrentSnapshot s = snapshot_.value_or(api::TorrentSnapshot{});
    return {{QStringLiteral("down"), QString::number(ui::bytes_to_kib_per_sec(s.downloadLimit))},
            {QStringLiteral("up"), QString::number(ui::bytes_to_kib_per_sec(s.uploadLimit))},
            {QStringLiteral("ratio"), q(sharing_ratio_text(s.ratio))},
            {QStringLiteral("hours"), QString::number(s.hours)}};
}

void TorrentsScreenModel::commitLimits(const QString& down, const QString& up) {
    state::Container* c = effective();
    if (!c) return;
    const api::TorrentSnapshot current = snapshot_.value_or(api::TorrentSnapshot{});
    const auto send = limits_to_send(down.toStdString(), up.toStdString(), current);
    // Unchanged fields end here, with no request and no limitsApplied signal.
    if (!send) return;
    std::shared_ptr<TorrentsApi> apiOf = c->read(torrentsApiProvider);
    // The interface takes signed numbers, so a limit too large for them is capped instead of
    // turning negative.
    const auto d = ui::saturate_i64(send->first), u = ui::saturate_i64(send->second);
    // limitsApplied is sent once the core has accepted the limits and before the refresh begins;
    // actionSettled follows after the refresh.
    run([apiOf, d, u]() -> QCoro::Task<void> { co_await apiOf->limits(d, u); }, [this] { emit limitsApplied(); });
}

// Works like commitLimits but needs no container, because it calls the core directly. Both values
// go out together even if just one was edited.
void TorrentsScreenModel::commitSharing(const QString& ratio, const QString& hours) {
    const api::TorrentSnapshot current = snapshot_.value_or(api::TorrentSnapshot{});
    const auto send = sharing_to_send(ratio.toStdString(), hours.toStdString(), current);
    if (!send) return;
    const double r = send->first;
    const uint32_t h = send->second;
    run([r, h]() -> QCoro::Task<void> { co_await ui::CorvaLib::instance().api().torrentsSharing(r, h); },
        [this] { emit limitsApplied(); });
}

}  // namespace kestova::torrents
