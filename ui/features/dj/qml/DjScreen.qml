// The DJ screen at /listen/dj, alone in the window: its own top bar, the wave strip, the message
// bar, the deck row (deck A, the mixer, deck B), the track browser and the status bar. Below
// 1200 × 720 the regions keep that size and scroll.
//
// The screen owns the playheads every moving view reads, and the two operations it hands down:
// putting a track on a deck (with the replace question while that deck plays) and correcting a
// track's BPM. Leaving the screen does not stop the party.
import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestova.Design
import Kestova.Dj
import Kestova.Shell
import Kestova.Views

Rectangle {
    id: screen
    objectName: "djScreen"
    color: "#0d0d0d"

    // How often the playheads have moved the views (for the screen's measurements).
    readonly property int playheadSteps: heads.frame
    // For the whole-app run: what the screen's own views do not show as text.
    readonly property int queueLength: vm.controller ? vm.controller.queueLength : 0
    readonly property bool autoMix: vm.autoMix

    DjScreenModel { id: vm }
    DjPlayheads {
        id: heads
        objectName: "djPlayheads"
        animate: !KvMotion.reduced
    }
    WindowLayer {
        id: windowLayer
        window: screen.Window.window
    }

    // --- the operations handed down ------------------------------------------------------------

    // Puts `track` (an id, or a row's item with its `id`) on deck `deck`.
    function load(deck, track) {
        const step = vm.load(deck, track)
        if (step === "missing") {
            KvToasts.show(screen, vm.texts.missingFile)
        } else if (step === "ask") {
            _ask(replaceDialog, { texts: vm.replaceTexts(deck, track) }, (value) => {
                if (value !== undefined) vm.replaceChosen(deck, track, value)
            })
        }
    }
    // Asks for and stores a BPM correction of `track`.
    function correctBpm(track) {
        _ask(bpmDialog, { vm: vm, headline: vm.trackTitle(track), initialText: vm.bpmInitialText(track) }, (value) => {
            if (value !== undefined) vm.bpmChosen(track, value)
        })
    }
    function _ask(component, properties, done) {
        const d = component.createObject(screen, properties)
        d.closed.connect((value) => { d.destroy(); done(value) })
        d.open()
    }
    Component { id: replaceDialog; ReplaceDialog {} }
    Component { id: bpmDialog; BpmDialog {} }

    // --- the regions ---------------------------------------------------------------------------

    Flickable {
        id: scroller
        objectName: "djScroller"
        anchors.fill: parent
        contentWidth: Math.max(width, 1200)
        contentHeight: Math.max(height, 720)
        interactive: contentWidth > width || contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: interactive
        Basic.ScrollBar.horizontal: Basic.ScrollBar { policy: scroller.contentWidth > scroller.width ? Basic.ScrollBar.AlwaysOn : Basic.ScrollBar.AlwaysOff }
        Basic.ScrollBar.vertical: Basic.ScrollBar { policy: scroller.contentHeight > scroller.height ? Basic.ScrollBar.AlwaysOn : Basic.ScrollBar.AlwaysOff }

        Column {
            id: page
            objectName: "djPage"
            width: scroller.contentWidth
            height: scroller.contentHeight

            TopBar {
                width: parent.width
                vm: vm
                windowLayer: windowLayer
            }
            Loader {
                objectName: "djWaveStripSlot"
                width: parent.width
                height: active ? 128 : 0
                active: vm.showWaves
                visible: active
                sourceComponent: DjWaveStrip { playheads: heads }
            }
            DjMessageBar {
                width: parent.width
                vm: vm
                visible: vm.hasMessage
                height: visible ? 28 : 0
            }
            Rectangle { width: parent.width; height: 1; color: "#222222" }
            Row {
                id: deckRow
                objectName: "djDeckRow"
                width: parent.width
                height: 358
                DjDeckView {
                    objectName: "djDeckA"
                    deck: 0
                    width: (deckRow.width - 300) / 2
                    height: parent.height
                    playheads: heads
                    dropAction: (track) => screen.load(0, track)
                }
                DjMixerView {
                    objectName: "djMixer"
                    width: 300
                    height: parent.height
                    playheads: heads
                }
                DjDeckView {
                    objectName: "djDeckB"
                    deck: 1
                    width: (deckRow.width - 300) / 2
                    height: parent.height
                    playheads: heads
                    dropAction: (track) => screen.load(1, track)
                }
            }
            Rectangle { width: parent.width; height: 1; color: "#222222" }
            DjBrowserView {
                objectName: "djBrowser"
                width: parent.width
                height: Math.max(0, page.height - y - status.height)
                onLoad: (deck, track) => screen.load(deck, track)
                onCorrectBpm: (track) => screen.correctBpm(track)
            }
            StatusBar {
                id: status
                width: parent.width
                vm: vm
            }
        }
    }
}
