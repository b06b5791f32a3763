/*
 * The queue's state is sent over the taskbar channel as button flags and localised tips, and
 * button presses coming back become queue commands. TaskbarSync first reads the provider that
 * installs the press handler, then follows the queue, the playback snapshot and the language, each
 * of which leads to sync. There the state is turned into compact JSON and compared with the text
 * last accepted and the one awaiting a reply, to avoid repeated updates.
 */
#include "kestova/playback/taskbar_sync.hpp"

#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <exception>

#include "kestova/app_services/channels.hpp"
#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::playback {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool is_playing(state::Container& c) { return currentSnapshot(c).status == PlaybackStatus::playing; }
}  // namespace

QVariantMap taskbar_state(const QueueState& queue, bool playing, const l10n::L10n& texts) {
    // A current entry enables the buttons, and "previous" with them, even at the start of the
    // queue; only "next" asks the queue whether there is somewhere to go. The tips travel as a
    // list without names, so their order is part of the message.
    const bool enabled = queue.current() != nullptr;
    return QVariantMap{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("playing"), playing},
        {QStringLiteral("hasPrevious"), enabled},
        {QStringLiteral("hasNext"), queue.hasNext()},
        {QStringLiteral("tips"), QVariantList{q(texts.barPrevious()), q(texts.barPlay()), q(texts.barPause()),
                                               q(texts.barNext())}},
    };
}

// Serves only as a key for comparison, as sync sends the map itself. The keys are sorted, so equal
// states give equal texts.
QString taskbar_text(const QVariantMap& state) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(state)).toJson(QJsonDocument::Compact));
}

// Read for its effect, not its value, which is always true: building it installs the handler and
// disposing of it puts an empty one in its place.
const state::Provider<bool> taskbarButtonsProvider = state::Provider<bool>([](state::Ref ref) {
    // The handler can be called after the container is gone; the guarded pointer is then null and
    // the press is dropped.
    QPointer<state::Container> container = &ref.container();
    const QString end = app::ui_end(app::kTaskbarChannel);
    app::Messenger::instance().setHandler(end, [container](const QString& method, const QVariant& argument,
                                                           app::ReplyFn reply) {
        // Answers before the press is looked at, so the sender learns only that it arrived, not
        // whether the command was known or succeeded.
        reply(app::ChannelReply::ok());
        if (method != QLatin1String("pressed") || !container || argument.typeId() != QMetaType::QString) return;
        const QString button = argument.toString();
        // Catches what is thrown while a command is being started, such as by the lookup of the
        // notifier, so that nothing escapes into the messenger.
        try {
            QueueController& queue = container->notifier(queueProvider);
            if (button == QLatin1String("previous")) {
                run_logged(queue.previous(), QStringLiteral("taskbar: previous"));
            } else if (button == QLatin1String("toggle")) {
                run_logged(queue.togglePlay(), QStringLiteral("taskbar: play/pause"));
            } else if (button == QLatin1String("next")) {
                run_logged(queue.next(), QStringLiteral("taskbar: next"));
            }
        } catch (...) {
            qWarning("taskbar: %s failed: %s", qPrintable(button), qPrintable(state::error_text(std::current_exception())));
        }
    });
    ref.onDispose([end] { app::Messenger::instance().setHandler(end, {}); });
    return true;
}).named("taskbarButtons");

TaskbarSync::TaskbarSync(state::Container& container, QObject* parent) : QObject(parent), container_(&container) {
    // A failure here is only logged: the object is still built, follows the language and makes its
    // first sync below.
    try {
        container.read(taskbarButtonsProvider);
        queueWatch_ = container.watch(queueProvider, [this](const QueueState&) { sync(); });
        snapshotWatch_ = container.watch(playbackProvider, [this](const auto&) { sync(); });
    } catch (...) {
        qWarning("taskbar: following the queue failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] { sync(); });
    sync();
}

void TaskbarSync::sync() {
    if (!container_) return;
    try {
        const QVariantMap map =
            taskbar_state(container_->read(queueProvider), is_playing(*container_), l10n::L10nQml::instance()->current());
        const QString text = taskbar_text(map);
        if (text == lastSent_ || (inFlight_ && *inFlight_ == text)) return;
        inFlight_ = text;
        // The reply may come after this object is destroyed, so the callback goes through a
        // guarded pointer and not through this.
        QPointer<TaskbarSync> self(this);
        app::Messenger::instance().invoke(QString::fromLatin1(app::kTaskbarChannel), QStringLiteral("update"), map,
                                          [self, text](const app::ChannelReply& r) {
                                              if (!self) return;
                                              // A newer update may have taken the place of this
                                              // one while it was under way. Its text must then
                                              // stay marked as pending, so a reply clears only its
                                              // own.
                                              if (self->inFlight_ == text) self->inFlight_.reset();
                                              if (r.succeeded()) {
                                                  self->lastSent_ = text;
                                              } else {
                                                  // A refused update leaves the last accepted text
                                                  // alone, so the next sync tries the same state
                                                  // again. Nothing here repeats it before that.
                                                  qInfo("taskbar: update not taken (%d %s)", static_cast<int>(r.kind),
                                                        qPrintable(r.code));
                                              }
                                          });
    } catch (...) {
        qWarning("taskbar: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

}  // namespace kestova::playback
