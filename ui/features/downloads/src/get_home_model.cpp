/*
 * Supplies a start page with items to resume, recent downloads and a card on the current work, and
 * takes in links. componentComplete() sets up four watches, whose callbacks fill the fields that
 * the getters read. A link goes through submit(), which has the API check it and then either opens
 * the analysis or stores an issue, perhaps with a corrected link that applyFix() submits in turn.
 * Calls that have to wait run as coroutines, with a shared alive_ flag and QPointers telling them
 * whether the model and its host still exist.
 */
#include "kestova/downloads/get_home_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cmath>

#include "kestova/downloads/analysis_rules.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/downloads/get_actions.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/router/router.hpp"
#include "kestova/app_services/extension_state.hpp"

Q_LOGGING_CATEGORY(kvGetHome, "kestova.downloads.home")

namespace kestova::downloads {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString filled(Text key, std::initializer_list<l10n::TextValue> values) {
    return QString::fromStdString(l10n::fill(texts().text(key), values));
}
}  // namespace

// Describes one task on behalf of them all: the first running one, or else the first active one.
// With neither, the map holds only "shown" as false, so a reader must check that before using
// other keys. The counts and the speed still cover the whole summary.
QVariantMap phone_card(const l10n::L10n& tx, const DownloadsSummary& s) {
    const TaskPtr task = !s.running.empty() ? s.running.front() : !s.active.empty() ? s.active.front() : nullptr;
    if (!task) return {{QStringLiteral("shown"), false}};
    const std::string_view code = tx.localeName();
    const QString lang = QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
    const double percent = task->percent();
    // With 41.6 percent the text is "42 %" and the fraction 0.416. Without a total the fraction is
    // NaN, which a view can tell from a download that stands at 0.
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("counts"), QString::fromStdString(l10n::fill(
                                           tx.text(Text::getPhoneRunning), {{"active", std::to_string(s.active.size())},
                                                                            {"queued", std::to_string(s.queued.size())}}))},
            {QStringLiteral("speed"), s.speed > 0 ? formatSpeed(lang, s.speed) : QString()},
            {QStringLiteral("title"), QString::fromStdString(task->info.title)},
            {QStringLiteral("percentText"), QString::number(std::lround(percent)) + QStringLiteral(" %")},
            {QStringLiteral("fraction"), task->total ? percent / 100.0 : std::nan("")}};
}

GetHomeModel::GetHomeModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &GetHomeModel::changed);
}

GetHomeModel::~GetHomeModel() { *alive_ = false; }

void GetHomeModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    emit changed();
}

void GetHomeModel::setHost(QQuickItem* h) {
    if (h == host_) return;
    host_ = h;
    emit changed();
}

state::Container* GetHomeModel::effective() const { return container_for(this, container_); }
bool GetHomeModel::shown() const { return *alive_; }

// An issue equal to the present one causes no signal, so repeated checks with the same outcome do
// not disturb the view.
void GetHomeModel::setIssue(std::optional<LinkIssue> issue) {
    if (issue == issue_) return;
    issue_ = std::move(issue);
    emit issueChanged();
}

// The container has to be set or attached by now, because the watches are set up only here.
// Without one the page keeps its empty lists.
void GetHomeModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    try {
        watches_.push_back(c->watch(
            home::homeProvider,
            [this](const state::AsyncValue<home::HomeData>& v) {
                // Cleared before the value is looked at, so data that is missing leaves an empty
                // list and not the items of the last delivery.
                resume_.clear();
                if (const home::HomeData* d = v.value()) {
                    const l10n::L10n& tx = texts();
                    // Keeps three items at most: five become three, and a single one stays one, as
                    // the minimum stops the range from running past the end. resume_ is built from
                    // this list in the same order, which lets openResume() use the row as an
                    // index.
                    resumeData_.assign(d->resume.begin(), d->resume.begin() + std::min<std::size_t>(3, d->resume.size()));
                    for (const home::ResumeItem& r : resumeData_) {
                        const QString title = home::resumeTitle(tx, r);
                        // The line starts out as the artist, or empty. For a video whose remaining
                        // time is known, the minutes left replace it; if that time is unknown, the
                        // artist stays.
                        QString line = r.item.artist ? QString::fromStdString(*r.item.artist) : QString();
                        if (r.item.video) {
                            if (auto left = r.remaining())
                                line = filled(Text::getMinutesLeft,
                                              {{"n", std::to_string(minutes_left(std::chrono::duration<double>(*left).count()))}});
                        }
                        // The seed depends on the item's id alone, so an item keeps it from one
                        // delivery to the next: id 2000 gives 6.
                        resume_.push_back(QVariantMap{
                            {QStringLiteral("title"), title},
                            {QStringLiteral("line"), line},
                            {QStringLiteral("progress"), r.progress()},
                            {QStringLiteral("cover"), r.item.thumbnail ? QString::fromStdString(*r.item.thumbnail) : QString()},
                            {QStringLiteral("seed"), static_cast<int>(r.item.id % 997)},
                            {QStringLiteral("a11y"), filled(Text::getPlayTitle, {{"title", title.toStdString()}})}});
                    }
                } else {
                    resumeData_.clear();
                }
                emit changed();
            },
            true));
        watches_.push_back(c->watch(
            downloadsProvider,
            [this](const DownloadsState& s) {
                auto recent = recent_downloads(s.history());
                // The downloads state can change without the history doing so. Returning here
                // keeps the list in the view from being rebuilt for nothing.
                if (recent == recent_) return;
                recent_ = std::move(recent);
                emit changed();
            },
            true));
        watches_.push_back(c->watch(
            downloadsSummaryProvider,
            [this](const DownloadsSummary& s) {
                card_ = phone_card(texts(), s);
                emit changed();
            },
            true));
        watches_.push_back(c->watch(
            app::extensionConnectedProvider,
            [this](bool on) {
                extensionConnected_ = on;
                emit changed();
            },
            true));
    } catch (const std::exception& e) {
        qCWarning(kvGetHome) << "get home data:" << e.what();
    }
}

QVariantList GetHomeModel::resume() const { return resume_; }

// Rows keep the order of recent_, which playRecent() relies on when it takes a row number.
QVariantList GetHomeModel::recent() const {
    QVariantList out;
    const l10n::L10n& tx = texts();
    for (const api::HistoryInfo& h : recent_) {
        QString detail = shownFormatLabel(tx, QString::fromStdString(h.formatLabel));
        // A count of zero bytes adds no size, so the detail then ends with the format label.
        if (h.doneBytes > 0) detail += QStringLiteral(" · ") + bytes(tx, static_cast<int64_t>(h.doneBytes));
        const QString title = QString::fromStdString(h.title);
        // Whether the entry is audio is judged by the stored label, not by the translated text
        // shown in the detail, so the result does not vary with the language.
        out.push_back(QVariantMap{{QStringLiteral("title"), title},
                                  {QStringLiteral("detail"), detail},
                                  {QStringLiteral("audio"), isAudioLabel(QString::fromStdString(h.formatLabel))},
                                  {QStringLiteral("a11y"), filled(Text::getPlayTitle, {{"title", h.title}})}});
    }
    return out;
}

QVariantMap GetHomeModel::card() const { return card_; }

void GetHomeModel::typed() {
    if (issue_) setIssue(std::nullopt);
}

// Checks a link and acts on the outcome: a valid one opens the analysis, another leaves an issue
// at the field and asks for focus. It returns at the first wait, with busy_ telling the view that
// a check is running.
void GetHomeModel::submit(const QString& text, const QString& tab) {
    state::Container* c = effective();
    if (!c) return;
    // A counter and not a flag, because checks can overlap. With two under way it is 2, and when
    // the first ends it is still 1, so the model stays busy until both are done.
    ++busy_;
    emit busyChanged();
    auto alive = alive_;
    QPointer<GetHomeModel> self(this);
    [](QPointer<GetHomeModel> self, std::shared_ptr<bool> alive, QPointer<state::Container> c, QString link,
       QString tab) -> QCoro::Task<void> {
        try {
            std::shared_ptr<GetApi> api = c->read(getApiProvider);
            const api::LinkCheck check = co_await api->checkLink(link.toStdString());
            if (!*alive || !self || !c) co_return;
            // Both conditions are needed, as the address is read just below. Navigation uses the
            // address that the check returned, not the text that was typed.
            if (!check.error && check.url) {
                self->setIssue(std::nullopt);
                c->read(router::routerProvider)->go(analysis_location(QString::fromStdString(*check.url), tab));
            } else {
                std::optional<QString> fix;
                if (fix_may_help(check.error)) {
                    // A correction is only offered after it has passed the same check itself. If
                    // it fails too, fix stays empty and the issue is shown without one.
                    if (auto candidate = fix_candidate(link)) {
                        const api::LinkCheck again = co_await api->checkLink(candidate->toStdString());
                        if (!again.error) fix = candidate;
                    }
                }
                // The second check was another wait, so the test made after the first one no
                // longer holds and has to be repeated.
                if (!*alive || !self) co_return;
                self->setIssue(link_issue(texts(), check.error, fix));
                emit self->focusRequested();
            }
        } catch (const std::exception& e) {
            qCWarning(kvGetHome).noquote() << "link check failed:" << log_safe(QString::fromUtf8(e.what()));
        }
        if (*alive && self) {
            // Balances the increment made before the coroutine began, after a failure as after a
            // success.
            --self->busy_;
            emit self->busyChanged();
        }
    }(self, alive, c, text, tab);
}

void GetHomeModel::applyFix() {
    if (!issue_ || !issue_->fix) return;
    // Copied first because the signal below changes the field's text, which may lead to typed()
    // and so clear issue_. A reference into it would then dangle before submit() reads it.
    const QString fix = *issue_->fix;
    emit fieldTextRequested(fix);
    submit(fix, QStringLiteral("video"));
}

// Fills the field from the clipboard without submitting it. Text of spaces alone counts as empty
// after trimming and gives an issue; focus is requested in either case.
void GetHomeModel::paste() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    emit focusRequested();
    if (text.isEmpty()) {
        setIssue(empty_clipboard_issue(texts()));
        return;
    }
    emit fieldTextRequested(text);
    setIssue(std::nullopt);
}

// Resumes the item behind a row of resume(); a row outside the list is ignored. The item is
// copied, since a new delivery can replace resumeData_ during the wait.
void GetHomeModel::openResume(int index) {
    state::Container* c = effective();
    if (!c || index < 0 || index >= static_cast<int>(resumeData_.size())) return;
    auto alive = alive_;
    QPointer<QQuickItem> host = host_;
    [](state::Container* c, home::ResumeItem item, std::function<bool()> shown) -> QCoro::Task<void> {
        try {
            co_await home::resumeItem(*c, texts(), std::move(item), std::move(shown));
        } catch (const std::exception& e) {
            qCWarning(kvGetHome).noquote() << "resume failed:" << log_safe(QString::fromUtf8(e.what()));
        }
    }(c, resumeData_[static_cast<std::size_t>(index)], [alive, host] { return *alive && host && host->isVisible(); });
}

void GetHomeModel::playRecent(int index) {
    state::Container* c = effective();
    if (!c || index < 0 || index >= static_cast<int>(recent_.size())) return;
    // The entry is passed by value because the history watch may replace recent_ while playback is
    // being prepared.
    [](QPointer<QQuickItem> host, state::Container* c, api::HistoryInfo entry) -> QCoro::Task<void> {
        try {
            co_await playDownload(*c, host, std::move(entry));
        } catch (const std::exception& e) {
            qCWarning(kvGetHome).noquote() << "playing a download failed:" << log_safe(QString::fromUtf8(e.what()));
        }
    }(host_, c, recent_[static_cast<std::size_t>(index)]);
}

void GetHomeModel::go(const QString& location) {
    state::Container* c = effective();
    if (!c) return;
    try {
        c->read(router::routerProvider)->go(location);
    } catch (const std::exception& e) {
        qCWarning(kvGetHome) << "navigation failed:" << e.what();
    }
}

}  // namespace kestova::downloads
