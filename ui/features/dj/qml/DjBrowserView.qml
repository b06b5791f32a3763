// The track browser, below the deck row: the sources column (200 wide), the track table in all
// the remaining width, and the side panel (360 wide), with a dark 1-px line between neighbours.
// Its state (the source, the search text, the filters) lives as long as the browser: coming back
// to the DJ screen starts again with all music, an empty search and no filter.
import QtQuick
import Kestova.Dj

Rectangle {
    id: browser
    objectName: "djBrowserView"
    color: DjPro.nearBlack
    // The screen's operations: put a track on a deck (0 = A, 1 = B), correct a track's BPM.
    signal load(int deck, var track)
    signal correctBpm(var track)

    DjBrowserModel { id: browserVm }

    Sources {
        id: sources
        vm: browserVm
        width: 200
        height: parent.height
    }
    Rectangle { x: sources.width; width: 1; height: parent.height; color: "#333333" }
    TrackTable {
        id: table
        x: sources.width + 1
        width: Math.max(0, browser.width - sources.width - side.width - 2)
        height: parent.height
        tracks: browserVm.sourceIds
        query: browserVm.query
        closeTempoOnly: browserVm.closeTempoOnly
        unplayedOnly: browserVm.unplayedOnly
        analysedOnly: browserVm.analysedOnly
        onReplaceQuery: (text) => browserVm.setQuery(text)
        onReplaceFilters: (closeTempo, notPlayed, analysed) => browserVm.setFilters(closeTempo, notPlayed, analysed)
        onLoad: (deck, track) => browser.load(deck, track)
        onCorrectBpm: (track) => browser.correctBpm(track)
    }
    Rectangle { x: side.x - 1; width: 1; height: parent.height; color: "#333333" }
    SidePanel {
        id: side
        x: browser.width - width
        width: 360
        height: parent.height
        onLoad: (deck, track) => browser.load(deck, track)
    }
}
