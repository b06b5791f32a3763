/*
 * Runs the analysis of a link and feeds the views that show its outcome. GetAnalysisModel holds
 * the link, the current view and the answer; the models built on AnalysisPart point to it and read
 * that answer to offer the formats of one medium, the entries of a playlist or the tools to
 * install. Their follow() has to run after the analysis is set, because it takes over what they
 * need and starts their watches. Slow work runs in coroutines that can outlive the model that
 * began them, so they check the shared alive_ flag before touching it again.
 */
#include "kestova/downloads/get_analysis_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include <cmath>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/get_actions.hpp"
#include "kestova/views/toasts.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvAnalysis, "kestova.downloads.analysis")

namespace kestova::downloads {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString q(const std::string& s) { return QString::fromStdString(s); }
// The size is passed along because a string_view need not end in a zero byte.
QString t(Text key) {
    const std::string_view s = texts().text(key);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString filled(Text key, std::initializer_list<l10n::TextValue> values) {
    return QString::fromStdString(l10n::fill(texts().text(key), values));
}
// Rounds to whole seconds before labelling, so 89.6 is labelled as 90. An unknown duration gives
// an empty string rather than a label for zero.
QString duration_text(const std::optional<double>& seconds) {
    if (!seconds) return {};
    return etaLabel(static_cast<int64_t>(std::llround(*seconds)));
}
// The download glyph of the toasts.
constexpr int kDownloadGlyph = 0xE20C;
// The error text of a failed core call as the core client reports it.
std::string error_text(const std::exception& e) {
    // A CoreError has its own message, which is preferred here; other exceptions offer just
    // what().
    if (const auto* core = dynamic_cast<const ui::CoreError*>(&e)) return core->message();
    return e.what();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The analysis

GetAnalysisModel::GetAnalysisModel(QObject* parent) : QObject(parent) {
    // The translated texts are built whenever they are read, so a new language needs no stored
    // state to change, just the signals that make bindings read again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &GetAnalysisModel::changed);
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &GetAnalysisModel::viewChanged);
}

// Running coroutines hold their own copy of this shared pointer, so they can still read the flag
// after the object itself is gone.
GetAnalysisModel::~GetAnalysisModel() { *alive_ = false; }

void GetAnalysisModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}
void GetAnalysisModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}
// Storing a new link does not start an analysis. run() copies the link and the tab when it begins,
// so an attempt already under way keeps the old values.
void GetAnalysisModel::setUrl(const QString& u) {
    if (u == url_) return;
    url_ = u;
    emit changed();
}
void GetAnalysisModel::setTab(const QString& tab) {
    if (tab == tab_) return;
    tab_ = tab;
    emit changed();
}
void GetAnalysisModel::setEmbedded(bool e) {
    if (e == embedded_) return;
    embedded_ = e;
    emit changed();
}

state::Container* GetAnalysisModel::effective() const { return container_for(this, container_); }
bool GetAnalysisModel::shown() const { return *alive_; }

// The first attempt starts on the next turn of the event loop, once the view's bindings (the
// route's url and tab) have settled.
void GetAnalysisModel::componentComplete() {
    complete_ = true;
    QTimer::singleShot(0, this, [this] {
        // A count of zero means that no attempt has begun. If retry() was called before this turn
        // of the event loop, its attempt stands and no second one is started.
        if (attempts_.current() == 0) run();
    });
}

// Has a text only in the noMedia view. While waiting, or with a usable answer, it is empty, as is
// explanation().
QString GetAnalysisModel::reason() const {
    if (view_ != AnalysisView::noMedia || !analysis_) return {};
    return no_media_texts(texts(), analysis_->reason, analysis_->detail).reasonLine;
}

QString GetAnalysisModel::explanation() const {
    if (view_ != AnalysisView::noMedia || !analysis_) return {};
    return no_media_texts(texts(), analysis_->reason, analysis_->detail).explanation;
}

// The elapsed seconds come from the caller; the model keeps no clock of its own for the waiting
// texts.
QString GetAnalysisModel::waitingMessage(int seconds) const { return waiting_message(texts(), waiting_host(url_), seconds); }
QString GetAnalysisModel::waitingTip(int seconds) const { return waiting_tip(texts(), seconds); }
QString GetAnalysisModel::waitingMeta(int seconds) const { return waiting_meta(waiting_host(url_), seconds); }

void GetAnalysisModel::retry() { run(); }

// Begins a new attempt and drops the old answer at once, so that no offers of an earlier link
// remain while waiting. Before componentComplete(), or without a container, it returns and leaves
// the view as it was. An older request is not cancelled; its attempt number makes its late answer
// count for nothing.
void GetAnalysisModel::run() {
    state::Container* c = effective();
    if (!complete_ || !c) return;
    const int attempt = attempts_.begin();
    view_ = AnalysisView::waiting;
    analysis_.reset();
    emit viewChanged();
    QPointer<GetAnalysisModel> self(this);
    // The lambda captures nothing and takes everything as parameters by value. Parameters are
    // copied into the coroutine's frame, whereas captures would live in the lambda object, which
    // is destroyed at the end of this statement while the coroutine is still waiting.
    [](QPointer<GetAnalysisModel> self, std::shared_ptr<bool> alive, QPointer<state::Container> c, int attempt,
       std::string link, bool playlist) -> QCoro::Task<void> {
        std::optional<api::Analysis> answer;
        try {
            co_await c->notifier(downloadsProvider).started();
            // The container can be destroyed during the wait above; the QPointer then reads null,
            // and reading a provider through it would crash.
            if (!c) co_return;
            // The local shared pointer keeps the API object alive until the request has returned,
            // even if the provider lets go of it meanwhile.
            std::shared_ptr<GetApi> api = c->read(getApiProvider);
            if (playlist)
                answer = co_await api->analyzePlaylist(link);
            else
                answer = co_await api->analyze(link);
        } catch (const std::exception& e) {
            // The error text goes to the log only, passed through log_safe first. Leaving answer
            // empty is what leads to the failure branch below.
            qCWarning(kvAnalysis).noquote() << "analysis failed:" << log_safe(QString::fromStdString(error_text(e)));
        }
        // The model may be gone, or a newer attempt may have begun, by the time the answer
        // arrives. If retry() starts attempt 2 while attempt 1 still waits, the answer to 1 is
        // dropped here and cannot overwrite the result of 2.
        if (!*alive || !self || !self->attempts_.isCurrent(attempt)) co_return;
        if (answer) {
            // The view is worked out before the answer is moved into the model; the other way
            // round, view_of() would read a moved-from value.
            self->view_ = view_of(*answer);
            self->analysis_ = std::move(answer);
        } else {
            // A failed call is shown as an ordinary answer without media and with the reason
            // "other", so the views need no separate error state, and reason() and explanation()
            // find an analysis to read.
            api::Analysis failed;
            failed.status = api::AnalysisStatus::noMedia;
            failed.reason = "other";
            self->view_ = AnalysisView::noMedia;
            self->analysis_ = std::move(failed);
        }
        emit self->viewChanged();
    }(self, alive_, c, attempt, url_.toStdString(), tab_ == QLatin1String("playlist"));
}

void GetAnalysisModel::go(const QString& location) {
    state::Container* c = effective();
    if (!c) return;
    // An exception from the router is logged here so that it does not travel on into the QML
    // caller.
    try {
        c->read(router::routerProvider)->go(location);
    } catch (const std::exception& e) {
        qCWarning(kvAnalysis) << "navigation failed:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// What the outcome views share

AnalysisPart::AnalysisPart(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &AnalysisPart::changed);
}
AnalysisPart::~AnalysisPart() { *alive_ = false; }

// Stores the pointer and notifies; taking the answer over from it is left to follow().
void AnalysisPart::setAnalysis(GetAnalysisModel* a) {
    if (a == analysis_) return;
    analysis_ = a;
    emit changed();
}

// Empty until the watch in watchSettings() has delivered settings.
QString AnalysisPart::folder() const { return settings_ ? q(settings_->downloadDir) : QString(); }

void AnalysisPart::watchSettings() {
    state::Container* c = analysis_ ? analysis_->effective() : nullptr;
    if (!c) return;
    try {
        // The callback uses a bare this, so the subscription must not outlive the model. Its
        // handle is kept in a member for as long as the model exists.
        watches_.push_back(c->watch(
            getSettingsProvider,
            [this](const state::AsyncValue<std::optional<api::GetSettings>>& v) {
                // When the async value holds nothing, settings_ is cleared instead of keeping the
                // last known ones. folder() is then empty, and the format choices are made without
                // settings.
                const auto* s = v.value();
                settings_ = s ? *s : std::nullopt;
                emit changed();
            },
            true));
    } catch (const std::exception& e) {
        qCWarning(kvAnalysis) << "download settings:" << e.what();
    }
}

// Nothing is stored here once the dialog has finished: folder() changes when the settings watch
// delivers a new value, so the displayed folder follows the settings and not the dialog.
void AnalysisPart::changeFolder() {
    state::Container* c = analysis_ ? analysis_->effective() : nullptr;
    if (!c) return;
    [](QPointer<QQuickItem> host, state::Container* c) -> QCoro::Task<void> {
        try {
            co_await pickDownloadDir(*c, host);
        } catch (const std::exception& e) {
            qCWarning(kvAnalysis) << "choosing the folder failed:" << e.what();
        }
    }(analysis_->host(), c);
}

// ---------------------------------------------------------------------------------------------
// The offers of one medium

AnalysisResultModel::AnalysisResultModel(QObject* parent) : AnalysisPart(parent) {}

// Picks the opening tab once, when a medium is first present. tabSet_ keeps a later call from
// replacing a tab that was already settled, be it by this method or by setTab().
void AnalysisResultModel::follow() {
    if (!analysis_) return;
    const api::MediaInfo* m = media();
    if (m && !tabSet_) {
        // The analysis can be opened with the tab "playlist", which makes no sense for a single
        // medium. It is replaced by "video" before first_tab() looks for a tab to open; other
        // values are passed on as given.
        const QString given = analysis_->tab() == QLatin1String("playlist") ? QStringLiteral("video") : analysis_->tab();
        tab_ = first_tab(*m, given);
        tabSet_ = true;
    }
    watchSettings();
    emit changed();
}

// The pointer leads into the answer held by GetAnalysisModel. It is valid only until run() drops
// or replaces that answer, so it must not be kept across a wait; null means that there is no
// single medium to show.
const api::MediaInfo* AnalysisResultModel::media() const {
    if (!analysis_ || !analysis_->analysis() || !analysis_->analysis()->media) return nullptr;
    return &*analysis_->analysis()->media;
}

void AnalysisResultModel::setTab(const QString& tab) {
    if (tab == tab_) return;
    tab_ = tab;
    // Counts the tab as settled, so that a follow() after this does not choose another.
    tabSet_ = true;
    emit changed();
}

// Finds the offer that is marked in the list and that start() will request, so the two agree.
// Picks are stored by tab: choosing a row under one tab leaves the pick of another untouched. A
// tab without a pick passes an empty value and leaves the choice to current_offer() and the
// settings.
std::optional<api::FormatOffer> AnalysisResultModel::current() const {
    const api::MediaInfo* m = media();
    if (!m) return std::nullopt;
    std::optional<std::string> picked;
    if (auto it = picked_.find(tab_); it != picked_.end()) picked = it->second;
    return current_offer(offers_of(*m, tab_), picked, settings_, tab_ == QLatin1String("audio"));
}

QString AnalysisResultModel::title() const { return media() ? q(media()->title) : QString(); }
QString AnalysisResultModel::thumbnail() const {
    return media() && media()->thumbnail ? q(*media()->thumbnail) : QString();
}
QString AnalysisResultModel::infoLine() const { return media() ? info_line(texts(), *media(), true) : QString(); }
QString AnalysisResultModel::compactLine() const {
    if (!media()) return {};
    QStringList parts;
    // Empty parts are left out so that no separator stands alone: with an info line and a height
    // but no duration, the result has two parts and one dot between them.
    for (const QString& p : {info_line(texts(), *media(), false), duration(), upTo()})
        if (!p.isEmpty()) parts << p;
    return parts.join(QStringLiteral(" · "));
}
QString AnalysisResultModel::upTo() const { return media() ? up_to_text(texts(), highest_height(*media())) : QString(); }
QString AnalysisResultModel::duration() const { return media() ? duration_text(media()->duration) : QString(); }

// Builds one map per offer, in the order of offers_of(). pick() reads its row number against that
// same order, so the rows must not be sorted or filtered here alone.
QVariantList AnalysisResultModel::rows() const {
    QVariantList out;
    const api::MediaInfo* m = media();
    if (!m) return out;
    const auto cur = current();
    const l10n::L10n& tx = texts();
    // A subtitle's label and detail are its name and language as the source gives them.
    const bool subtitles = tab_ == QLatin1String("subs");
    for (const api::FormatOffer& o : offers_of(*m, tab_)) {
        const QString quality = subtitles ? quality_text(tx, o) : shown_offer_text(tx, quality_text(tx, o));
        const QString detail = subtitles ? q(o.detail) : shown_offer_text(tx, q(o.detail));
        // An unknown size shows a dash, which keeps it apart from a size of zero.
        const QString size = o.sizeBytes ? bytes(tx, static_cast<int64_t>(*o.sizeBytes)) : QStringLiteral("—");
        out.push_back(QVariantMap{{QStringLiteral("quality"), quality},
                                  {QStringLiteral("detail"), detail},
                                  {QStringLiteral("badge"), badge_text(tx, o)},
                                  {QStringLiteral("size"), size},
                                  {QStringLiteral("selected"), cur && cur->id == o.id},
                                  {QStringLiteral("a11y"), QStringList{quality, detail, size}.join(QStringLiteral(", "))}});
    }
    return out;
}

// Empty in two cases: there is no medium at all, or the tab has offers and needs no such text.
QString AnalysisResultModel::emptyText() const {
    const api::MediaInfo* m = media();
    if (!m || !offers_of(*m, tab_).empty()) return {};
    return empty_tab_text(texts(), tab_);
}
QString AnalysisResultModel::note() const { return tab_note(texts(), tab_); }
bool AnalysisResultModel::needsFfmpeg() const { return media() && media()->ffmpegMissing; }
QString AnalysisResultModel::downloadLabel() const { return download_label(texts(), current(), starting_); }
// False while a request is on its way, and also when the tab has no offer to request.
bool AnalysisResultModel::canStart() const { return !starting_ && current().has_value(); }

void AnalysisResultModel::pick(int row) {
    const api::MediaInfo* m = media();
    if (!m) return;
    const auto& offers = offers_of(*m, tab_);
    // A row from an outdated view can lie outside the current list, so it is checked before the
    // cast to an unsigned index; -1 would otherwise become a huge number.
    if (row < 0 || row >= static_cast<int>(offers.size())) return;
    // The id is stored rather than the row, so the pick does not depend on the position of the
    // offer in the list.
    picked_[tab_] = offers[static_cast<std::size_t>(row)].id;
    emit changed();
}

// Requests the current offer and tells the user what came of it. The guard at the top makes a
// second press during a running request do nothing.
void AnalysisResultModel::start(bool startNow) {
    const auto offer = current();
    const api::MediaInfo* m = media();
    if (starting_ || !offer || !m || !analysis_) return;
    state::Container* c = analysis_->effective();
    if (!c) return;
    // Set before the coroutine begins, since a coroutine runs straight away up to its first wait,
    // and the label and canStart() have to reflect the request by then.
    starting_ = true;
    emit changed();
    // The request is complete before any waiting starts. Changing the tab or the pick afterwards
    // does not alter it, and the coroutine gets copies because the pointer m may be stale by the
    // time it resumes.
    const api::StartRequest request = start_request(texts(), *m, *offer, tab_, startNow);
    [](QPointer<AnalysisResultModel> self, std::shared_ptr<bool> alive, QPointer<GetAnalysisModel> analysis,
       QPointer<state::Container> c, api::StartRequest request, api::FormatOffer offer) -> QCoro::Task<void> {
        const bool startNow = request.startNow;
        try {
            co_await c->notifier(downloadsProvider).start(request);
            if (!*alive || !self || !analysis) co_return;
            const std::string quality = shortQuality(offer).toStdString();
            const QString added = filled(Text::getAddedToQueue, {{"quality", quality}});
            // An embedded view stays where it is: it shows a toast and signals done() so that its
            // owner can react. Otherwise a download started now leads to the downloads page, and
            // one that was only queued shows a toast with a button leading there.
            if (analysis->embedded()) {
                toast(analysis->host(), added, kDownloadGlyph);
                emit analysis->done();
            } else if (startNow) {
                c->read(router::routerProvider)->go(QStringLiteral("/get/downloads"));
            } else {
                views::Toast note;
                note.message = added;
                note.icon = kDownloadGlyph;
                note.lift = 80;
                note.actionLabel = t(Text::getView);
                // The button can be pressed long after this coroutine has ended. The action
                // therefore captures the guarded container pointer by value and refers to neither
                // the model nor the analysis.
                note.action = [c] {
                    if (c) c->read(router::routerProvider)->go(QStringLiteral("/get/downloads"));
                };
                views::show_kv_toast(analysis->host(), std::move(note));
            }
        } catch (const std::exception& e) {
            // The check is repeated because the exception may arrive after a wait during which the
            // models were destroyed.
            if (*alive && self && analysis) toast(analysis->host(), QString::fromStdString(error_text(e)), 0, 80);
        }
        // Reached after a successful start as well as after a caught failure, so the button
        // becomes usable again and a refused download can be tried once more.
        if (*alive && self) {
            self->starting_ = false;
            emit self->changed();
        }
    }(this, alive_, analysis_, c, request, *offer);
}

// ---------------------------------------------------------------------------------------------
// A web playlist

PlaylistResultModel::PlaylistResultModel(QObject* parent) : AnalysisPart(parent) {}

// Does nothing unless the answer holds a playlist. Each call builds the choice anew, so ticks, tab
// and picked format of an earlier one are lost.
void PlaylistResultModel::follow() {
    if (!analysis_ || !analysis_->analysis() || !analysis_->analysis()->playlist) return;
    choice_.emplace(*analysis_->analysis()->playlist, analysis_->tab());
    watchSettings();
    emit changed();
}

void PlaylistResultModel::setTab(const QString& tab) {
    if (!choice_ || tab == choice_->tab()) return;
    choice_->setTab(tab);
    emit changed();
}
QString PlaylistResultModel::title() const { return choice_ ? q(choice_->playlist().title) : QString(); }
QString PlaylistResultModel::thumbnail() const {
    return choice_ && choice_->playlist().thumbnail ? q(*choice_->playlist().thumbnail) : QString();
}
QString PlaylistResultModel::infoLine() const { return choice_ ? playlist_info_line(choice_->playlist()) : QString(); }
QString PlaylistResultModel::countText() const { return choice_ ? playlist_count_text(texts(), choice_->playlist()) : QString(); }

// The chips stand in the order of choice_->formats(), against which pickFormat() reads its number.
QVariantList PlaylistResultModel::chips() const {
    QVariantList out;
    if (!choice_) return out;
    const auto current = choice_->format(settings_);
    for (const api::FormatOffer& o : choice_->formats()) {
        // Only this badge is passed on, and in translation; an offer with another badge gets an
        // empty string.
        const bool recommended = o.badge && *o.badge == "Recommended";
        out.push_back(QVariantMap{{QStringLiteral("label"), shown_offer_text(texts(), q(o.label))},
                                  {QStringLiteral("badge"), recommended ? t(Text::getRecommended) : QString()},
                                  {QStringLiteral("selected"), current && current->id == o.id}});
    }
    return out;
}

bool PlaylistResultModel::needsFfmpeg() const { return choice_ && choice_->playlist().ffmpegMissing; }

QString PlaylistResultModel::selectionText() const {
    if (!choice_) return {};
    return t(Text::getItemsHeading) + QStringLiteral("  ") +
           filled(Text::getSelectedCount, {{"chosen", std::to_string(choice_->chosenCount())},
                                           {"available", std::to_string(choice_->available())}});
}

// An entry without a link counts as unavailable: the word takes the place of the duration and is
// added to the text for screen readers, which then hear it along with the title.
QVariantList PlaylistResultModel::entries() const {
    QVariantList out;
    if (!choice_) return out;
    const l10n::L10n& tx = texts();
    const QString unavailable = t(Text::getUnavailable);
    for (const api::WebPlaylistEntry& e : choice_->playlist().entries) {
        const bool available = e.url.has_value();
        const QString title = entry_title(tx, e);
        out.push_back(QVariantMap{
            {QStringLiteral("number"), QString::number(e.index)},
            {QStringLiteral("title"), title},
            {QStringLiteral("available"), available},
            {QStringLiteral("ticked"), choice_->isChosen(e.index)},
            {QStringLiteral("side"), available ? duration_text(e.duration) : unavailable},
            {QStringLiteral("a11y"), available ? title : title + QStringLiteral(", ") + unavailable}});
    }
    return out;
}

void PlaylistResultModel::setInFolder(bool on) {
    if (!choice_ || on == choice_->inFolder()) return;
    choice_->setInFolder(on);
    emit changed();
}

QString PlaylistResultModel::folderOption() const {
    return choice_ ? filled(Text::getInFolder, {{"title", choice_->playlist().title}}) : QString();
}
QString PlaylistResultModel::startLabel() const {
    return choice_ ? playlist_start_label(texts(), choice_->chosenCount(), choice_->starting()) : QString();
}

// The chip number is checked against the current formats and turned into an id; a number outside
// the list is ignored.
void PlaylistResultModel::pickFormat(int chip) {
    if (!choice_) return;
    const auto& offers = choice_->formats();
    if (chip < 0 || chip >= static_cast<int>(offers.size())) return;
    choice_->pick(offers[static_cast<std::size_t>(chip)].id);
    emit changed();
}

// Takes the row in the list, not the number shown beside it, and translates one into the other. If
// the first row has index 5, toggle(0) ticks or unticks 5, the same key that entries() uses for
// isChosen().
void PlaylistResultModel::toggle(int entry) {
    if (!choice_ || entry < 0 || entry >= static_cast<int>(choice_->playlist().entries.size())) return;
    choice_->toggle(choice_->playlist().entries[static_cast<std::size_t>(entry)].index);
    emit changed();
}

void PlaylistResultModel::selectAll(bool select) {
    if (!choice_) return;
    choice_->selectAll(select);
    emit changed();
}

// Sends the chosen entries as one request. It needs a choice that can start, a container and a
// request that could be built; setStarting() comes after these checks, so that an early return
// does not leave the model marked as starting.
void PlaylistResultModel::start() {
    if (!choice_ || !analysis_ || !choice_->canStart(settings_)) return;
    state::Container* c = analysis_->effective();
    if (!c) return;
    auto request = choice_->request(texts(), settings_);
    if (!request) return;
    choice_->setStarting(true);
    emit changed();
    [](QPointer<PlaylistResultModel> self, std::shared_ptr<bool> alive, QPointer<GetAnalysisModel> analysis,
       QPointer<state::Container> c, api::WebPlaylistStart request) -> QCoro::Task<void> {
        try {
            std::shared_ptr<GetApi> api = c->read(getApiProvider);
            // The number returned by the call, not the number of ticked entries, goes into the
            // toast.
            const uint32_t added = co_await api->startPlaylist(request);
            if (!*alive || !self || !analysis) co_return;
            toast(analysis->host(), playlist_added_text(texts(), added), kDownloadGlyph);
            if (analysis->embedded())
                emit analysis->done();
            else
                c->read(router::routerProvider)->go(QStringLiteral("/get/downloads"));
        } catch (const std::exception& e) {
            const std::string error = error_text(e);
            qCWarning(kvAnalysis).noquote() << "playlist refused:" << log_safe(QString::fromStdString(error));
            // The raw error goes to the log, while the toast shows the text that
            // playlist_refused_text() makes of it.
            if (*alive && self && analysis) toast(analysis->host(), playlist_refused_text(texts(), error), 0);
        }
        if (*alive && self && self->choice_) {
            self->choice_->setStarting(false);
            emit self->changed();
        }
    }(this, alive_, analysis_, c, std::move(*request));
}

// ---------------------------------------------------------------------------------------------
// The media tools prompt

ToolsPromptModel::ToolsPromptModel(QObject* parent) : AnalysisPart(parent) {}

// Follows the progress of tool installs through the downloads state. Without an analysis or a
// container no watch is set up, and the lines are built from the progress_ the model began with.
void ToolsPromptModel::follow() {
    if (!analysis_) return;
    state::Container* c = analysis_->effective();
    if (!c) return;
    try {
        watches_.push_back(c->watch(
            downloadsProvider,
            [this](const DownloadsState& s) {
                // The downloads state also changes for reasons that have nothing to do with the
                // tools. Comparing first spares the view from rebuilding its lines each time.
                if (s.toolProgress() == progress_) return;
                progress_ = s.toolProgress();
                emit changed();
            },
            true));
    } catch (const std::exception& e) {
        qCWarning(kvAnalysis) << "tool progress:" << e.what();
    }
}

// Returns a copy, so the list stays usable even if a retry drops the answer it came from.
std::vector<api::ToolStatus> ToolsPromptModel::tools() const {
    if (!analysis_ || !analysis_->analysis()) return {};
    return analysis_->analysis()->tools;
}

// Lists just the tools that missing_tools() selects. Size text and fraction both use progress_, so
// they move together during an install.
QVariantList ToolsPromptModel::lines() const {
    QVariantList out;
    const l10n::L10n& tx = texts();
    for (const api::ToolStatus& tool : missing_tools(tools()))
        out.push_back(QVariantMap{{QStringLiteral("name"), q(tool.name)},
                                  {QStringLiteral("caption"), tool_caption(tool)},
                                  {QStringLiteral("size"), tool_size_text(tx, tool, progress_)},
                                  {QStringLiteral("fraction"), tool_fraction(tool, progress_)}});
    return out;
}

QString ToolsPromptModel::buttonLabel() const { return tools_button_label(texts(), tools(), installing_); }

// Installs the tools and then repeats the analysis, since the present answer still lists them as
// they were before. During the wait, progress reaches the view through the watch set up in
// follow().
void ToolsPromptModel::install() {
    if (installing_ || !analysis_) return;
    state::Container* c = analysis_->effective();
    if (!c) return;
    installing_ = true;
    // Clears the message of an earlier failure, so that it is not shown beside a new try.
    installError_.reset();
    emit changed();
    [](QPointer<ToolsPromptModel> self, std::shared_ptr<bool> alive, QPointer<GetAnalysisModel> analysis,
       QPointer<state::Container> c) -> QCoro::Task<void> {
        try {
            std::shared_ptr<GetApi> api = c->read(getApiProvider);
            co_await api->installTools();
            if (*alive && self && analysis) analysis->retry();
        } catch (const std::exception& e) {
            if (*alive && self) self->installError_ = QString::fromStdString(error_text(e));
        }
        // Checked again because retry() emits viewChanged() before it returns, and a view reacting
        // to that may have removed this prompt.
        if (*alive && self) {
            self->installing_ = false;
            emit self->changed();
        }
    }(this, alive_, analysis_, c);
}

void ToolsPromptModel::notNow() {
    if (analysis_) analysis_->go(QStringLiteral("/get"));
}

}  // namespace kestova::downloads
