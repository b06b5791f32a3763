// Laid over the players: the playback error card while the current snapshot carries an error,
// else nothing. (Online playback failures join here once online playback exists.)
import QtQuick
import Kestova.Views

Item {
    id: root

    PlaybackErrorState { id: errorState }

    Loader {
        anchors.centerIn: parent
        width: Math.min(520, root.width - 48)
        active: errorState.hasError
        sourceComponent: PlaybackErrorView { state: errorState }
    }
}
