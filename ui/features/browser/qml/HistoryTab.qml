// The history tab: the visited pages by day or the favourites, a search over them, removing one
// and clearing the history after a confirmation. Calls `shown` once after its first frame.
// HistoryTabModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Browser

Item {
    id: tab
    objectName: "browserHistoryTab"
    property string section: "history"
    signal sectionChosen(string section)
    signal open(string address)
    signal shown()
    readonly property var t: L10n.texts
    readonly property bool isHistory: section === "history"
    readonly property int visitCount: vm.visitCount  // for the test probe

    Component.onCompleted: Qt.callLater(tab.shown)

    HistoryTabModel { id: vm; host: tab; section: tab.section }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.background }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: Math.max(24, (parent.width - 820) / 2)
            y: 24
            width: Math.min(820, tab.width - 48)
            spacing: 14

            Item {
                width: parent.width
                height: 40
                KvText {
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.display
                    text: tab.isHistory ? tab.t.browserHistory : tab.t.browserFavorites
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    PillSegment {
                        objectName: "historySection"
                        options: [{ value: "history", label: tab.t.browserHistory }, { value: "favorites", label: tab.t.browserFavorites }]
                        selected: tab.section
                        onChanged: (v) => tab.sectionChosen(v)
                    }
                    Pressable {
                        id: clearButton
                        objectName: "clearHistory"
                        visible: tab.isHistory
                        anchors.verticalCenter: parent.verticalCenter
                        width: clearLabel.implicitWidth + 28
                        height: 36
                        radius: 18
                        actionable: vm.canClear
                        opacity: actionable ? 1 : 0.5
                        semanticLabel: tab.t.browserClearHistory
                        hoverColor: KvTheme.colors.hover
                        onTapped: confirm.visible = true
                        Rectangle { anchors.fill: parent; radius: 18; color: "transparent"; border.width: 1; border.color: KvTheme.colors.border }
                        KvText { id: clearLabel; anchors.centerIn: parent; style: KvType.labelStrong; text: tab.t.browserClearHistory }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 40
                radius: 20
                color: KvTheme.colors.surfaceRaised
                border.width: 1
                border.color: search.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
                KvIcon { id: lens; x: 14; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE30C); size: 16 }
                TextInput {
                    id: search
                    objectName: "browser-history-search"
                    anchors.left: lens.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    color: KvTheme.colors.text
                    font.family: KvType.body.font.family
                    font.pixelSize: 14
                    selectByMouse: true
                    onTextEdited: vm.search(text)
                    KvText {
                        visible: search.text === ""
                        anchors.verticalCenter: parent.verticalCenter
                        color: KvTheme.colors.textMuted
                        text: tab.t.browserSearchVisited
                    }
                }
            }

            KvText {
                objectName: "historyEmpty"
                visible: vm.empty
                width: parent.width
                topPadding: 40
                bottomPadding: 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: KvTheme.colors.textMuted
                text: vm.emptyText
            }

            Repeater {
                model: tab.isHistory && !vm.empty ? vm.days : []
                Column {
                    id: day
                    required property var modelData
                    width: column.width
                    spacing: 2
                    KvText { topPadding: 8; bottomPadding: 4; style: KvType.overline; color: KvTheme.colors.textMuted; text: day.modelData.heading }
                    Repeater {
                        model: day.modelData.rows
                        PageRow {
                            required property var modelData
                            width: day.width
                            title: modelData.title
                            url: modelData.url
                            host: modelData.host
                            time: modelData.time
                            removeLabel: modelData.removeLabel
                            onOpen: tab.open(modelData.url)
                            onRemove: vm.removeVisit(modelData.id)
                        }
                    }
                }
            }
            Repeater {
                model: !tab.isHistory ? vm.favorites : []
                PageRow {
                    required property var modelData
                    width: column.width
                    title: modelData.title
                    url: modelData.url
                    host: modelData.host
                    removeLabel: modelData.removeLabel
                    onOpen: tab.open(modelData.url)
                    onRemove: vm.removeFavorite(modelData.url, modelData.title)
                }
            }
            KvText {
                width: parent.width
                topPadding: 12
                wrapMode: Text.Wrap
                style: KvType.caption
                color: KvTheme.colors.textMuted
                text: tab.t.browserKeptLocal
            }
        }
    }

    // The confirmation, over the tab; Escape or a tap outside clears nothing.
    Item {
        id: confirm
        objectName: "clearConfirm"
        anchors.fill: parent
        visible: false
        z: 10
        onVisibleChanged: if (visible) box.forceActiveFocus()
        Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: confirm.visible = false } }
        Rectangle {
            id: box
            width: Math.min(460, parent.width - 48)
            height: content.implicitHeight + 48
            anchors.centerIn: parent
            radius: 18
            color: KvTheme.colors.surfaceRaised
            border.color: KvTheme.colors.popupBorder
            Keys.onEscapePressed: confirm.visible = false
            MouseArea { anchors.fill: parent }
            Column {
                id: content
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 14
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.heading; text: tab.t.browserClearTitle }
                KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.bodySm; color: KvTheme.colors.textSecondary; text: tab.t.browserClearText }
                Row {
                    anchors.right: parent.right
                    spacing: 10
                    PanelButton { width: 120; label: tab.t.browserCancel; onTapped: confirm.visible = false }
                    PanelButton {
                        objectName: "confirmClear"
                        width: 150
                        primary: true
                        label: tab.t.browserClearHistory
                        onTapped: { confirm.visible = false; vm.clear() }
                    }
                }
            }
        }
    }
}
