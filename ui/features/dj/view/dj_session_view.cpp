/*
 * Keeps the display data of the session picker and the session bar, and carries out what the user
 * does with them. Both models rebuild their cached data in refresh(), once when they are made and
 * again on a language change. In the picker, choose() and answer() pass a value to flow_, which
 * returns an action; apply() then announces the new dialog state and runs the action on the
 * controller. The bar's actions take another way: they reach the audio owner or the router through
 * the container from effective().
 */
#include "dj_session_view.hpp"

#include <QtCore/QLoggingCategory>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/router/router.hpp"

Q_LOGGING_CATEGORY(kvDjSession, "kestova.dj.session")

namespace kestova::dj {
namespace {

using T = DjScreenText;
QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr std::pair<const char*, T> kPickerTexts[] = {
    {"tooltip", T::pickerTooltip},        {"playingCaption", T::playingCaption}, {"playingBody", T::playingBody},
    {"playingContinue", T::playingContinue}, {"forgetCaption", T::forgetCaption}, {"forgetBody", T::forgetBody},
    {"forgetConfirm", T::forgetConfirm}, {"newCaption", T::newCaption},       {"renameCaption", T::renameCaption},
    {"nameHeadline", T::nameHeadline},   {"nameHint", T::nameHint},           {"cancel", T::cancel},
    {"save", T::save},
};

}  // namespace

// --- picker ------------------------------------------------------------------------------------

DjSessionPickerModel::DjSessionPickerModel(QObject* parent) : DjViewModel(parent) {
    // The menu rows and texts are cached in the language they were built in, so refresh() has to
    // run before changed is emitted; otherwise the view would read the old language again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        refresh();
        emit changed();
    });
    // While the base constructor runs, a virtual call cannot reach this override, so the first
    // fill is done here.
    refresh();
}

l10n::Language DjSessionPickerModel::language() const { return l10n::L10nQml::instance()->current().language(); }

// Looked up on each read rather than in refresh(), and different from sessionName, which hands out
// the state's string untouched.
QString DjSessionPickerModel::name() const {
    return q(djSessionName(l10n::lookup_l10n(language()), djState().sessionName));
}

void DjSessionPickerModel::refresh() {
    const l10n::Language l = language();
    texts_.clear();
    for (const auto& [key, text] : kPickerTexts) texts_.insert(QLatin1String(key), q(djText(l, text)));
    entries_.clear();
    for (const DjMenuEntry& e : djSessionMenu(l, djState()))
        entries_.append(QVariantMap{{QStringLiteral("value"), q(e.value)},
                                    {QStringLiteral("label"), q(e.label)},
                                    {QStringLiteral("enabled"), e.enabled},
                                    {QStringLiteral("checked"), e.checked},
                                    {QStringLiteral("grey"), e.grey},
                                    {QStringLiteral("divider"), e.divider()}});
}

QString DjSessionPickerModel::dialog() const {
    switch (flow_.dialog().kind) {
    // No dialog falls through to the empty string at the end.
    case DjSessionDialog::Kind::none: break;
    case DjSessionDialog::Kind::name: return QStringLiteral("name");
    case DjSessionDialog::Kind::playing: return QStringLiteral("playing");
    case DjSessionDialog::Kind::forget: return QStringLiteral("forget");
    }
    return {};
}

void DjSessionPickerModel::apply(const DjSessionAction& action) {
    // The flow has already moved on when this is called. The signal goes out before the controller
    // check so that an answered dialog closes even when there is no controller to act on.
    emit flowChanged();
    DjController* c = controller();
    if (!c) return;
    const QString value = QString::fromStdString(action.value);
    switch (action.kind) {
    case DjSessionAction::Kind::none: break;
    case DjSessionAction::Kind::open: c->openSession(value); break;
    case DjSessionAction::Kind::create: c->startSession(value); break;
    case DjSessionAction::Kind::rename: c->nameSession(value); break;
    case DjSessionAction::Kind::forget: c->forgetSession(value); break;
    }
}

void DjSessionPickerModel::choose(const QString& value) {
    // Without a controller the choice is dropped before the flow sees it, so no dialog opens that
    // could not be carried out.
    if (!controller()) return;
    apply(flow_.choose(language(), djState(), value.toStdString()));
}

void DjSessionPickerModel::answer(const QVariant& value) {
    DjSessionFlow::Answer a;
    // The exact type decides, not whether a conversion is possible: a session named "true" must
    // stay a text and not become a flag. An undefined value matches neither branch and leaves the
    // default answer, which stands for a cancelled dialog.
    if (value.typeId() == QMetaType::Bool) {
        a = value.toBool();
    } else if (value.typeId() == QMetaType::QString) {
        a = value.toString().toStdString();
    }
    apply(flow_.answer(language(), djState(), a));
}

// --- session bar -------------------------------------------------------------------------------

DjSessionBarModel::DjSessionBarModel(QObject* parent) : DjViewModel(parent) {
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        refresh();
        emit changed();
    });
    refresh();
}

l10n::Language DjSessionBarModel::language() const { return l10n::L10nQml::instance()->current().language(); }

// The whole view is replaced at once, so title, playing and toggleTip come from the same state.
void DjSessionBarModel::refresh() { view_ = djSessionBar(language(), djState()); }

QString DjSessionBarModel::endTip() const { return q(djText(language(), T::barEnd)); }

void DjSessionBarModel::toggle() {
    state::Container* c = effective();
    if (!c) return;
    // The local shared_ptr keeps the owner alive during the call, even if the provider's value is
    // replaced meanwhile.
    if (const std::shared_ptr<playback::DjAudioOwner> owner = c->read(playback::djAudioOwnerProvider))
        playback::run_logged(owner->toggleSession(), QStringLiteral("dj: session bar play"));
}

void DjSessionBarModel::end() {
    state::Container* c = effective();
    if (!c) return;
    // Goes through the provider's notifier and not through the owner itself, so there is no owner
    // to test for null here.
    playback::run_logged(c->notifier(playback::djAudioOwnerProvider).release(), QStringLiteral("dj: session bar end"));
}

void DjSessionBarModel::open() {
    state::Container* c = effective();
    if (!c) return;
    // An exception must not leave a method that QML calls, as Qt does not support throwing through
    // its event handling. A failed navigation is logged and the user stays on the current screen.
    try {
        c->read(router::routerProvider)->go(QStringLiteral("/listen/dj"));
    } catch (const std::exception& e) {
        qCWarning(kvDjSession) << "navigation failed:" << e.what();
    }
}

}  // namespace kestova::dj
