// What the library knows about one track, read-only and selectable: show(item).
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: sheet
    objectName: "trackInfo"
    visible: false
    z: 300
    property var item: ({})
    property var rows: []
    TrackActions { id: actions }

    function show(it) { item = it; rows = actions.infoRows(it); visible = true; box.forceActiveFocus() }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: sheet.visible = false } }
    Rectangle {
        id: box
        width: Math.min(560, parent.width)
        height: Math.min(flick.contentHeight + 24, parent.height * 0.9)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        radius: 32
        color: KvTheme.colors.surfaceRaised
        Keys.onEscapePressed: sheet.visible = false
        MouseArea { anchors.fill: parent }
        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 12
            contentHeight: column.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                width: parent.width
                spacing: 3
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: KvTheme.colors.border }
                Item { width: 1; height: 10 }
                Row {
                    spacing: 14
                    Rectangle {
                        width: 64; height: 64; radius: 16; clip: true
                        color: KvTheme.colors.placeholder
                        Image { anchors.fill: parent; visible: !!sheet.item.thumbnail; source: KvViews.fileUrl(sheet.item.thumbnail || ""); sourceSize: Qt.size(128, 128); fillMode: Image.PreserveAspectCrop }
                    }
                    KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.heading; text: L10n.texts.sheetTrackInfo }
                }
                Item { width: 1; height: 10 }
                Repeater {
                    model: sheet.rows
                    Rectangle {
                        required property var modelData
                        required property int index
                        readonly property bool first: index === 0
                        readonly property bool last: index === sheet.rows.length - 1
                        width: column.width
                        height: valueText.implicitHeight + 34
                        color: KvTheme.colors.surface
                        radius: 6
                        // Corner radii: 24 at the group's outer corners.
                        Rectangle { visible: parent.first || parent.last; anchors.fill: parent; radius: 24; color: parent.color }
                        Rectangle { visible: parent.first && !parent.last; y: parent.height / 2; width: parent.width; height: parent.height / 2; radius: 6; color: parent.color }
                        Rectangle { visible: parent.last && !parent.first; width: parent.width; height: parent.height / 2; radius: 6; color: parent.color }
                        KvText { x: 18; y: 10; style: KvType.caption; color: KvTheme.colors.textMuted; text: parent.modelData.label }
                        TextEdit {
                            id: valueText
                            x: 18; y: 26
                            width: parent.width - 36
                            readOnly: true
                            selectByMouse: true
                            cursorVisible: false
                            wrapMode: TextEdit.WrapAnywhere
                            textFormat: TextEdit.PlainText
                            color: KvTheme.colors.text
                            font.pixelSize: 14
                            font.family: KvType.body.font.family
                            text: parent.modelData.value
                        }
                    }
                }
            }
        }
    }
}
