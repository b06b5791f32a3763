// The failure of the current online entry as a danger card: the problem's title and hint, the
// entry's title with the failure's text as detail, "Retry" (loads the entry again) and "Skip to
// next" while the queue has a next entry. `state` is a PlaybackErrorState.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

ErrorCard {
    id: root

    required property PlaybackErrorState state

    width: Math.min(520, parent ? parent.width : 520)
    tone: "danger"
    title: state.onlineTitle
    message: state.onlineMessage
    detail: state.onlineDetail
    actions: {
        var out = [{ label: L10n.texts.onlineRetry, primary: true, onTap: function() { root.state.retry() } }]
        if (state.hasNext)
            out.push({ label: L10n.texts.skipToNext, primary: false, onTap: function() { root.state.next() } })
        return out
    }
    copyLabel: L10n.texts.copyDetails
    copiedMessage: L10n.texts.detailsCopied
}
