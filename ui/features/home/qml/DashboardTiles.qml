// The random album tile (when there is one) and the "Today" tile with today's listening minutes.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Row {
    id: root
    objectName: "dashTiles"
    property var album: null
    property string today
    property var home: null
    readonly property int count: album ? 2 : 1
    spacing: 10
    height: 108

    MorphButton {
        objectName: "randomAlbumTile"
        visible: root.album !== null && root.album !== undefined
        width: (root.width - 10) / 2
        height: 108
        restRadius: 26
        pressedRadius: 34
        color: HomeStyle.tile
        semanticLabel: L10n.texts.homeTileRandomAlbum + ", " + (root.album ? root.album.name : "")
        onTapped: root.home.playRandomAlbum()
        Item {
            id: albumCover
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 60; height: 60
            CoverArt {
                size: 60
                radius: 16
                seed: root.album ? root.album.seed : 0
                path: root.album ? root.album.cover : ""
            }
            Rectangle {
                x: 60 - 26 + 6
                y: 60 - 26 + 6
                width: 26; height: 26; radius: 13
                color: HomeStyle.tile
                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE422); size: 14; color: KvTheme.colors.text }
            }
        }
        Column {
            anchors.left: albumCover.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            HomeText { size: 13.5; width: parent.width; maximumLineCount: 2; wrapMode: Text.WordWrap; color: KvTheme.colors.textSecondary; text: L10n.texts.homeTileRandomAlbum }
            HomeText { role: "cardTitle"; size: 16; width: parent.width; maximumLineCount: 2; wrapMode: Text.WordWrap; text: root.album ? root.album.name : "" }
        }
    }
    MorphButton {
        objectName: "todayTile"
        width: root.count === 2 ? (root.width - 10) / 2 : root.width
        height: 108
        restRadius: 26
        pressedRadius: 34
        color: HomeStyle.tile
        actionable: false
        semanticLabel: L10n.texts.homeTileToday + ", " + root.today
        Rectangle {
            id: todayMark
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 60; height: 60; radius: 18
            color: KvTheme.colors.text
            KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE472); size: 26; color: KvTheme.colors.background }
        }
        Column {
            anchors.left: todayMark.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            HomeText { size: 13.5; width: parent.width; maximumLineCount: 2; wrapMode: Text.WordWrap; color: KvTheme.colors.textSecondary; text: L10n.texts.homeTileToday }
            HomeText { objectName: "todayValue"; role: "cardTitle"; size: 16; width: parent.width; maximumLineCount: 2; wrapMode: Text.WordWrap; text: root.today }
        }
    }
}
