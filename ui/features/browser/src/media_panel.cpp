// The desktop browser's media panel.
#include "kestova/browser/media_panel.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/browser/media_download.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/views/toasts.hpp"
#include "screen_support.hpp"

Q_LOGGING_CATEGORY(kvMediaPanel, "kestova.browser.panel")

namespace kestova::browser {

namespace {

using support::container_of;
using support::qs;
using support::texts;

// Videos come before audio. This is the order of the offers shown, and the first offer wins when
// chosenOffer looks up an id that occurs twice.
std::vector<api::FormatOffer> offers_of(const api::MediaInfo& m) {
    std::vector<api::FormatOffer> all = m.videoOffers;
    all.insert(all.end(), m.audioOffers.begin(), m.audioOffers.end());
    return all;
}

}  // namespace

// offers() fetches its texts on each call, so a language change needs no more than the changed
// signal.
MediaPanelModel::MediaPanelModel(QObject* parent) : QObject(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &MediaPanelModel::changed);
}

// Coroutines still waiting hold their own share of this flag and read it after they resume, before
// they touch the object.
MediaPanelModel::~MediaPanelModel() { *alive_ = false; }

void MediaPanelModel::setContainer(state::Container* c) {
    if (container_ == c) return;
    container_ = c;
    emit changed();
}

void MediaPanelModel::setCandidates(const QVariantList& list) {
    candidateMaps_ = list;
    candidates_.clear();
    for (const auto& v : list) {
        // A key that a map lacks reads as an empty string. The size is not carried over;
        // mainCandidate decides by kind and label alone.
        const QVariantMap m = v.toMap();
        Candidate c{m.value(QStringLiteral("url")).toString(), m.value(QStringLiteral("kind")).toString(),
                    m.value(QStringLiteral("label")).toString(), m.value(QStringLiteral("host")).toString(),
                    std::nullopt};
        candidates_.push_back(std::move(c));
    }
    // The automatic choice is made only while nothing is selected, so a list that arrives later
    // does not replace what is open. Before completion it waits for componentComplete, as the
    // other QML properties, the container among them, may not be set yet.
    if (complete_ && !selected_) {
        if (auto main = mainCandidate(candidates_)) select(main->url);
    }
    emit changed();
}

// Makes up for the choice that setCandidates put off. With no candidates yet nothing is selected,
// and the next setCandidates picks one.
void MediaPanelModel::componentComplete() {
    complete_ = true;
    if (!selected_) {
        if (auto main = mainCandidate(candidates_)) select(main->url);
    }
}

void MediaPanelModel::select(const QString& url) {
    selected_ = url;
    // An address that already has an entry is not asked again, whether its analysis is running,
    // done or failed; selecting it again shows what is known.
    if (!analyses_.count(url)) analyse(url);
    emit changed();
}

void MediaPanelModel::analyse(const QString& url) {
    // The entry goes in before the request, so that analysis() says "running" and a second
    // select() does not ask twice.
    analyses_[url] = Entry{};
    ++asked_;
    state::Container* c = container_of(this, container_);
    if (!c) {
        // Done without a result reads as "failed".
        analyses_[url].done = true;
        return;
    }
    // The lambda captures nothing: it is a temporary, and its captures would be gone when the
    // coroutine resumes. Parameters are kept in the coroutine's frame, and the shared pointer
    // holds the API until the answer is in.
    [](MediaPanelModel* self, std::shared_ptr<bool> alive, std::shared_ptr<downloads::GetApi> get,
       QString address) -> QCoro::Task<void> {
        std::optional<api::Analysis> result;
        try {
            result = co_await get->analyze(address.toStdString());
        } catch (const std::exception& e) {
            qCInfo(kvMediaPanel).noquote() << "analysis failed:" << downloads::log_safe(QString::fromUtf8(e.what()));
        }
        // The panel may have been destroyed during the wait; self must not be used before this
        // check. An exception above leaves the result empty, which is stored as a finished, failed
        // analysis.
        if (!*alive) co_return;
        self->analyses_[address] = Entry{true, std::move(result)};
        emit self->changed();
    }(this, alive_, c->read(downloads::getApiProvider), url);
}

QString MediaPanelModel::analysis() const {
    if (!selected_) return QStringLiteral("none");
    auto it = analyses_.find(*selected_);
    if (it == analyses_.end() || !it->second.done) return QStringLiteral("running");
    return readyMedia() ? QStringLiteral("ready") : QStringLiteral("failed");
}

std::optional<api::MediaInfo> MediaPanelModel::readyMedia() const {
    if (!selected_) return std::nullopt;
    auto it = analyses_.find(*selected_);
    if (it == analyses_.end() || !it->second.result) return std::nullopt;
    const api::Analysis& a = *it->second.result;
    if (a.status != api::AnalysisStatus::ready || !a.media) return std::nullopt;
    // A medium with neither video nor audio offers is treated as not ready, so analysis() reports
    // "failed" for it.
    if (a.media->videoOffers.empty() && a.media->audioOffers.empty()) return std::nullopt;
    return a.media;
}

std::optional<api::FormatOffer> MediaPanelModel::chosenOffer() const {
    const auto media = readyMedia();
    if (!media) return std::nullopt;
    // The choice is remembered for each address. An id that is not among the offers falls through
    // to the preferred format below.
    if (auto it = chosen_.find(*selected_); it != chosen_.end()) {
        for (const auto& o : offers_of(*media))
            if (o.id == it->second) return o;
    }
    std::optional<api::GetSettings> settings;
    if (state::Container* c = container_of(this, container_)) {
        // The settings are optional: if reading them throws or they have no value yet, the
        // preferred format is picked without them.
        try {
            if (const auto* v = c->read(downloads::getSettingsProvider).value()) settings = *v;
        } catch (const std::exception& e) {
            qCDebug(kvMediaPanel) << "download preferences:" << e.what();
        }
    }
    // Audio is considered only when no video offer is preferred.
    if (auto o = downloads::preferredFormat(media->videoOffers, settings, false)) return o;
    return downloads::preferredFormat(media->audioOffers, settings, true);
}

QVariantList MediaPanelModel::offers() const {
    QVariantList out;
    const auto media = readyMedia();
    if (!media) return out;
    const auto& t = texts();
    const auto chosen = chosenOffer();
    for (const auto& o : offers_of(*media)) {
        QString label = QString::fromStdString(o.label);
        if (o.id == "original") label += qs(t.browserOriginalFile());
        const QString size = o.sizeBytes ? downloads::formatBytes(static_cast<int64_t>(std::min<uint64_t>(*o.sizeBytes, INT64_MAX)),
                                                                  qs(t.localeName()))
                                         : qs(t.browserUnknownSize());
        out.push_back(QVariantMap{{QStringLiteral("id"), QString::fromStdString(o.id)},
                                  {QStringLiteral("label"), label},
                                  {QStringLiteral("size"), size},
                                  {QStringLiteral("chosen"), chosen && chosen->id == o.id}});
    }
    return out;
}

// The id is not checked here, since chosenOffer passes over one it cannot find. The choice
// survives a switch to another candidate and back.
void MediaPanelModel::choose(const QString& offerId) {
    if (!selected_) return;
    chosen_[*selected_] = offerId.toStdString();
    emit changed();
}

void MediaPanelModel::start(bool startNow) {
    if (busy_) return;
    const auto media = readyMedia();
    const auto offer = chosenOffer();
    if (!media || !offer) return;
    // Set before send() runs, since a second start() must be turned away until send() clears it.
    busy_ = true;
    emit changed();
    downloads::run_logged(send(*media, *offer, startNow), "browser download");
}

// Takes copies, since the selection and its offers may change while the download is being started.
QCoro::Task<void> MediaPanelModel::send(api::MediaInfo media, api::FormatOffer offer, bool startNow) {
    const auto alive = alive_;
    // The container is held weakly. Without one nothing is sent, ok stays false, and the user sees
    // the same message as for a refused download.
    QPointer<state::Container> c = container_of(this, container_);
    bool ok = false;
    if (c) {
        try {
            co_await startDownload(*c, texts(), media, offer, startNow);
            ok = true;
        } catch (const std::exception& e) {
            qCInfo(kvMediaPanel).noquote() << "download refused:" << downloads::log_safe(QString::fromUtf8(e.what()));
        }
    }
    if (!*alive) co_return;
    const auto& t = texts();
    QObject* where = host_ ? static_cast<QObject*>(host_.data()) : this;
    if (ok) {
        const std::string quality = downloads::shortQuality(offer).toStdString();
        downloads::toast(where, QString::fromStdString(l10n::fill(t.browserAddedToQueue(), {{"quality", quality}})));
    } else {
        downloads::toast(where, qs(t.browserProtected()));
    }
    // The panel can start again after success and failure alike, but asks to be closed only after
    // success.
    busy_ = false;
    emit changed();
    if (ok) emit closeRequested();
}

}  // namespace kestova::browser
