// The rules of a smart playlist: name, texts, three switches and three menus. Create/Save keeps
// the dialog open while the name is blank or the store refused the list.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Playlists

DialogFrame {
    id: dialog
    objectName: "smartRulesDialog"
    property string existingId: ""
    property string presetName: ""
    property PlaylistActions actions
    readonly property var t: L10n.texts
    readonly property var existing: existingId.length > 0 ? actions.smartPlaylist(existingId) : ({})
    readonly property var start: existing.rules || ({ text: "", artist: "", album: "", favorites: false,
                                                      neverPlayed: false, hiRes: false, addedDays: 0,
                                                      sort: "added", reverse: false, limit: 0 })
    property bool favorites: start.favorites
    property bool neverPlayed: start.neverPlayed
    property bool hiRes: start.hiRes
    property int addedDays: start.addedDays
    property string sort: start.sort
    property int limit: start.limit
    property bool busy: false
    property string error: ""
    signal closed()

    title: existingId.length > 0 ? t.smartEditRules : t.smartNewTitle
    contentWidth: 412
    onDismissed: closed()
    Component.onCompleted: if (presetName.length === 0) nameField.input.forceActiveFocus()

    function sortLabel(key) {
        return ({ title: t.smartSortTitle, artist: t.smartArtist, album: t.smartAlbum, format: t.smartSortFormat,
                  duration: t.smartSortDuration, added: t.smartSortAdded })[key]
    }
    function daysLabel(d) { return d === 0 ? t.smartAnyTime : actions.lastDaysText(d) }
    function limitLabel(n) { return n === 0 ? t.smartAll : actions.tracksText(n) }
    function confirm() {
        if (nameField.text.trim().length === 0 || busy) return
        busy = true
        error = ""
        actions.saveSmart(existingId, nameField.text, {
            text: containsField.text, artist: artistField.text, album: albumField.text,
            favorites: favorites, neverPlayed: neverPlayed, hiRes: hiRes,
            addedDays: addedDays, sort: sort, reverse: sort === "added", limit: limit })
    }
    Connections {
        target: dialog.actions
        function onSmartSaveFinished(id, error) {
            dialog.busy = false
            if (error.length > 0) dialog.error = error
            else dialog.closed()
        }
    }

    Flickable {
        width: parent.width
        height: Math.min(form.implicitHeight, dialog.height - 220)
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: form
            width: parent.width
            spacing: 8
            KvText { style: KvType.captionStrong; color: KvTheme.colors.textMuted; text: dialog.t.playlistName }
            FieldBox {
                id: nameField; objectName: "smartName"; width: parent.width
                text: dialog.existing.name || dialog.presetName
                onAccepted: dialog.confirm()
            }
            KvText { style: KvType.captionStrong; color: KvTheme.colors.textMuted; text: dialog.t.smartContains }
            FieldBox { id: containsField; width: parent.width; hint: dialog.t.smartContainsHint; text: dialog.start.text }
            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 8
                    KvText { style: KvType.captionStrong; color: KvTheme.colors.textMuted; text: dialog.t.smartArtist }
                    FieldBox { id: artistField; width: parent.width; hint: dialog.t.smartAny; text: dialog.start.artist }
                }
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 8
                    KvText { style: KvType.captionStrong; color: KvTheme.colors.textMuted; text: dialog.t.smartAlbum }
                    FieldBox { id: albumField; width: parent.width; hint: dialog.t.smartAny; text: dialog.start.album }
                }
            }
            SwitchRow { width: parent.width; label: dialog.t.smartFavoritesOnly; checked: dialog.favorites; onToggled: (on) => dialog.favorites = on }
            SwitchRow { width: parent.width; label: dialog.t.smartNeverPlayed; checked: dialog.neverPlayed; onToggled: (on) => dialog.neverPlayed = on }
            SwitchRow { width: parent.width; label: dialog.t.smartHiRes; checked: dialog.hiRes; onToggled: (on) => dialog.hiRes = on }
            ChoiceBox {
                width: parent.width
                label: dialog.t.smartAdded
                value: dialog.daysLabel(dialog.addedDays)
                choices: [0, 7, 30, 90, 365].map((d) => ({ act: String(d), label: dialog.daysLabel(d), hint: "", style: "" }))
                onChosen: (act) => dialog.addedDays = Number(act)
            }
            ChoiceBox {
                width: parent.width
                label: dialog.t.smartSortBy
                value: dialog.sortLabel(dialog.sort)
                choices: ["title", "artist", "album", "format", "duration", "added"].map(
                             (k) => ({ act: k, label: dialog.sortLabel(k), hint: "", style: "" }))
                onChosen: (act) => dialog.sort = act
            }
            ChoiceBox {
                width: parent.width
                label: dialog.t.smartNumberOfTracks
                value: dialog.limitLabel(dialog.limit)
                choices: [0, 25, 50, 100, 250].map((n) => ({ act: String(n), label: dialog.limitLabel(n), hint: "", style: "" }))
                onChosen: (act) => dialog.limit = Number(act)
            }
            KvText {
                width: parent.width
                visible: dialog.error.length > 0
                color: KvTheme.colors.danger
                wrapMode: Text.Wrap
                text: dialog.error
            }
        }
    }
    buttons: [
        PillButton { filled: false; label: dialog.t.cancel; onTapped: dialog.closed() },
        PillButton {
            objectName: "smartConfirm"
            label: dialog.existingId.length > 0 ? dialog.t.playlistSave : dialog.t.playlistCreateAction
            onTapped: dialog.confirm()
        }
    ]
}
