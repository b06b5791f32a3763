// Laid over the players: the online error card while the current online entry failed, else the
// playback error card while the current snapshot carries an error, else nothing.
import QtQuick
import Kestova.Views

Item {
    id: root

    PlaybackErrorState { id: errorState }

    Loader {
        objectName: "onlineErrorLoader"
        anchors.centerIn: parent
        width: Math.min(520, root.width - 48)
        active: errorState.onlineFailed
        sourceComponent: OnlineErrorView { state: errorState }
    }
    Loader {
        anchors.centerIn: parent
        width: Math.min(520, root.width - 48)
        active: !errorState.onlineFailed && errorState.hasError
        sourceComponent: PlaybackErrorView { state: errorState }
    }
}
