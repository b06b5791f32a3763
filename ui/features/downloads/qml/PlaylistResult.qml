// A web playlist: its header, the video / audio tabs, one quality for every entry, the entries
// with check boxes, the folder option and the start control.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Downloads

Item {
    id: root
    objectName: "playlistResult"
    property GetAnalysisModel analysis
    property bool compact: false
    readonly property var t: L10n.texts
    readonly property var tabs: [
        { key: "video", label: t.getTabVideo, icon: 0xE4DA },
        { key: "audio", label: t.getAudioOnly, icon: 0xE33C }
    ]

    PlaylistResultModel { id: vm; analysis: root.analysis }

    component FolderOption: Pressable {
        width: folderRow.implicitWidth + 8
        height: 32
        radius: 6
        semanticLabel: vm.folderOption
        selected: vm.inFolder
        onTapped: vm.inFolder = !vm.inFolder
        Row {
            id: folderRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            CheckBox { anchors.verticalCenter: parent.verticalCenter; ticked: vm.inFolder }
            KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.bodySm; text: vm.folderOption }
        }
    }

    Component {
        id: sections
        Column {
            width: parent ? parent.width : 0
            spacing: root.compact ? 14 : 22
            Row {
                width: parent.width
                spacing: root.compact ? 12 : 20
                Thumb {
                    width: root.compact ? 96 : 224
                    height: width * 9 / 16
                    path: vm.thumbnail
                    audio: vm.tab === "audio"
                }
                Column {
                    width: parent.width - (root.compact ? 108 : 244)
                    spacing: 8
                    KvText {
                        width: parent.width
                        style: root.compact ? KvType.title : KvType.display
                        size: root.compact ? 16 : 22
                        font.weight: root.compact ? Font.ExtraBold : style.weight
                        wrapMode: Text.WordWrap
                        maximumLineCount: root.compact ? 6 : 4
                        elide: Text.ElideRight
                        text: vm.title
                    }
                    KvText { width: parent.width; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: vm.infoLine }
                    Rectangle {
                        width: countRow.implicitWidth + 20
                        height: 24
                        radius: 12
                        color: KvTheme.colors.accentSoft
                        Row {
                            id: countRow
                            anchors.centerIn: parent
                            spacing: 6
                            KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE2F2); size: 14; color: KvTheme.colors.accentText }
                            KvText { objectName: "playlistCount"; anchors.verticalCenter: parent.verticalCenter; style: KvType.captionStrong; color: KvTheme.colors.accentText; text: vm.countText }
                        }
                    }
                }
            }
            TabBar { width: parent.width; tabs: root.tabs; current: vm.tab; tabHeight: root.compact ? 44 : 40; onChosen: key => vm.tab = key }
            Column {
                width: parent.width
                spacing: 10
                KvText { style: KvType.labelStrong; text: root.t.getQualityEvery }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: vm.chips
                        QualityChip {
                            required property var modelData
                            required property int index
                            label: modelData.label
                            badge: modelData.badge
                            chosen: modelData.selected
                            onTapped: vm.pickFormat(index)
                        }
                    }
                }
                KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; wrapMode: Text.WordWrap; text: root.t.getQualityFallback }
                KvText { visible: vm.needsFfmpeg; width: parent.width; style: KvType.caption; color: KvTheme.colors.warning; wrapMode: Text.WordWrap; text: root.t.getInstallFfmpeg }
            }
            Item {
                width: parent.width
                height: 28
                KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; text: vm.selectionText }
                Pressable {
                    objectName: "selectAll"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: selText.implicitWidth + 12
                    height: 28
                    radius: 6
                    semanticLabel: selText.text
                    onTapped: vm.selectAll(!vm.allChosen)
                    KvText { id: selText; anchors.centerIn: parent; style: KvType.label; color: KvTheme.colors.accentText; text: vm.allChosen ? root.t.getSelectNone : root.t.getSelectAll }
                }
            }
            Rectangle {
                width: parent.width
                height: entryColumn.height
                radius: 12
                color: KvTheme.colors.surface
                border.width: 1
                border.color: KvTheme.colors.border
                clip: true
                Column {
                    id: entryColumn
                    width: parent.width
                    Repeater {
                        model: vm.entries
                        EntryRow {
                            required property var modelData
                            required property int index
                            objectName: "entryRow" + index
                            width: entryColumn.width
                            compact: root.compact
                            entry: modelData
                            onToggled: vm.toggle(index)
                        }
                    }
                }
            }
            FolderOption { visible: root.compact }
        }
    }

    // ---------------------------------------------------------------- desktop
    Item {
        visible: !root.compact
        anchors.fill: parent
        Scroll {
            anchors.fill: parent
            anchors.bottomMargin: 68
            showBack: !root.analysis.embedded
            Loader { width: parent ? Math.min(parent.width, 980) : 0; active: !root.compact; sourceComponent: sections }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 68
            color: KvTheme.colors.surface
            Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
            Row {
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE24A); size: 18; color: KvTheme.colors.textMuted }
                Pressable {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(folderText.implicitWidth, 360)
                    height: 24
                    actionable: false
                    tooltip: vm.folder
                    KvText { id: folderText; width: parent.width; anchors.verticalCenter: parent.verticalCenter; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textSecondary; elide: Text.ElideMiddle; maximumLineCount: 1; text: vm.folder }
                }
                Pressable {
                    anchors.verticalCenter: parent.verticalCenter
                    width: changeText.implicitWidth + 12
                    height: 28
                    radius: 6
                    semanticLabel: root.t.getChange
                    onTapped: vm.changeFolder()
                    KvText { id: changeText; anchors.centerIn: parent; style: KvType.label; color: KvTheme.colors.accentText; text: root.t.getChange }
                }
                Item { width: 8; height: 1 }
                FolderOption { anchors.verticalCenter: parent.verticalCenter }
            }
            GetButton {
                objectName: "playlistStart"
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                height: 40
                primary: true
                icon: KvIcons.regular(0xE20C)
                label: vm.startLabel
                actionable: vm.canStart
                onTriggered: vm.start()
            }
        }
    }

    // ---------------------------------------------------------------- compact
    Item {
        visible: root.compact
        anchors.fill: parent
        Scroll {
            anchors.fill: parent
            anchors.bottomMargin: 84
            showBack: !root.analysis.embedded
            Loader { width: parent ? parent.width : 0; active: root.compact; sourceComponent: sections }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 84
            color: KvTheme.colors.surface
            Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
            PillButton {
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                size: "phone"
                icon: KvIcons.regular(0xE20C)
                label: vm.startLabel
                actionable: vm.canStart
                onTapped: vm.start()
            }
        }
    }
}
