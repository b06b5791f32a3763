// The phone player's sheets: more options for the current entry, the playback speed and the sleep
// timer as the window's action sheet (values read when a sheet opens, not followed while open),
// and the tall sheet hosting the queue or the sound view. The rows of the more sheet come from
// PhonePlayerModel.moreGroups(); this file only gives each row its glyph, text and action.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Playback

Item {
    id: root

    property Item context: parent
    property var bar: null
    property var now: null
    property var phone: null
    readonly property var t: L10n.texts
    readonly property alias tall: tallSheet

    signal closeRequested()

    function detailOnOff(on) { return on ? t.phoneOn : t.phoneOff }

    function row(name) {
        switch (name) {
        case "watch":
            return { icon: KvIcons.regular(0xE58C), label: t.nowWatchClip, onTap: function() { now.watchClip() } }
        case "get":
            return { icon: KvIcons.regular(0xE20C), label: t.phoneGet, onTap: function() { phone.obtain() } }
        case "favorite":
            return { icon: now.favorite ? KvIcons.fill(0xE2A8) : KvIcons.regular(0xE2A8),
                     label: now.favorite ? t.nowRemoveFavorite : t.nowAddFavorite,
                     onTap: function() { now.toggleFavorite() } }
        case "radio":
            return { icon: KvIcons.regular(0xE6A2), label: t.phoneStartRadio, onTap: function() { phone.startRadio(t.artistUnknown) } }
        case "sleep":
            return { icon: KvIcons.regular(0xE492), label: t.nowSleepTimer,
                     detail: now.sleepTimed ? now.sleepText(t.nowEndOfTrack, t.phoneOff)
                                            : now.sleepActive ? t.nowEndOfTrack : t.phoneOff,
                     onTap: function() { root.sleep() } }
        case "alarm":
            return { icon: KvIcons.regular(0xE472), label: t.phoneMusicAlarm, onTap: function() { phone.openAlarm() } }
        case "equalizer":
            return { icon: KvIcons.regular(0xE434), label: t.nowEqualizer, detail: detailOnOff(phone.equalizerEnabled),
                     onTap: function() { root.sound() } }
        case "speed":
            return { icon: KvIcons.regular(0xE628), label: t.phonePlaybackSpeed, detail: now.rateLabel(phone.currentSpeed()),
                     onTap: function() { root.speed() } }
        case "back":
            return { icon: KvIcons.regular(0xE1A0), label: t.phoneBack10, keepOpen: true, onTap: function() { phone.seekBy(-10) } }
        case "forward":
            return { icon: KvIcons.regular(0xE19E), label: t.phoneForward10, keepOpen: true, onTap: function() { phone.seekBy(10) } }
        case "display":
            return now.vinyl ? { icon: KvIcons.regular(0xE2CA), label: t.nowShowCover, onTap: function() { now.toggleVinyl() } }
                             : { icon: KvIcons.regular(0xECAC), label: t.nowShowRecord, onTap: function() { now.toggleVinyl() } }
        case "album":
            return { icon: KvIcons.regular(0xE564), label: t.phoneGoToAlbum,
                     onTap: function() { phone.openGroup("/listen/music/albums/album", now.album) } }
        case "artist":
            return { icon: KvIcons.regular(0xE4C2), label: t.phoneGoToArtist,
                     onTap: function() { phone.openGroup("/listen/music/artists/artist", bar.artist) } }
        case "info":
            return { icon: KvIcons.regular(0xE2CE), label: t.phoneTrackInfo, onTap: function() { phone.info() } }
        case "share":
            return { icon: KvIcons.regular(0xE408), label: t.phoneShare, onTap: function() { phone.share() } }
        }
        return null
    }

    // The more sheet's groups as rows (also read by tests).
    function moreRows() {
        return phone.moreGroups().map(function(g) { return g.map(root.row).filter(function(r) { return r !== null }) })
    }
    function show(groups, header) {
        if (!KvToasts.showActionSheet(root.context, groups, header))
            console.warn("phone player: this window has no sheet host")
    }

    function more() {
        try {
            if (!bar.hasEntry) return
            show(moreRows(), { title: bar.title, subtitle: bar.artist, cover: bar.coverKey })
        } catch (e) {
            console.warn("phone player: more sheet failed:", e)
        }
    }
    function speedRows() {
        const current = phone.currentSpeed()
        return [PhonePlayerRules.speeds.map(function(s) {
            return { icon: KvIcons.regular(s === current ? 0xE182 : 0xE628), label: now.rateLabel(s), checked: s === current,
                     onTap: function() { phone.setSpeed(s) } }
        })]
    }
    function speed() {
        try { show(speedRows(), { title: t.phonePlaybackSpeed }) } catch (e) { console.warn("phone player: speed sheet failed:", e) }
    }
    function sleepRows() {
        const minutes = [15, 30, 45, 60].map(function(m) {
            return { icon: KvIcons.regular(0xE492), label: m + " min", onTap: function() { now.sleepAfter(m) } }
        })
        const endOfTrack = { icon: KvIcons.regular(0xE340), label: t.nowEndOfTrack, onTap: function() { now.sleepAtEndOfTrack() } }
        if (now.sleepActive && !now.sleepTimed) endOfTrack.detail = "✓"
        minutes.push(endOfTrack)
        const off = now.sleepActive
            ? [{ icon: KvIcons.regular(0xE4F6), label: t.nowTimerOff, onTap: function() { now.sleepCancel() } }] : []
        return [minutes, off]
    }
    function sleep() {
        try { show(sleepRows(), { title: t.nowSleepTimer }) } catch (e) { console.warn("phone player: sleep sheet failed:", e) }
    }
    function queue() {
        try { tallSheet.openWith(queueView) } catch (e) { console.warn("phone player: queue sheet failed:", e) }
    }
    function sound() {
        try { tallSheet.openWith(soundView) } catch (e) { console.warn("phone player: sound sheet failed:", e) }
    }

    Connections {
        target: root.phone
        function onShareRefused() {
            try { KvToasts.show(root.context, root.t.phoneShareRefused) }
            catch (e) { console.warn("phone player: share notice failed:", e) }
        }
        function onTrackInfo(item) {
            try {
                const sheet = Qt.createComponent("qrc:/Kestova/Library/TrackInfoSheet.qml")
                if (sheet.status !== Component.Ready) {
                    console.warn("phone player: track information is not available:", sheet.errorString())
                    return
                }
                const shown = sheet.createObject(root, { })
                shown.anchors.fill = root
                shown.show(item)
            } catch (e) {
                console.warn("phone player: track info failed:", e)
            }
        }
    }

    Component {
        id: queueView
        QueueView { rowHeight: 60; padding: 12; bottomPadding: 24 }
    }
    Component {
        id: soundView
        SoundView { leftPadding: 20; topPadding: 16; rightPadding: 20; bottomPadding: 24 }
    }
    PhonePlayerTallSheet {
        id: tallSheet
        objectName: "phoneTallSheet"
        anchors.fill: parent
    }
}
