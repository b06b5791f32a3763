// The offers of one medium: header, tabs, format rows and the start controls, in the desktop
// layout (scrolling page and a footer) or the compact one (a list and a bottom bar).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Downloads

Item {
    id: root
    objectName: "analysisResult"
    property GetAnalysisModel analysis
    property bool compact: false
    readonly property var t: L10n.texts
    readonly property var tabs: [
        { key: "video", label: t.getTabVideo, icon: 0xE4DA },
        { key: "audio", label: t.getAudioOnly, icon: 0xE33C },
        { key: "subs", label: t.getTabSubtitles, icon: 0xE1A8 }
    ]

    AnalysisResultModel { id: vm; analysis: root.analysis }

    // ---------------------------------------------------------------- desktop
    Item {
        visible: !root.compact
        anchors.fill: parent
        Scroll {
            anchors.fill: parent
            anchors.bottomMargin: 68
            showBack: true
            Column {
                width: parent ? parent.width : 0
                spacing: 22
                Row {
                    width: parent.width
                    spacing: 20
                    Item {
                        width: 224
                        height: 126
                        Thumb {
                            anchors.fill: parent
                            path: vm.thumbnail
                            audio: vm.tab === "audio"
                        }
                        Rectangle {
                            visible: vm.duration.length > 0
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            width: durationText.implicitWidth + 10
                            height: 20
                            radius: 4
                            color: Qt.rgba(0, 0, 0, 0.75)
                            KvText { id: durationText; anchors.centerIn: parent; font.family: KvType.mono.font.family; size: 11; color: "white"; text: vm.duration }
                        }
                    }
                    Column {
                        width: parent.width - 244
                        spacing: 8
                        KvText { objectName: "resultTitle"; width: parent.width; style: KvType.display; size: 22; wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight; text: vm.title }
                        KvText { width: parent.width; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: vm.infoLine }
                        Rectangle {
                            visible: vm.upTo.length > 0
                            width: upToText.implicitWidth + 18
                            height: 24
                            radius: 12
                            color: KvTheme.colors.accentSoft
                            KvText { id: upToText; anchors.centerIn: parent; style: KvType.captionStrong; color: KvTheme.colors.accentText; text: vm.upTo }
                        }
                    }
                }
                TabBar { width: parent.width; tabs: root.tabs; current: vm.tab; onChosen: key => vm.tab = key }
                Column {
                    width: Math.min(parent.width, 880)
                    spacing: 8
                    Rectangle {
                        visible: vm.emptyText.length > 0
                        width: parent.width
                        height: 52
                        radius: 10
                        color: "transparent"
                        border.width: 1
                        border.color: KvTheme.colors.border
                        KvText { anchors.centerIn: parent; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: vm.emptyText }
                    }
                    Repeater {
                        model: vm.rows
                        FormatRow {
                            required property var modelData
                            required property int index
                            objectName: "formatRow" + index
                            width: parent.width
                            row: modelData
                            onPicked: vm.pick(index)
                        }
                    }
                    Item { width: 1; height: 4 }
                    KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; wrapMode: Text.WordWrap; text: vm.note }
                    KvText { visible: vm.needsFfmpeg; width: parent.width; style: KvType.caption; color: KvTheme.colors.warning; wrapMode: Text.WordWrap; text: root.t.getInstallFfmpeg }
                }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 68
            color: KvTheme.colors.surface
            Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
            KvIcon { id: folderIcon; x: 24; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE24A); size: 18; color: KvTheme.colors.textMuted }
            Pressable {
                id: folderPath
                anchors.left: folderIcon.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(folderText.implicitWidth, parent.width - 24 - 26 - change.width - 24 - buttons.width - 48)
                height: 24
                actionable: false
                tooltip: vm.folder
                KvText { id: folderText; width: parent.width; anchors.verticalCenter: parent.verticalCenter; font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textSecondary; elide: Text.ElideMiddle; maximumLineCount: 1; text: vm.folder }
            }
            Pressable {
                id: change
                anchors.left: folderPath.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: changeText.implicitWidth + 12
                height: 28
                radius: 6
                semanticLabel: root.t.getChange
                onTapped: vm.changeFolder()
                KvText { id: changeText; anchors.centerIn: parent; style: KvType.label; color: KvTheme.colors.accentText; text: root.t.getChange }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                GetButton { objectName: "addToQueue"; height: 40; label: root.t.getAddToQueue; actionable: vm.canStart; onTriggered: vm.start(false) }
                GetButton { objectName: "downloadNow"; height: 40; primary: true; icon: KvIcons.regular(0xE20C); label: vm.downloadLabel; actionable: vm.canStart; onTriggered: vm.start(true) }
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
            Column {
                id: phone
                width: parent ? parent.width : 0
                spacing: 14
                Row {
                    width: parent.width
                    spacing: 12
                    Thumb { width: 96; height: 54; path: vm.thumbnail; audio: vm.tab === "audio" }
                    Column {
                        width: parent.width - 108
                        spacing: 4
                        KvText { width: parent.width; style: KvType.title; size: 16; font.weight: Font.ExtraBold; wrapMode: Text.WordWrap; maximumLineCount: 3; elide: Text.ElideRight; text: vm.title }
                        KvText { width: parent.width; font.family: KvType.mono.font.family; size: 11.5; color: KvTheme.colors.textMuted; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight; text: vm.compactLine }
                    }
                }
                SegmentedTabs { width: parent.width; tabs: root.tabs; current: vm.tab; onChosen: key => vm.tab = key }
                Rectangle {
                    visible: vm.emptyText.length > 0
                    width: parent.width
                    height: 52
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: KvTheme.colors.border
                    KvText { anchors.centerIn: parent; width: parent.width - 24; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: vm.emptyText }
                }
                Repeater {
                    model: vm.rows
                    FormatRow { required property var modelData; required property int index; width: phone.width; compact: true; row: modelData; onPicked: vm.pick(index) }
                }
                KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; wrapMode: Text.WordWrap; text: vm.note }
                Row {
                    spacing: 8
                    KvIcon { icon: KvIcons.regular(0xE24A); size: 16; color: KvTheme.colors.textMuted }
                    KvText { font.family: KvType.mono.font.family; size: 12; color: KvTheme.colors.textSecondary; text: vm.shortFolder }
                }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 84
            color: KvTheme.colors.surface
            Rectangle { width: parent.width; height: 1; color: KvTheme.colors.divider }
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                spacing: 10
                PillButton { id: queuePill; objectName: "addToQueue"; size: "phone"; filled: false; outlineFill: KvTheme.colors.surface; borderColor: KvTheme.colors.border; label: root.t.getAddToQueue; actionable: vm.canStart; onTapped: vm.start(false) }
                PillButton { objectName: "downloadNow"; size: "phone"; width: parent.width - queuePill.width - 10; icon: KvIcons.regular(0xE20C); label: vm.downloadLabel; actionable: vm.canStart; onTapped: vm.start(true) }
            }
        }
    }
}
