// One recent recording: a tile, the name and format, whether the file is still there, its length
// and size, and Play, Convert, Show in folder and Remove.
import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Controls
import Kestova.L10n
import Kestova.ToolsStyle

Rectangle {
    id: row
    property var entry
    signal play()
    signal convert()
    signal showInFolder()
    signal remove()
    readonly property var t: L10n.texts
    height: 60
    radius: 8
    color: "#1F2023"
    border.color: "#2B2D31"

    component Action: Pressable {
        id: a
        property int icon: 0
        property string label
        width: 34; height: 34; radius: 6
        hoverColor: "#2B2D31"
        semanticLabel: label
        tooltip: label
        opacity: actionable ? 1 : 0.4
        KvIcon { anchors.centerIn: parent; icon: a.icon; size: 17; color: "#B4B6BB" }
    }

    Rectangle {
        id: tile
        x: 10; anchors.verticalCenter: parent.verticalCenter
        width: 64; height: 36; radius: 5
        color: "#2B2D31"
        KvIcon { anchors.centerIn: parent; icon: 0xE4DA; size: 18; color: "#8A8D93" }
    }
    Column {
        anchors.left: tile.right; anchors.leftMargin: 12
        anchors.right: status.left; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TkText { width: parent.width; tk: Tk.text(13, { weight: 500 }); elide: Text.ElideRight; text: row.entry.name }
        KvText { style: KvType.mono; size: 11; color: "#8A8D93"; text: row.entry.format }
    }
    Row {
        id: status
        anchors.right: detail.left; anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: row.entry.exists ? 0xE184 : 0xE4E0; size: 15; color: row.entry.exists ? KvTheme.accent : KvTheme.toolsDarkColors.warning }
        TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12, { c: row.entry.exists ? "#B4B6BB" : "#E8B04B" }); text: row.entry.exists ? row.t.recSaved : row.t.recFileNotFound }
    }
    KvText {
        id: detail
        anchors.right: actions.left; anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.mono; size: 12; color: "#8A8D93"
        text: row.entry.detail
    }
    Row {
        id: actions
        anchors.right: parent.right; anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Action { objectName: "recentPlay"; icon: 0xE3D0; label: row.t.recPlay; actionable: row.entry.exists; onTapped: row.play() }
        Action { objectName: "recentConvert"; icon: 0xE094; label: row.t.recConvert; actionable: row.entry.exists; onTapped: row.convert() }
        Action { objectName: "recentShow"; icon: 0xE256; label: row.t.recShowInFolder; actionable: row.entry.exists; onTapped: row.showInFolder() }
        Action { objectName: "recentRemove"; icon: 0xE4A6; label: row.t.recRemove; onTapped: row.remove() }
    }
}
