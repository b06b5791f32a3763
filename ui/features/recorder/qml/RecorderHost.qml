// Around the app: while the recorder has turned the window into its bar, shows the bar instead of
// the app (the app stays laid out off stage at 1280 × 800, so its pages keep their state), and
// shows the recorder's notices.
import QtQuick
import Kestova.Recorder

Item {
    id: host
    default property alias content: app.data

    RecorderHostModel { id: model }

    Item {
        id: app
        width: model.barShown ? 1280 : host.width
        height: model.barShown ? 800 : host.height
        visible: !model.barShown
        enabled: !model.barShown
    }

    Loader {
        anchors.fill: parent
        active: model.barShown
        sourceComponent: RecorderBar {}
    }
}
