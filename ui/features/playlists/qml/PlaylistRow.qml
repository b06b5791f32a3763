// One entry of a playlist: drag handle, cover, title over the artist line, album, duration and
// the remove button. The view owns the drag; the row reports pointer moves on its handle.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Covers

Item {
    id: row
    required property int index
    required property double mediaId
    required property string title
    required property string second
    required property string album
    required property string duration
    required property bool missing
    required property string cover
    required property bool selected
    required property bool playing
    property bool compact: false
    property bool lifted: false
    readonly property var t: L10n.texts

    signal tapped(int index)
    signal doubleTapped(int index)
    signal removeRequested(int index)
    signal stepRequested(int index, int step)
    signal dragMoved(int index, real y)
    signal dragEnded(int index, real y)

    height: compact ? 60 : 48
    opacity: missing ? 0.72 : 1
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selected: selected
    Accessible.onDecreaseAction: row.stepRequested(row.index, -1)
    Accessible.onIncreaseAction: row.stepRequested(row.index, 1)

    Rectangle {
        anchors.fill: parent
        radius: row.lifted ? 12 : 8
        color: row.selected ? KvTheme.colors.accentSoft : mouse.containsMouse ? KvTheme.colors.hover : "transparent"
        border.width: row.selected || row.lifted ? 1 : 0
        border.color: KvTheme.colors.accentLine
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.tapped(row.index)
        onDoubleClicked: row.doubleTapped(row.index)
    }

    MouseArea {
        id: handle
        objectName: "dragHandle"
        x: 0; width: 28; height: parent.height
        cursorShape: Qt.OpenHandCursor
        preventStealing: true
        onPositionChanged: (m) => { if (pressed) row.dragMoved(row.index, mapToItem(row, m.x, m.y).y) }
        onReleased: (m) => row.dragEnded(row.index, mapToItem(row, m.x, m.y).y)
        KvIcon {
            anchors.centerIn: parent
            icon: KvIcons.regular(0xEAE2); size: 16; color: KvTheme.colors.textFaint
        }
    }
    CoverArt {
        id: coverArt
        x: 32; anchors.verticalCenter: parent.verticalCenter
        size: 36; radius: 8; seed: row.mediaId
        path: row.cover
    }
    Column {
        id: titles
        x: 80
        width: (row.compact ? row.width - 80 - 130 : (row.width - 80 - 150) * 0.6)
        anchors.verticalCenter: parent.verticalCenter
        KvText {
            width: parent.width
            text: row.title
            color: row.playing ? KvTheme.colors.playText : KvTheme.colors.text
            elide: Text.ElideRight
        }
        KvText {
            width: parent.width
            style: KvType.caption
            text: row.missing ? row.t.playlistMissingFile : row.second
            color: row.missing ? KvTheme.colors.warning : KvTheme.colors.textMuted
            elide: Text.ElideRight
        }
    }
    KvText {
        visible: !row.compact
        x: titles.x + titles.width + 12
        width: row.width - x - 150
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.bodySm; color: KvTheme.colors.textMuted
        text: row.album
        elide: Text.ElideRight
    }
    KvText {
        anchors.right: removeButton.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.mono; color: KvTheme.colors.textMuted
        text: row.duration
    }
    IconButton {
        id: removeButton
        objectName: "removeEntry"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(0xE32A)
        label: row.t.playlistRemoveEntry
        semanticLabel: row.t.playlistRemoveEntry + " " + row.title
        onTapped: row.removeRequested(row.index)
    }
}
