/*
 * Gives the DJ screen's QML its texts and view values, and passes the user's actions on to the
 * controller. refresh() derives the cached texts, message bar, status texts and audio ownership
 * from the current state and language; it emits nothing, so the callbacks here call it first and
 * then emit changed(). Tracks arrive from QML in several shapes and go through trackIdOf() before
 * anything else. Loading may take two calls: load() answers "ask" without touching the deck, and
 * replaceChosen() then carries out the dialog's answer.
 */
#include "dj_screen_view.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QJSValue>

#include <cmath>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvDjScreen, "kestova.dj.screen")

namespace kestova::dj {
namespace {

using T = DjScreenText;
// fromStdString() reads UTF-8, which the accented texts need.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The texts the screen's QML reads by name.
constexpr std::pair<const char*, T> kScreenTexts[] = {
    {"titleHalf", T::titleHalf}, {"titleLabel", T::titleLabel}, {"back", T::back}, {"backLabel", T::backLabel},
    {"sessionCaption", T::sessionCaption}, {"manual", T::manual}, {"autoDj", T::autoDj},
    {"masterLabel", T::masterLabel}, {"pauseAll", T::pauseAll}, {"end", T::end}, {"endLabel", T::endLabel},
    {"closeMessage", T::closeMessage}, {"output", T::output}, {"offline", T::offline},
    {"displayFace", T::displayFace}, {"displayTooltip", T::displayTooltip}, {"displayWaves", T::displayWaves},
    {"displayJogs", T::displayJogs}, {"missingFile", T::missingFile}, {"cancel", T::cancel},
    {"bpmCaption", T::bpmCaption}, {"bpmBody", T::bpmBody}, {"bpmLabel", T::bpmLabel}, {"bpmError", T::bpmError},
    {"bpmReset", T::bpmReset}, {"save", T::save},
};

}  // namespace

// Passing this as the connection's context ends the connection with the model, so a later language
// change cannot call into a destroyed object. The closing refresh() fills the cached values before
// QML first reads them.
DjScreenModel::DjScreenModel(QObject* parent) : DjViewModel(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        refresh();
        emit changed();
    });
    refresh();
}

DjScreenModel::~DjScreenModel() = default;

l10n::Language DjScreenModel::language() const { return l10n::L10nQml::instance()->current().language(); }

std::optional<TrackId> DjScreenModel::trackIdOf(const QVariant& track) {
    QVariant v = track;
    if (v.metaType() == QMetaType::fromType<QJSValue>()) v = v.value<QJSValue>().toVariant();
    if (v.typeId() == QMetaType::QVariantMap) v = v.toMap().value(QStringLiteral("id"));
    else if (QObject* o = v.value<QObject*>()) v = o->property("id");
    bool ok = false;
    const double d = v.toDouble(&ok);
    // llround() has no defined result for NaN or infinity, so these are refused before the
    // conversion.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return static_cast<TrackId>(std::llround(d));
}

// Runs on each refresh() but subscribes once per container, by comparing with the one already
// watched.
void DjScreenModel::watchOwner() {
    state::Container* c = effective();
    if (c == ownerOf_) return;
    // Set before watch() so that a refresh() from the callback returns at the comparison above
    // instead of subscribing again.
    ownerOf_ = c;
    ownerWatch_ = {};
    if (!c) return;
    try {
        ownerWatch_ = c->watch(playback::djAudioOwnerProvider, [this](const std::shared_ptr<playback::DjAudioOwner>&) {
            refresh();
            emit changed();
        });
    } catch (const std::exception& e) {
        qCWarning(kvDjScreen) << "watching the audio owner failed:" << e.what();
    }
}

void DjScreenModel::refresh() {
    const l10n::Language l = language();
    // An empty map is tested first because a missing "_language" reads as 0, which could pass for
    // a real language value. The texts are rebuilt only when the language changes, not on each
    // state change.
    if (texts_.isEmpty() || texts_.value(QStringLiteral("_language")).toInt() != static_cast<int>(l)) {
        texts_.clear();
        for (const auto& [name, key] : kScreenTexts) texts_.insert(QLatin1String(name), q(djText(l, key)));
        texts_.insert(QStringLiteral("_language"), static_cast<int>(l));
    }
    watchOwner();
    const DjState& s = djState();
    owns_ = controller() && controller()->ownsAudio();
    bar_ = djMessageBar(l, s);
    status_ = djStatusTexts(l, owns_, s.savedAt);
}

QString DjScreenModel::masterFigure() const { return q(djMasterFigure(djState().master)); }

QString DjScreenModel::masterValueText() const {
    return q(l10n::fill(djScreenText(language(), T::percent), {{"value", djMasterFigure(djState().master)}}));
}

QString DjScreenModel::messageAction() const {
    switch (bar_.action) {
    case DjMessageAction::resumeParty: return QStringLiteral("resumeParty");
    case DjMessageAction::resumeAuto: return QStringLiteral("resumeAuto");
    case DjMessageAction::retryLoad: return QStringLiteral("retryLoad");
    case DjMessageAction::none: break;
    }
    return {};
}

QVariantMap DjScreenModel::topBar(double width, double textScale) const {
    const DjTopBarLayout l = djTopBarLayout(width, textScale);
    return {{QStringLiteral("wide"), l.wide}, {QStringLiteral("veryWide"), l.veryWide}};
}

// The returned word tells QML what to do next. "unknown", "missing" and "ask" leave the controller
// uncalled; only "loaded" means that a load was requested. An unreadable id or an absent
// controller also gives "unknown".
QString DjScreenModel::load(int deck, const QVariant& track) {
    const std::optional<TrackId> id = trackIdOf(track);
    if (!id || !controller()) return QStringLiteral("unknown");
    switch (djLoadStep(djState(), deck, *id)) {
    case DjLoadStep::unknown: return QStringLiteral("unknown");
    case DjLoadStep::missing: return QStringLiteral("missing");
    case DjLoadStep::ask: return QStringLiteral("ask");
    case DjLoadStep::load: break;
    }
    controller()->loadTrack(deck, *id, false);
    return QStringLiteral("loaded");
}

// An empty map means the incoming track is not in the library, so there is nothing to ask about.
QVariantMap DjScreenModel::replaceTexts(int deck, const QVariant& track) const {
    const std::optional<TrackId> id = trackIdOf(track);
    const std::optional<api::LibraryItem> item = id ? djLibraryItem(djState(), *id) : std::nullopt;
    if (!item) return {};
    // Deck 0 is the first; any other number selects the second, which keeps the index within the
    // two.
    const DjDeck& d = (*djState().decks)[deck == 0 ? 0 : 1];
    const DjReplaceTexts t = djReplaceTexts(language(), deck, d.item, *item);
    return {{QStringLiteral("caption"), q(t.caption)}, {QStringLiteral("headline"), q(t.headline)},
            {QStringLiteral("body"), q(t.body)},       {QStringLiteral("cancel"), q(t.cancel)},
            {QStringLiteral("queue"), q(t.queue)},     {QStringLiteral("replace"), q(t.replace)}};
}

// Any value other than "queue" or "replace", such as a cancelled dialog's, changes nothing. The
// flag is true here, while load() passes false, because the user has now agreed to the cut.
void DjScreenModel::replaceChosen(int deck, const QVariant& track, const QString& value) {
    const std::optional<TrackId> id = trackIdOf(track);
    if (!id || !controller()) return;
    if (value == QLatin1String("queue")) controller()->enqueueTrack(*id);
    else if (value == QLatin1String("replace")) controller()->loadTrack(deck, *id, true);
}

QString DjScreenModel::trackTitle(const QVariant& track) const {
    const std::optional<TrackId> id = trackIdOf(track);
    const std::optional<api::LibraryItem> item = id ? djLibraryItem(djState(), *id) : std::nullopt;
    return item ? q(item->title) : QString();
}

QString DjScreenModel::bpmInitialText(const QVariant& track) const {
    const std::optional<TrackId> id = trackIdOf(track);
    return id ? q(djBpmInitialText(djState().effectiveBpm(*id))) : QString();
}

// An empty result means refused: "128,5" gives "128.5", while "20" is below 30 and gives "".
QString DjScreenModel::bpmValue(const QString& typed) const {
    const std::optional<std::string> v = djBpmFromText(typed.toStdString());
    return v ? q(*v) : QString();
}

// An empty value means the dialog was cancelled. "reset" sends the controller no number at all,
// and any other text is checked again by djBpmFromText().
void DjScreenModel::bpmChosen(const QVariant& track, const QString& value) {
    const std::optional<TrackId> id = trackIdOf(track);
    DjController* c = controller();
    if (!id || !c || value.isEmpty()) return;
    std::optional<double> bpm;
    if (value != QLatin1String("reset")) {
        const std::optional<std::string> checked = djBpmFromText(value.toStdString());
        if (!checked) return;  // only values the dialog accepted reach the controller
        bpm = std::stod(*checked);
    }
    playback::run_logged(c->correctBpm(*id, bpm), QStringLiteral("dj: tempo correction"));
}

// Acts on the cached bar_, so the button does what the bar currently offers; with no action it
// does nothing.
void DjScreenModel::messageAct() {
    DjController* c = controller();
    if (!c) return;
    if (bar_.action == DjMessageAction::resumeParty) c->playPauseSession();
    else if (bar_.action == DjMessageAction::resumeAuto) c->switchAuto(true);
    else if (bar_.action == DjMessageAction::retryLoad) c->retryRestore();
}

void DjScreenModel::dismissMessage() {
    if (DjController* c = controller()) c->dismiss();
}

// Flips one display setting and passes nullopt for the other. Any value except "waves" flips the
// decks.
void DjScreenModel::display(const QString& value) {
    DjController* c = controller();
    if (!c) return;
    const DjState& s = djState();
    if (value == QLatin1String("waves")) c->setDisplay(std::nullopt, !s.showWaves);
    else c->setDisplay(!s.showJogs, std::nullopt);
}

void DjScreenModel::setAuto(bool on) {
    if (DjController* c = controller()) c->switchAuto(on);
}
void DjScreenModel::setMaster(double value) {
    if (DjController* c = controller()) c->setMaster(value);
}
void DjScreenModel::pauseAll() {
    if (DjController* c = controller()) c->pauseEverything();
}
void DjScreenModel::end() {
    if (DjController* c = controller()) playback::run_logged(c->release(), QStringLiteral("dj: end"));
}

// Exceptions are caught here because they must not travel through Qt's call from QML; a failed
// navigation is logged and the screen stays.
void DjScreenModel::go(const QString& location) {
    state::Container* c = effective();
    if (!c) return;
    try {
        c->read(router::routerProvider)->go(location);
    } catch (const std::exception& e) {
        qCWarning(kvDjScreen) << "navigation failed:" << e.what();
    }
}

}  // namespace kestova::dj
