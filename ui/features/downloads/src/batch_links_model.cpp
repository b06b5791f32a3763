/*
 * Turns pasted or typed text into a checked list of links and starts a download for each usable
 * one. Edits restart a debounce timer, whose timeout runs a parse that asks the API about each
 * piece and then replaces the list in one step. A run then takes the ready and failed links, and
 * two coroutine workers analyze and start them one by one in a single format chosen for the whole
 * batch. While busy_ is set the list is not replaced and neither kind nor format can change.
 * Coroutines hold a copy of alive_ and look at it after a wait before they touch members.
 */
#include "kestova/downloads/batch_links_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <exception>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/analysis_rules.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvGetBatch, "kestova.downloads.batch")

namespace kestova::downloads {

using library::qtext;

namespace {

const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

QString errorText(const std::exception& e) {
    if (const auto* core = dynamic_cast<const ui::CoreError*>(&e)) return QString::fromStdString(core->message());
    return QString::fromUtf8(e.what());
}

QString stateName(LinkState s) {
    switch (s) {
    case LinkState::invalid: return QStringLiteral("invalid");
    case LinkState::ready: return QStringLiteral("ready");
    case LinkState::analyzing: return QStringLiteral("analyzing");
    case LinkState::added: return QStringLiteral("added");
    case LinkState::failed: return QStringLiteral("failed");
    }
    return {};
}

// A run takes failed links again along with ready ones. Links already added are left out, so a
// second run does not start them twice.
bool todo(const BatchLink& l) { return l.state == LinkState::ready || l.state == LinkState::failed; }

}  // namespace

// One run: the links it takes, the index the two workers share, the workers still going.
struct BatchRun {
    std::vector<int64_t> ids;
    std::size_t next = 0;
    // Counted down as workers finish. It starts at the full number because the first worker can
    // finish before the second is even called; counting up on entry could then end the run twice.
    int workers = 2;
    BatchFormat format;
};

GetBatchModel::GetBatchModel(QObject* parent) : QObject(parent) {
    // Single shot, so each edit restarts the wait: edits at 0, 100 and 200 ms give one parse at
    // about 450 ms with the interval of 250.
    debounce_.setSingleShot(true);
    debounce_.setInterval(250);
    connect(&debounce_, &QTimer::timeout, this, &GetBatchModel::parseNow);
}

// The flag is shared with coroutines that are still suspended. It outlives the model, so they can
// read it on waking and leave without using this.
GetBatchModel::~GetBatchModel() { *alive_ = false; }

// A container set on the model wins over the one attached to the QML engine. An object without an
// engine has neither, so callers must handle null.
state::Container* GetBatchModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// A failed provider read is logged and becomes null, the same answer as having no container, so
// callers have one case to handle.
std::shared_ptr<GetApi> GetBatchModel::api() const {
    state::Container* c = effective();
    if (!c) return nullptr;
    try {
        return c->read(getApiProvider);
    } catch (const std::exception& e) {
        qCWarning(kvGetBatch).noquote() << "batch links: " + errorText(e);
        return nullptr;
    }
}

void GetBatchModel::setHost(QQuickItem* host) {
    if (host == host_) return;
    host_ = host;
    emit changed();
}

void GetBatchModel::setDebounceMs(int ms) {
    if (ms == debounce_.interval()) return;
    debounce_.setInterval(ms);
    emit changed();
}

BatchLink* GetBatchModel::find(int64_t id) {
    auto it = std::find_if(links_.begin(), links_.end(), [&](const BatchLink& l) { return l.id == id; });
    return it == links_.end() ? nullptr : &*it;
}

QVariantList GetBatchModel::links() const {
    QVariantList out;
    const auto& t = texts();
    int number = 0;
    for (const BatchLink& l : links_) {
        // The id travels as a double because QML numbers are doubles; ids count up one at a time,
        // so they stay exact up to 2^53. The number shown is the position in the list, counted
        // from 1 with invalid links included.
        out.push_back(QVariantMap{
            {QStringLiteral("id"), static_cast<double>(l.id)},
            {QStringLiteral("number"), ++number},
            {QStringLiteral("url"), l.url},
            {QStringLiteral("title"), l.title.value_or(QString())},
            {QStringLiteral("state"), stateName(l.state)},
            {QStringLiteral("message"), linkMessage(t, l)},
            {QStringLiteral("detail"), l.detail.value_or(QString())},
            {QStringLiteral("retry"), l.state == LinkState::failed && !busy_},
        });
    }
    return out;
}

int64_t GetBatchModel::todoCount() const { return std::count_if(links_.begin(), links_.end(), todo); }

QString GetBatchModel::linksHeader() const {
    // With five pieces of which one is invalid, the header text gets 4 and 5.
    const auto valid = std::count_if(links_.begin(), links_.end(), [](const BatchLink& l) { return l.state != LinkState::invalid; });
    return downloads::linksHeader(texts(), valid, static_cast<int64_t>(links_.size()));
}

QString GetBatchModel::startLabel() const { return downloads::startLabel(texts(), busy_, todoCount()); }

// A format is needed as well as a link: with no offers read yet there is nothing to start with,
// even when links are ready.
bool GetBatchModel::canStart() const { return !busy_ && todoCount() > 0 && commonFormat().has_value(); }

const std::vector<api::FormatOffer>& GetBatchModel::kindOffers() const {
    // Static because the method returns a reference, which must stay valid after the call when
    // there are no presets.
    static const std::vector<api::FormatOffer> none;
    if (!presets_) return none;
    return audio_ ? presets_->audio : presets_->video;
}

std::optional<api::FormatOffer> GetBatchModel::commonFormat() const {
    if (!presets_) return std::nullopt;
    const auto& offers = kindOffers();
    // The pick is kept per kind, so going from video to audio and back finds the earlier video
    // pick again. When the picked id is no longer among the offers, the format preferred by the
    // settings is used, and the pick stays stored in case the offer returns.
    if (auto p = picked_.find(audio_); p != picked_.end()) {
        auto it = std::find_if(offers.begin(), offers.end(), [&](const api::FormatOffer& o) { return o.id == p->second; });
        if (it != offers.end()) return *it;
    }
    return preferredFormat(offers, settings_, audio_);
}

QVariantList GetBatchModel::chips() const {
    QVariantList out;
    const auto common = commonFormat();
    for (const api::FormatOffer& o : kindOffers()) {
        // The badge from the core is compared as fixed English text and shown in the current
        // language. An offer with another badge shows none.
        const bool recommended = o.badge && *o.badge == "Recommended";
        out.push_back(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(o.id)},
            {QStringLiteral("label"), shown_offer_text(texts(), QString::fromStdString(o.label))},
            {QStringLiteral("badge"), recommended ? qtext(texts().batchRecommended()) : QString()},
            {QStringLiteral("selected"), common && common->id == o.id},
        });
    }
    return out;
}

void GetBatchModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    refreshPresets();
    try {
        subscriptions_.push_back(c->watch(
            getSettingsProvider,
            [this](const state::AsyncValue<std::optional<api::GetSettings>>& v) {
                // While reloading the previous answer stays; a failed read shows nothing.
                const auto* s = v.value();
                settings_ = s && !v.hasError() ? *s : std::nullopt;
                downloadDir_ = settings_ ? QString::fromStdString(settings_->downloadDir) : QString();
                emit changed();
            },
            true));
        // The core answers the offers once its downloads service runs, and they change when a
        // media tool arrives: read them again when the service is ready and when a tool's
        // download ends.
        subscriptions_.push_back(c->watch(
            downloadsReadyProvider, [this](bool ready) { if (ready) refreshPresets(); }, false));
        subscriptions_.push_back(c->watch(
            downloadsProvider,
            [this](const DownloadsState& s) {
                // The comparison needs the previous progress, so tools_ is replaced only after it.
                const bool arrived = toolArrived(tools_, s.toolProgress());
                tools_ = s.toolProgress();
                if (arrived) refreshPresets();
            },
            true));
    } catch (const std::exception& e) {
        qCWarning(kvGetBatch).noquote() << "batch links: " + errorText(e);
    }
}

void GetBatchModel::refreshPresets() {
    std::optional<api::PresetOffers> presets;
    if (auto a = api()) {
        try {
            presets = a->presetOffers();
        } catch (const std::exception& e) {
            qCDebug(kvGetBatch).noquote() << "preset offers: " + errorText(e);
        }
    }
    // A failed read also replaces the old offers with nothing. commonFormat is then empty and
    // canStart false until a later refresh succeeds.
    presets_ = std::move(presets);
    emit changed();
}

void GetBatchModel::setKind(const QString& kind) {
    const bool audio = kind == QLatin1String("audio");
    if (busy_ || audio == audio_) return;
    audio_ = audio;
    emit changed();
}

void GetBatchModel::pick(const QString& offerId) {
    if (busy_) return;
    picked_[audio_] = offerId.toStdString();
    emit changed();
}

void GetBatchModel::edited(const QString& text) {
    // The text is stored even during a run, since the parse that may follow the run reads text_
    // and not an earlier copy.
    text_ = text;
    if (busy_) return;
    debounce_.start();
    emit changed();
}

QString GetBatchModel::paste(const QString& field) const {
    const QClipboard* clip = QGuiApplication::clipboard();
    if (!clip || busy_) return field;
    return pastedText(field, clip->text()).value_or(field);
}

void GetBatchModel::parseNow() {
    debounce_.stop();
    // Raising the generation makes a parse still waiting on the API out of date. If parse 3 is
    // waiting when parse 4 starts, 3 stops at its next wake-up and its links are dropped.
    parse(++generation_, text_);
}

// The text is taken by value because the coroutine goes on using it after the caller has returned.
QCoro::Task<void> GetBatchModel::parse(int64_t generation, QString text) {
    auto alive = alive_;
    parsing_ = true;
    emit changed();
    std::vector<BatchLink> links;
    const auto a = api();
    for (const QString& piece : splitLinks(text)) {
        // Stays at its default when there is no API or the check throws, so one failing check
        // neither stops the parse nor removes the link from the list.
        api::LinkCheck check;
        if (a) {
            try {
                check = co_await a->checkLink(piece.toStdString());
            } catch (const std::exception& e) {
                qCDebug(kvGetBatch).noquote() << "link check: " + errorText(e);
            }
            // alive must be tested before generation_, which is a member and gone once the model
            // is destroyed. An outdated parse leaves parsing_ set, as the newer one clears it.
            if (!*alive) co_return;
            if (generation != generation_) co_return;  // a newer parse took over
        }
        links.push_back(checkedLink(nextId_++, piece, check));
    }
    if (!*alive || generation != generation_) co_return;
    parsing_ = false;
    // A run finds its links by id in links_, so the list must not change under it. This result is
    // dropped and endRun parses the latest text afresh.
    if (busy_) {
        parseAfterRun_ = true;
        emit changed();
        co_return;
    }
    links_ = std::move(links);
    tooMany_ = tooManyLinks(text);
    emit changed();
}

void GetBatchModel::start() { run(); }

void GetBatchModel::retry(double id) {
    if (busy_) return;
    if (BatchLink* link = find(static_cast<int64_t>(id))) {
        link->state = LinkState::ready;
        run();
    }
}

QCoro::Task<void> GetBatchModel::run() {
    const auto format = commonFormat();
    // Also the guard for start and retry, which call this without checking the format themselves.
    if (busy_ || !format) co_return;
    auto batch = std::make_shared<BatchRun>();
    batch->format = BatchFormat{audio_, format};
    for (BatchLink& l : links_) {
        if (!todo(l)) continue;
        batch->ids.push_back(l.id);
        // Failed links go back to ready and lose their old message and detail, so the list shows
        // no stale error while they wait for a worker.
        l.state = LinkState::ready;
        l.message.reset();
        l.detail.reset();
    }
    if (batch->ids.empty()) co_return;
    // Must be set before the workers start. Each runs at once up to its first real wait, and if
    // both finish without waiting, endRun has already cleared the flag when these calls return.
    busy_ = true;
    emit changed();
    worker(batch);
    worker(batch);
}

QCoro::Task<void> GetBatchModel::worker(std::shared_ptr<BatchRun> batch) {
    auto alive = alive_;
    while (*alive && batch->next < batch->ids.size()) {
        // The index moves on before the wait, so the other worker cannot take the same link. With
        // three links, the workers take the first and second, and whichever is done sooner takes
        // the third.
        const int64_t id = batch->ids[batch->next++];
        co_await one(id, batch->format);
    }
    // Only the last worker to leave ends the run; the other may still be waiting on its link.
    if (*alive && --batch->workers == 0) endRun(batch);
}

QCoro::Task<void> GetBatchModel::one(int64_t id, BatchFormat format) {
    auto alive = alive_;
    BatchLink* link = find(id);
    const auto a = api();
    QPointer<state::Container> c = effective();
    if (!link || !a || !c) co_return;
    link->state = LinkState::analyzing;
    // Copied before the wait, so nothing after it depends on the link pointer. Later steps look
    // the link up again by id.
    const QString url = link->url;
    emit changed();
    try {
        const api::Analysis analysis = co_await a->analyze(url.toStdString());
        if (!*alive) co_return;
        // Either a ready request or the reason why this link cannot start in the batch format. A
        // refusal marks only this link, and the worker goes on with the next one.
        auto plan = planStart(texts(), analysis, format);
        if (auto* failure = std::get_if<LinkFailure>(&plan)) {
            fail(id, *failure);
            co_return;
        }
        const api::StartRequest request = std::get<api::StartRequest>(std::move(plan));
        if (!c) co_return;
        co_await c->notifier(downloadsProvider).start(request);
        if (!*alive) co_return;
        if (BatchLink* done = find(id)) {
            done->state = LinkState::added;
            done->title = QString::fromStdString(analysis.media->title);
        }
        emit changed();
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        qCDebug(kvGetBatch).noquote() << "batch link refused: " + error;
        if (*alive) fail(id, LinkFailure{startErrorText(texts(), error), std::nullopt});
    }
}

void GetBatchModel::fail(int64_t id, const LinkFailure& failure) {
    BatchLink* link = find(id);
    if (!link) return;
    link->state = LinkState::failed;
    link->message = failure.message;
    link->detail = failure.detail;
    emit changed();
}

void GetBatchModel::endRun(const std::shared_ptr<BatchRun>&) {
    // Cleared first, so listeners of changed and runEnded see an idle model and may start a new
    // run.
    busy_ = false;
    const auto added = std::count_if(links_.begin(), links_.end(), [](const BatchLink& l) { return l.state == LinkState::added; });
    const auto failed = std::count_if(links_.begin(), links_.end(), [](const BatchLink& l) { return l.state == LinkState::failed; });
    const QString toast = runToast(texts(), added, failed);
    views::Toast shown{toast};
    shown.icon = 0xE20A;  // download
    shown.lift = 80;
    if (added > 0) {
        QPointer<state::Container> c = effective();
        shown.actionLabel = qtext(texts().batchView());
        // The toast can outlive the container, so the action holds a guarded pointer and does
        // nothing once it is null.
        shown.action = [c] {
            if (c) c->read(router::routerProvider)->go(QStringLiteral("/get/downloads"));
        };
    }
    if (host_) views::show_kv_toast(host_, std::move(shown));
    emit changed();
    emit runEnded(toast, added > 0);
    if (parseAfterRun_) {
        parseAfterRun_ = false;
        parseNow();
    }
}

void GetBatchModel::changeFolder() {
    // The settings' next answer shows the new folder.
    if (state::Container* c = effective()) run_logged(pickDownloadDir(*c, host_), "download folder");
}

}  // namespace kestova::downloads
