// The library's phone header: the title, the pill search field that opens the search page on top
// of the current one, and the tab strip of the library (`route` marks the active tab).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Column {
    id: header
    property string route
    property string title: ""
    readonly property var t: L10n.texts
    width: parent ? parent.width : 0
    spacing: 12

    PhoneLibrary { id: lib; watchCounts: true }

    Item { width: 1; height: 4 }
    KvText {
        objectName: "phoneHeaderTitle"
        x: 20
        width: header.width - 40
        style: KvType.display
        elide: Text.ElideRight
        maximumLineCount: 1
        text: header.title.length > 0 ? header.title : header.t.phoneLibraryTitle
    }
    Pressable {
        objectName: "phoneSearch"
        x: 20
        width: header.width - 40
        height: 48
        radius: 999
        pressScale: 0.98
        semanticLabel: header.t.searchHint
        onTapped: lib.push("/listen/search")
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: KvTheme.colors.dark ? KvTheme.colors.surface
                 : Qt.tint(KvTheme.colors.background, Qt.rgba(KvTheme.colors.text.r, KvTheme.colors.text.g, KvTheme.colors.text.b, 0.07))
        }
        Row {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 36
            spacing: 10
            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE30C); size: 18; color: KvTheme.colors.textMuted }
            KvText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28
                style: KvType.body
                color: KvTheme.colors.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                text: header.t.searchHint
            }
        }
    }
    LibraryTabs { route: header.route }

    // Five tabs; a count follows the label once the library counts are known.
    component LibraryTabs: Item {
        id: strip
        property string route
        width: header.width
        height: 52
        Flickable {
            anchors.fill: parent
            contentWidth: tabRow.implicitWidth + 40
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: tabRow
                x: 20
                height: parent.height
                spacing: 22
                // The model is the fixed list of routes: labels and counts are bindings of each
                // tab, so a new count or language updates the tabs instead of making them again.
                Repeater {
                    model: ["/listen", "/listen/music/tracks", "/listen/music/albums", "/listen/music/artists",
                            "/listen/music/playlists"]
                    Pressable {
                        id: tab
                        required property string modelData
                        readonly property string route: modelData
                        readonly property string label: route === "/listen" ? header.t.navHome
                            : route === "/listen/music/tracks" ? header.t.navTracks
                            : route === "/listen/music/albums" ? header.t.navAlbums
                            : route === "/listen/music/artists" ? header.t.navArtists
                            : header.t.navPlaylists
                        readonly property int count: !lib.hasCounts ? -1
                            : route === "/listen/music/tracks" ? lib.tracksCount
                            : route === "/listen/music/albums" ? lib.albumsCount
                            : route === "/listen/music/artists" ? lib.artistsCount
                            : -1
                        readonly property bool active: route === strip.route
                            || (route === "/listen/music/tracks" && strip.route === "/listen/music/favorites")
                        readonly property string countText: count >= 0 ? String(count) : ""
                        objectName: "phoneTab:" + route
                        width: tabLabel.implicitWidth + (countText.length > 0 ? countLabel.implicitWidth + 6 : 0)
                        height: strip.height
                        actionable: !active
                        selected: active
                        cursorShape: active ? Qt.ArrowCursor : Qt.PointingHandCursor
                        semanticLabel: countText.length > 0 ? label + " " + countText : label
                        onTapped: lib.go(route)
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            KvText {
                                id: tabLabel
                                style: KvType.label
                                size: 16
                                font.weight: tab.active ? 650 : 500
                                color: tab.active ? KvTheme.colors.text : KvTheme.colors.textSecondary
                                text: tab.label
                            }
                            KvText {
                                id: countLabel
                                visible: tab.countText.length > 0
                                style: KvType.label
                                size: 16
                                color: tab.active ? KvTheme.colors.text : KvTheme.colors.textMuted
                                text: tab.countText
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: 3
                            radius: 1.5
                            width: tab.active ? tab.width : Math.max(0, tab.width - 60)
                            color: tab.active ? KvTheme.colors.text : "transparent"
                            Behavior on width { NumberAnimation { duration: KvMotion.reduced ? 120 : 240; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
                            Behavior on color { ColorAnimation { duration: KvMotion.reduced ? 120 : 240; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
                        }
                    }
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: KvTheme.colors.divider }
    }
}
