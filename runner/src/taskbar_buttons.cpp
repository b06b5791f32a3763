/*
 * Keeps the latest playback state the UI sends for the toolbar buttons and derives from it what
 * each button would show. The channel handler passes an "update" to apply_taskbar_update(), which
 * writes the single stored state that taskbar_state() exposes read-only. thumb_buttons() and
 * press_argument() are pure functions tied together by the button ids.
 */
#include "taskbar_buttons.hpp"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include "channel_args.hpp"
#include "kestova/app_services/channels.hpp"

namespace kestova::runner {

namespace {
// Created on first use and kept until the process ends, so references to it stay valid.
TaskbarButtonState& stored_state() {
    static TaskbarButtonState state;
    return state;
}
}  // namespace

bool apply_taskbar_update(TaskbarButtonState& state, const QVariant& argument) {
    // The type is tested before the first write, so a refused argument cannot leave the state half
    // changed.
    if (argument.typeId() != QMetaType::QVariantMap) return false;
    const QVariantMap map = argument.toMap();
    // Flags do not carry over: a key missing from this update becomes false, while tips keep their
    // earlier text.
    state.enabled = MapBool(map, "enabled");
    state.playing = MapBool(map, "playing");
    state.hasPrevious = MapBool(map, "hasPrevious");
    state.hasNext = MapBool(map, "hasNext");
    const QVariant tips = map.value(QStringLiteral("tips"));
    if (tips.typeId() == QMetaType::QVariantList || tips.typeId() == QMetaType::QStringList) {
        const QVariantList list = tips.toList();
        // The list ["Back", 7, "Halt"] sets tips 0 and 2 and leaves 1 and 3 alone.
        for (int i = 0; i < 4 && i < list.size(); ++i)
            if (list[i].typeId() == QMetaType::QString) state.tips[i] = list[i].toString();
    }
    return true;
}

std::array<ThumbButton, 3> thumb_buttons(const TaskbarButtonState& s) {
    using Shown = ThumbButton::Shown;
    // `enabled` outranks the rest: when it is false, even a button that could act is hidden, not
    // disabled.
    const auto shown = [&](bool can) { return !s.enabled ? Shown::hidden : can ? Shown::enabled : Shown::disabled; };
    return {ThumbButton{1, u'\uE892', s.tips[0], shown(s.hasPrevious)},
            ThumbButton{2, s.playing ? u'\uE769' : u'\uE768', s.playing ? s.tips[2] : s.tips[1], shown(true)},
            ThumbButton{3, u'\uE893', s.tips[3], shown(s.hasNext)}};
}

std::optional<QString> press_argument(int buttonId) {
    // These ids must match the ones given out in thumb_buttons().
    switch (buttonId) {
    case 1: return QStringLiteral("previous");
    case 2: return QStringLiteral("toggle");
    case 3: return QStringLiteral("next");
    default: return std::nullopt;
    }
}

const TaskbarButtonState& taskbar_state() { return stored_state(); }

void install_taskbar_channel() {
    // The handler captures nothing and reaches the state through stored_state(), so it depends on
    // no object's lifetime.
    app::Messenger::instance().setHandler(
        QString::fromLatin1(app::kTaskbarChannel), [](const QString& method, const QVariant& argument, app::ReplyFn reply) {
            if (method != QLatin1String("update")) {
                reply(app::ChannelReply::notImplemented());
                return;
            }
            if (!apply_taskbar_update(stored_state(), argument)) {
                reply(app::ChannelReply::failure(QStringLiteral("bad-arguments")));
                return;
            }
            // No thumbnail toolbar here: the state is kept and nothing is shown.
            reply(app::ChannelReply::ok());
        });
}

}  // namespace kestova::runner
