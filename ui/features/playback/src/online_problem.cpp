#include "kestova/playback/online_problem.hpp"

#include "kestova/playback/queue_controller.hpp"

namespace kestova::playback {

namespace {
QString s(std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }
}  // namespace

ProblemText onlineProblemText(const l10n::L10n& tx, OnlineFailureKind kind) {
    switch (kind) {
        case OnlineFailureKind::tools: return {QString(), QStringLiteral("tools"), s(tx.onlineToolsTitle())};
        case OnlineFailureKind::network: return {QString(), QStringLiteral("network"), s(tx.onlineNetworkTitle())};
        case OnlineFailureKind::slow: return {QString(), QStringLiteral("slow"), s(tx.onlineSlowTitle())};
        case OnlineFailureKind::blocked:
            return {s(tx.onlineBlockedHint()), QStringLiteral("slow"), s(tx.onlineBlockedTitle())};
        default: return {s(tx.onlineFailedHint()), QStringLiteral("failed"), s(tx.onlineFailedTitle())};
    }
}

std::vector<ProblemAction> onlineProblemActions(const l10n::L10n& tx, OnlineFailureKind kind) {
    if (kind == OnlineFailureKind::tools)
        return {{s(tx.onlineInstallTools()), QStringLiteral("tools"), true, QStringLiteral("tools")}};
    std::vector<ProblemAction> out{{s(tx.onlineRetry()), QStringLiteral("retry"), true, QString()}};
    if (kind == OnlineFailureKind::network)
        out.push_back({s(tx.onlineSeeTracks()), QStringLiteral("tracks"), false, QStringLiteral("music")});
    return out;
}

QString OnlineFailureInfo::text() const {
    const QString name = OnlineFailure::kindName(kind);
    return detail.isEmpty() ? name : name + QStringLiteral(": ") + detail;
}

const state::Provider<std::optional<OnlineFailureInfo>> onlineFailureProvider =
    state::Provider<std::optional<OnlineFailureInfo>>([](state::Ref ref) -> std::optional<OnlineFailureInfo> {
        const OnlinePlayback& online = ref.watch(onlinePlaybackProvider);
        const QueueState& queue = ref.watch(queueProvider);
        if (!online.failureKind || !online.entry || online.entry != queue.currentRef()) return std::nullopt;
        return OnlineFailureInfo{*online.failureKind, online.failure.value_or(QString())};
    }).named("onlineFailure");

}  // namespace kestova::playback
