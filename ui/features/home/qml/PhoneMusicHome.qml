// The music home page: one scrolling list of sections built from the phone home snapshot, with a
// "Shuffle all" button in a strip below it. `wide` is the desktop form ("Home", 12 px side insets, the
// dashboard in two columns); `leading` views (components) follow the title and replace the hero.
// The view model (MusicHomeModel) gives the items in order and every section's values.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Item {
    id: page
    objectName: "phoneMusicHome"
    property bool wide: false
    property var leading: []
    readonly property var t: L10n.texts
    readonly property var v: music.view
    readonly property bool scrolled: list.contentY - list.originY > 120
    // Items rise in once, when first built; a rebuild or a scroll back does not replay them.
    property var revealed: ({})

    MusicHomeModel {
        id: music
        host: page
        wide: page.wide
        leadingCount: page.leading.length
    }

    LibraryErrorView {
        anchors.fill: parent
        visible: !music.hasData && music.error.length > 0
        error: music.error
        onRetry: music.retry()
    }
    SkeletonGrid {
        anchors.fill: parent
        visible: !music.hasData && music.error.length === 0
        aspectRatio: 1.0
        tileWidth: 160
        inset: 20
    }

    // The strip at the bottom that holds the "Shuffle all" button: the list stops above it, so the
    // button never lies over a card's title, and the list's end keeps 110 px of room above the
    // page's bottom edge as without the button.
    readonly property bool shuffleShown: music.hasData && !music.isEmpty
    readonly property real fabStrip: shuffleShown ? fab.height + 2 * 16 : 0

    // The list is still while it does not scroll, even while the media plays: a layer then.
    StillSurface {
        anchors.fill: parent
        anchors.leftMargin: page.wide ? 12 : 0
        anchors.rightMargin: page.wide ? 12 : 0
        anchors.bottomMargin: page.fabStrip
        visible: music.hasData
        still: !list.moving

        ListView {
            id: list
            objectName: "homeList"
            anchors.fill: parent
            topMargin: page.wide ? 8 : 0
            bottomMargin: 110 - page.fabStrip
            clip: true
            model: music.hasData ? music.items : []
            cacheBuffer: 800
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                readonly property string kind: modelData.kind
                width: list.width
                height: kind === "gap" ? modelData.gap : (loader.item ? loader.item.implicitHeight : 0)
                property real t: 1
                opacity: t
                Loader {
                    id: loader
                    y: (1 - cell.t) * 16
                    width: cell.width
                    active: cell.kind !== "gap"
                    sourceComponent: page.componentFor(cell.kind)
                    onLoaded: {
                        if (item && "entry" in item) item.entry = cell.modelData
                    }
                }
                // No script step: a section the list lets go lives on until its deferred
                // deletion, in a context already gone, and its rise-in may still be waiting.
                SequentialAnimation {
                    id: reveal
                    PauseAnimation { duration: (420 + 45 * cell.index) * Math.min(0.07 * cell.index, 0.5) }
                    NumberAnimation {
                        target: cell; property: "t"; from: 0; to: 1
                        duration: (420 + 45 * cell.index) * (1 - Math.min(0.07 * cell.index, 0.5))
                        easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard
                    }
                }
                Component.onCompleted: {
                    const key = cell.index + ":" + cell.kind
                    if (KvMotion.reduced || cell.index >= 13 || page.revealed[key]) return
                    page.revealed[key] = true
                    cell.t = 0
                    reveal.start()
                }
            }
        }
    }

    function componentFor(kind) {
        switch (kind) {
        case "header": return headerItem
        case "title": return titleItem
        case "chips": return chipsItem
        case "leading": return leadingItem
        case "empty": return emptyItem
        case "hero": return heroItem
        case "tiles": return tilesItem
        case "recentlyPlayed": return recentlyPlayedItem
        case "recentlyAdded": return recentlyAddedItem
        case "mostPlayed": return mostPlayedItem
        case "artists": return artistsItem
        case "mix": return mixItem
        case "counters": return countersItem
        case "discover": return discoverItem
        case "dashTiles": return dashTilesItem
        case "topArtist": return topArtistItem
        case "week": return weekItem
        case "dashRow1": return dashRow1Item
        case "dashRow2": return dashRow2Item
        case "history": return historyItem
        }
        return null
    }

    // ------------------------------------------------------------------------------ the items
    Component {
        id: headerItem
        Item {
            implicitHeight: 68
            Pressable {
                objectName: "searchPill"
                x: 16
                y: 12
                width: parent.width - 32 - 56
                height: 48
                radius: 999
                semanticLabel: page.t.homeSearchPill
                onTapped: music.push("/listen/search")
                Rectangle { anchors.fill: parent; radius: height / 2; color: HomeStyle.tile }
                Row {
                    x: 18
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    KvIcon { icon: KvIcons.regular(0xE30C); size: 20; color: KvTheme.colors.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                    KvText { style: KvType.body; color: KvTheme.colors.textMuted; text: page.t.homeSearchPill; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            DiscButton {
                objectName: "settingsButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 12
                diameter: 48
                fill: HomeStyle.tile
                icon: KvIcons.regular(0xE270)
                label: page.t.homeSettings
                onTapped: music.go("/settings")
            }
        }
    }
    Component {
        id: titleItem
        Item {
            implicitHeight: title.implicitHeight + 16
            HomeText {
                id: title
                objectName: "homeTitle"
                role: "page"
                x: 20
                y: 8
                width: parent.width - 40
                text: page.wide ? page.t.homeTitleWide : page.t.homeTitleNarrow
            }
        }
    }
    Component {
        id: chipsItem
        Flickable {
            implicitHeight: 48
            contentWidth: chips.implicitWidth + 40
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chips
                x: 20
                y: 6
                spacing: 8
                Repeater {
                    model: [
                        { label: page.t.navAlbums, route: "/listen/music/albums" },
                        { label: page.t.navTracks, route: "/listen/music/tracks" },
                        { label: page.t.navArtists, route: "/listen/music/artists" },
                        { label: page.t.navPlaylists, route: "/listen/music/playlists" },
                        { label: page.t.navOnline, route: "/listen/online" }
                    ]
                    Pressable {
                        required property var modelData
                        width: chipLabel.implicitWidth + 28
                        height: 36
                        radius: 999
                        pressScale: 0.97
                        semanticLabel: modelData.label
                        onTapped: music.go(modelData.route)
                        Rectangle { anchors.fill: parent; radius: height / 2; color: "transparent"; border.width: 1; border.color: KvTheme.colors.border }
                        KvText { id: chipLabel; anchors.centerIn: parent; style: KvType.label; color: KvTheme.colors.textSecondary; text: parent.modelData.label }
                    }
                }
            }
        }
    }
    Component {
        id: leadingItem
        Item {
            id: lead
            property var entry: ({})
            implicitHeight: holder.item ? holder.item.implicitHeight + 8 : 0
            Loader {
                id: holder
                x: 20
                y: 8
                width: lead.width - 40
                sourceComponent: lead.entry.leading !== undefined ? page.leading[lead.entry.leading] : null
            }
        }
    }
    Component {
        id: emptyItem
        Item {
            implicitHeight: 360
            EmptyListenHome {
                anchors.fill: parent
            }
        }
    }
    Component {
        id: heroItem
        MusicHomeHero {
            items: music.view.hero || []
            onResumeRequested: (i) => music.resume(i)
        }
    }
    Component {
        id: tilesItem
        Flow {
            id: flow
            readonly property int perRow: page.wide ? 4 : 2
            readonly property real tileWidth: (width - 40 - 10 * (perRow - 1)) / perRow
            leftPadding: 20
            rightPadding: 20
            spacing: 10
            Repeater {
                model: music.view.quickTiles || []
                MorphButton {
                    id: quick
                    required property var modelData
                    objectName: "quickTile_" + modelData.key
                    width: flow.tileWidth
                    height: 60
                    restRadius: 22
                    pressedRadius: 30
                    color: HomeStyle.tile
                    semanticLabel: modelData.label
                    onTapped: {
                        switch (modelData.key) {
                        case "online": music.push("/listen/online"); break
                        case "favorites": music.go("/listen/music/favorites"); break
                        case "recent": music.push("/listen/history"); break
                        case "mostPlayed": music.openMix("mostPlayed"); break
                        default: music.openMix("moment")
                        }
                    }
                    Row {
                        x: 18
                        width: parent.width - 36
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        KvIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 24
                            color: KvTheme.colors.text
                            icon: {
                                switch (quick.modelData.key) {
                                case "online": return KvIcons.regular(0xE288)
                                case "favorites": return KvIcons.regular(0xE2A8)
                                case "recent": return KvIcons.regular(0xE1A0)
                                case "mostPlayed": return KvIcons.regular(0xE242)
                                }
                                return KvIcons.regular(0xE6A2)
                            }
                        }
                        // Every tile's label in one type, on one line, cut with an ellipsis when
                        // the tile is too narrow (the mix's title as its neighbours' labels).
                        KvText {
                            objectName: "quickTileLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 36
                            style: KvType.body
                            size: 16.5
                            font.weight: 600
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: quick.modelData.label
                        }
                    }
                }
            }
        }
    }
    Component {
        id: recentlyPlayedItem
        MusicHomeSection {
            objectName: "sectionRecentlyPlayed"
            title: page.t.homeRecentlyPlayed
            canAddAll: true
            onAddAll: music.enqueueResume()
            onSeeAll: music.push("/listen/history")
            MusicHomeCardRow {
                width: parent.width
                height: 216
                model: music.view.resume || []
                delegate: MusicHomeCoverCard {
                    required property var modelData
                    required property int index
                    height: 216
                    title: modelData.title
                    subtitle: modelData.artist
                    cover: modelData.cover
                    seed: modelData.seed
                    onTapped: music.resume(index)
                }
            }
        }
    }
    Component {
        id: recentlyAddedItem
        MusicHomeSection {
            objectName: "sectionRecentlyAdded"
            title: page.t.homeRecentlyAdded
            onSeeAll: music.go("/listen/music/albums")
            MusicHomeCardRow {
                width: parent.width
                height: 216
                model: music.view.albums || []
                delegate: MusicHomeCoverCard {
                    required property var modelData
                    required property int index
                    height: 216
                    title: modelData.name
                    subtitle: modelData.artist
                    cover: modelData.cover
                    seed: modelData.seed
                    onTapped: music.openAlbum(index)
                }
            }
        }
    }
    Component {
        id: mostPlayedItem
        MusicHomeSection {
            objectName: "sectionMostPlayed"
            title: page.t.homeMostPlayed
            canAddAll: true
            onAddAll: music.enqueueMostPlayed()
            onSeeAll: music.openMix("mostPlayed")
            Column {
                x: 20
                width: parent.width - 40
                spacing: 10
                Repeater {
                    model: music.view.mostPlayed || []
                    MusicHomePill {
                        required property var modelData
                        required property int index
                        width: parent.width
                        item: modelData
                        onTapped: music.playMostPlayed(index)
                    }
                }
            }
        }
    }
    Component {
        id: artistsItem
        MusicHomeSection {
            objectName: "sectionArtists"
            title: page.t.homeYourArtists
            onSeeAll: music.go("/listen/music/artists")
            MusicHomeCardRow {
                width: parent.width
                height: 300
                model: music.view.artists || []
                delegate: MusicHomeArtistCard {
                    required property var modelData
                    required property int index
                    width: Math.min(0.56 * page.Window.width, 260)
                    height: 300
                    group: modelData
                    onTapped: music.openArtist(index)
                }
            }
        }
    }
    Component {
        id: mixItem
        Item {
            implicitHeight: card.implicitHeight
            DashboardMixCard { id: card; x: 20; width: parent.width - 40; mix: music.view.mix || ({}); home: music }
        }
    }
    Component {
        id: countersItem
        Item {
            implicitHeight: 108
            DashboardCounters { x: 20; width: parent.width - 40; counters: music.view.counters || []; home: music }
        }
    }
    Component {
        id: discoverItem
        Item {
            implicitHeight: 200
            DashboardDiscoverCard { x: 20; width: parent.width - 40; height: 200; discover: music.view.discover || ({}); home: music }
        }
    }
    Component {
        id: dashTilesItem
        Item {
            implicitHeight: 108
            DashboardTiles { x: 20; width: parent.width - 40; album: music.view.randomAlbum || null; today: music.view.today || ""; home: music }
        }
    }
    Component {
        id: topArtistItem
        Item {
            implicitHeight: 300
            DashboardTopArtist { x: 20; width: parent.width - 40; height: 300; artist: music.view.topArtist || ({}); home: music }
        }
    }
    Component {
        id: weekItem
        Item {
            implicitHeight: chart.implicitHeight
            DashboardWeekChart { id: chart; x: 20; width: parent.width - 40; height: implicitHeight; week: music.view.week || ({}); home: music }
        }
    }
    Component {
        id: dashRow1Item
        Item {
            id: row1
            objectName: "dashRow1"
            readonly property bool hasMix: music.view.mix && music.view.mix.shown
            readonly property bool hasDiscover: music.view.discover && music.view.discover.shown
            readonly property real colWidth: hasMix ? (width - 40 - 12) / 2 : width - 40
            implicitHeight: Math.max(hasMix ? mixCard.implicitHeight : 0, right.implicitHeight)
            DashboardMixCard {
                id: mixCard
                visible: row1.hasMix
                x: 20
                width: row1.colWidth
                height: Math.max(implicitHeight, right.implicitHeight)
                mix: music.view.mix || ({})
                home: music
            }
            Column {
                id: right
                x: row1.hasMix ? 20 + row1.colWidth + 12 : 20
                width: row1.colWidth
                spacing: 12
                DashboardDiscoverCard {
                    visible: row1.hasDiscover
                    width: parent.width
                    height: 200
                    discover: music.view.discover || ({})
                    home: music
                }
                DashboardCounters { width: parent.width; counters: music.view.counters || []; home: music }
                DashboardTiles { width: parent.width; album: music.view.randomAlbum || null; today: music.view.today || ""; home: music }
            }
        }
    }
    Component {
        id: dashRow2Item
        Item {
            id: row2
            objectName: "dashRow2"
            readonly property bool hasArtist: music.view.topArtist !== undefined && music.view.topArtist !== null
            readonly property real colWidth: hasArtist ? (width - 40 - 12) / 2 : width - 40
            implicitHeight: Math.max(hasArtist ? 300 : 0, week.implicitHeight)
            DashboardTopArtist {
                visible: row2.hasArtist
                x: 20
                width: row2.colWidth
                height: row2.implicitHeight
                artist: music.view.topArtist || ({})
                home: music
            }
            DashboardWeekChart {
                id: week
                x: row2.hasArtist ? 20 + row2.colWidth + 12 : 20
                width: row2.colWidth
                height: row2.implicitHeight
                week: music.view.week || ({})
                home: music
            }
        }
    }
    Component {
        id: historyItem
        MusicHomeSection {
            objectName: "sectionHistory"
            title: page.t.homeHistory
            onSeeAll: music.push("/listen/history")
            Column {
                x: 20
                width: parent.width - 40
                spacing: 4
                Repeater {
                    model: music.view.history || []
                    Pressable {
                        id: row
                        required property var modelData
                        required property int index
                        width: parent.width
                        height: 72
                        radius: 20
                        pressScale: 0.97
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.title
                        onTapped: music.playHistory(index)
                        CoverArt {
                            id: hc
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            size: 56
                            radius: 14
                            seed: row.modelData.seed
                            path: row.modelData.cover
                        }
                        Column {
                            anchors.left: hc.right
                            anchors.leftMargin: 14
                            anchors.right: since.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            KvText { width: parent.width; style: KvType.title; size: 17; font.weight: 600; elide: Text.ElideRight; text: row.modelData.title }
                            KvText { width: parent.width; style: KvType.body; size: 14.5; color: KvTheme.colors.textMuted; elide: Text.ElideRight; text: row.modelData.artist }
                        }
                        KvText {
                            id: since
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.caption
                            size: 13
                            color: KvTheme.colors.textMuted
                            text: row.modelData.since
                        }
                    }
                }
            }
        }
    }

    MusicHomeShuffleFab {
        id: fab
        objectName: "shuffleFab"
        visible: page.shuffleShown
        compact: page.scrolled
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        onTapped: music.shuffleAll()
    }
}
