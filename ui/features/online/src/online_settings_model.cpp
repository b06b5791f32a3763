/*
 * Gives QML a view of the stored online settings. The getters keep no copy: they read the
 * container's providers each time, and changed() makes the bindings read again. watch() holds the
 * subscription behind that signal and is renewed when the container changes or the component
 * completes. Writing goes through set(), which saves a full settings value built from the loaded
 * one.
 */
#include "kestova/online/online_settings_model.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_screen_model.hpp"
#include "kestova/router/router.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

namespace {
QString text(std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }
}  // namespace

OnlineSettingsModel::OnlineSettingsModel(QObject* parent) : QObject(parent) {
    // The "Ask" choice is read from the current language, so a language switch must make the
    // bindings read the texts again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &OnlineSettingsModel::changed);
}
OnlineSettingsModel::~OnlineSettingsModel() = default;

void OnlineSettingsModel::componentComplete() {
    complete_ = true;
    watch();
}

void OnlineSettingsModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    watch();
}

// A container set explicitly wins over the one attached to the QML engine. The result is null when
// neither exists, for example for an object made outside QML.
state::Container* OnlineSettingsModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// The old subscription is dropped first, so a replaced container can no longer emit changed()
// here. The engine's container is used only after componentComplete(); an explicit one works
// before that.
void OnlineSettingsModel::watch() {
    settings_ = {};
    state::Container* c = (complete_ || container_) ? effective() : nullptr;
    if (!c) return;
    try {
        settings_ = c->watch(onlineSettingsProvider, [this](const OnlineSettingsState&) { emit changed(); }, true);
    } catch (...) {
        qCWarning(kvOnline) << "online settings:" << state::error_text(std::current_exception());
    }
    emit changed();
}

bool OnlineSettingsModel::loaded() const {
    state::Container* c = effective();
    return c && c->read(onlineSettingsProvider).loaded;
}

// loaded() is true only with a container, so the second effective() is not null. Until loading
// ends this reads false.
bool OnlineSettingsModel::autoObtain() const { return loaded() && effective()->read(onlineSettingsProvider).settings.autoObtain; }
bool OnlineSettingsModel::wifiOnly() const { return loaded() && effective()->read(onlineSettingsProvider).settings.wifiOnly; }
bool OnlineSettingsModel::onlineLyrics() const {
    return loaded() && effective()->read(onlineSettingsProvider).settings.onlineLyrics;
}

bool OnlineSettingsModel::wifiShown() const {
    state::Container* c = effective();
    return c && !c->read(router::desktopShellProvider);
}

QString OnlineSettingsModel::format() const {
    state::Container* c = effective();
    // This check also covers a null c, which is used below without another test.
    if (!loaded()) return QStringLiteral("ask");
    // A saved id that no offer has shows as "ask"; the stored value stays as it is.
    const QString saved = c->read(onlineSettingsProvider).settings.format;
    try {
        for (const api::OnlineOffer& o : c->read(onlineApiProvider)->offers())
            if (QString::fromStdString(o.id) == saved) return saved;
    } catch (...) {
        qCWarning(kvOnline) << "online settings: offers:" << state::error_text(std::current_exception());
    }
    return QStringLiteral("ask");
}

QVariantList OnlineSettingsModel::formatChoices() const {
    QVariantList out{QVariantMap{{QStringLiteral("value"), QStringLiteral("ask")},
                                 {QStringLiteral("text"), text(l10n::L10nQml::instance()->current().onlineAsk())}}};
    state::Container* c = effective();
    if (!c) return out;
    try {
        for (const api::OnlineOffer& o : c->read(onlineApiProvider)->offers())
            out.push_back(QVariantMap{{QStringLiteral("value"), QString::fromStdString(o.id)},
                                      {QStringLiteral("text"), offerText(o)}});
    } catch (...) {
        qCWarning(kvOnline) << "online settings: offers:" << state::error_text(std::current_exception());
    }
    return out;
}

// Nothing is saved before loading ends, since defaults would then replace the stored values. An
// unknown field name returns without saving.
void OnlineSettingsModel::set(const QString& field, const QVariant& value) {
    state::Container* c = effective();
    if (!c || !loaded()) return;
    auto& store = c->notifier(onlineSettingsProvider);
    OnlineSettings next = store.state().settings;
    if (field == QLatin1String("autoObtain")) next.autoObtain = value.toBool();
    else if (field == QLatin1String("wifiOnly")) next.wifiOnly = value.toBool();
    else if (field == QLatin1String("onlineLyrics")) next.onlineLyrics = value.toBool();
    else if (field == QLatin1String("format")) next.format = value.toString();
    else return;
    store.save(next);
}

}  // namespace kestova::online
