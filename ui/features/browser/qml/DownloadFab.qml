// The phone browser's download button: an accent pill 52 px high with a shadow, the download icon
// (a small spinner while busy), "Download · " and the count, a thin divider and a caret. A tap
// opens the formats; a long press downloads the main media in the default format. It stays
// active while busy (a second quick download is ignored by the model).
import QtQuick
import Qt5Compat.GraphicalEffects
import Kestova.Design
import Kestova.Controls
import Kestova.L10n

Item {
    id: root
    objectName: "downloadFab"

    property int count: 0
    property bool busy: false
    property string label

    signal tapped()
    signal longPressed()

    implicitWidth: row.implicitWidth + 44
    implicitHeight: 52

    // The software renderer has no shader effects: there the glow is a plain, wider translucent pill.
    readonly property bool plain: GraphicsInfo.api === GraphicsInfo.Software

    Rectangle {
        visible: root.plain
        anchors.fill: pill
        anchors.margins: -3
        anchors.topMargin: -1
        anchors.bottomMargin: -5
        radius: height / 2
        color: Qt.rgba(0, 0, 0, KvTheme.colors.dark ? 0.35 : 0.14)
    }
    RectangularGlow {
        visible: !root.plain
        anchors.fill: pill
        glowRadius: 10
        spread: 0.1
        cornerRadius: pill.radius + glowRadius
        color: Qt.rgba(0, 0, 0, KvTheme.colors.dark ? 0.5 : 0.22)
    }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        color: KvTheme.colors.accent
    }
    Pressable {
        anchors.fill: parent
        radius: height / 2
        semanticLabel: root.label
        Accessible.description: L10n.texts.phoneBrowserLongPress
        onTapped: root.tapped()
        onLongPressed: root.longPressed()
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Item {
                width: 20; height: 20
                anchors.verticalCenter: parent.verticalCenter
                KvIcon { anchors.centerIn: parent; visible: !root.busy; icon: KvIcons.regular(0xE20C); size: 20; color: KvTheme.onAccent }
                Rectangle {  // the spinner: a ring with a gap, turning
                    objectName: "downloadFabSpinner"
                    visible: root.busy
                    anchors.centerIn: parent
                    width: 16; height: 16; radius: 8
                    color: "transparent"
                    border.width: 2
                    border.color: KvTheme.onAccent
                    Rectangle { x: 9; y: -1; width: 7; height: 7; color: pill.color }
                    RotationAnimation on rotation { running: root.busy; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                textFormat: Text.PlainText
                font.family: KvType.labelStrong.font.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: KvTheme.onAccent
                Accessible.ignored: true
            }
            Rectangle { width: 1; height: 22; anchors.verticalCenter: parent.verticalCenter; color: Qt.rgba(1, 1, 1, 0.35) }
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE13C); size: 16; color: KvTheme.onAccent }
        }
    }
}
