// The bar that the desktop shell shows at the bottom of every ordinary screen while the DJ mix
// owns the audio, in place of the playback bar: it names the party and the audible track, plays
// or pauses the whole party, ends the DJ session, and leads back to the DJ screen when tapped
// anywhere else. It follows the app's theme (a surface of the app's colours).
import QtQuick
import Kestova.Controls
import Kestova.Design
import Kestova.Dj

Pressable {
    id: bar
    objectName: "djSessionBar"

    property real windowWidth: width

    implicitHeight: 64
    height: 64
    semanticLabel: vm.title
    hoverColor: KvTheme.colors.hover
    onTapped: vm.open()

    DjSessionBarModel { id: vm }

    Rectangle {
        anchors.fill: parent
        z: -1
        color: KvTheme.colors.surface
        Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
    }

    KvIcon {
        id: lead
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        icon: 0xECAC
        size: 24
        color: KvTheme.colors.accentText
    }
    Text {
        objectName: "djSessionBarTitle"
        anchors.left: lead.right
        anchors.leftMargin: 14
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        font: KvType.body.font
        color: KvTheme.colors.text
        text: vm.title
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        IconButton {
            objectName: "djSessionBarToggle"
            width: 40; height: 40
            radius: 20
            icon: vm.playing ? 0xE39E : 0xE3D0
            iconSize: 20
            iconColor: KvTheme.colors.text
            hoverColor: KvTheme.colors.surfaceRaised
            label: vm.toggleTip
            onTapped: vm.toggle()
        }
        IconButton {
            objectName: "djSessionBarEnd"
            width: 40; height: 40
            radius: 20
            icon: 0xE46C
            iconSize: 20
            iconColor: KvTheme.colors.textMuted
            hoverColor: KvTheme.colors.surfaceRaised
            label: vm.endTip
            onTapped: vm.end()
        }
    }
}
