// The three counters: never played, favourites and added this month, each counting up to its
// number (plain digits at once with reduced motion).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Home

Row {
    id: root
    objectName: "counters"
    property var counters: []
    property var home: null
    spacing: 10
    height: 108
    Repeater {
        model: root.counters
        MorphButton {
            id: tile
            required property var modelData
            required property int index
            objectName: "counter" + index
            width: (root.width - 20) / 3
            height: 108
            restRadius: 24
            pressedRadius: 32
            color: HomeStyle.tile
            semanticLabel: count.text + " " + modelData.label
            onTapped: root.home.go(modelData.route)
            Column {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                spacing: 2
                KvText {
                    id: count
                    objectName: "countUp"
                    property real shown: KvMotion.reduced ? tile.modelData.value : 0
                    style: KvType.display
                    size: 32
                    font.weight: 500
                    width: parent.width
                    elide: Text.ElideRight
                    text: KvMotion.reduced ? String(Math.round(tile.modelData.value))
                                           : root.home.formatCount(Math.round(shown))
                    Component.onCompleted: if (!KvMotion.reduced) shown = Qt.binding(() => tile.modelData.value)
                    Behavior on shown {
                        enabled: !KvMotion.reduced
                        NumberAnimation { duration: 900; easing.type: Easing.OutCubic }
                    }
                }
                KvText {
                    width: parent.width
                    style: KvType.body
                    size: 13.5
                    heightFactor: 1.2
                    color: KvTheme.colors.textSecondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: tile.modelData.label
                }
            }
        }
    }
}
