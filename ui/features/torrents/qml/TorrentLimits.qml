// The speed limits and the sharing rule: four fields in a wrapping row (four per line from 800 px
// of inner width, else two). A field commits when Enter is pressed in it or it loses the focus;
// its text comes from the snapshot once, when the panel is made.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: panel
    property var model
    property bool busy: false
    readonly property var t: L10n.texts
    readonly property real inner: width - 40
    readonly property int perLine: inner >= 800 ? 4 : 2
    readonly property real fieldWidth: (inner - 16 * (perLine - 1)) / perLine

    objectName: "torrentLimits"
    height: flow.implicitHeight + 40
    radius: 14
    color: KvTheme.colors.surface
    border.color: KvTheme.colors.border

    Component.onCompleted: {
        const texts = model.limitTexts()
        down.text = texts.down
        up.text = texts.up
        ratio.text = texts.ratio
        hours.text = texts.hours
    }
    function commit() { panel.model.commitLimits(down.text, up.text) }
    function commitSharing() { panel.model.commitSharing(ratio.text, hours.text) }

    component Field: Column {
        id: field
        property string label
        property string note
        property string suffix
        property bool decimal: false
        property alias text: input.text
        signal commit()
        width: panel.fieldWidth
        spacing: 6
        KvText { width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; text: field.label }
        Rectangle {
            width: parent.width
            height: 36
            radius: 10
            color: KvTheme.colors.background
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? KvTheme.colors.accent : KvTheme.colors.border
            opacity: panel.busy ? 0.6 : 1
            TextInput {
                id: input
                objectName: field.objectName + "Input"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: unit.visible ? unit.width + 18 : 12
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                selectByMouse: true
                enabled: !panel.busy
                maximumLength: 7
                color: KvTheme.colors.text
                selectionColor: KvTheme.colors.accentSoft
                font.family: KvType.monoFamily
                font.pixelSize: 14
                inputMethodHints: field.decimal ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: field.decimal ? /[0-9.,]*/ : /[0-9]*/ }
                onEditingFinished: field.commit()
            }
            KvText {
                id: unit
                visible: field.suffix.length > 0
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.mono
                color: KvTheme.colors.textMuted
                text: field.suffix
            }
        }
        KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; wrapMode: Text.Wrap; text: field.note }
    }

    Flow {
        id: flow
        x: 20; y: 20
        width: panel.inner
        spacing: 16
        Field { id: down; objectName: "limit-down"; label: panel.t.torrentDownLimit; note: panel.t.torrentDownLimitNote; onCommit: panel.commit() }
        Field { id: up; objectName: "limit-up"; label: panel.t.torrentUpLimit; note: panel.t.torrentUpLimitNote; onCommit: panel.commit() }
        Field {
            id: ratio; objectName: "share-ratio"; decimal: true
            label: panel.t.torrentRatio; note: panel.t.torrentRatioNote; onCommit: panel.commitSharing()
        }
        Field {
            id: hours; objectName: "share-hours"; suffix: panel.t.torrentHoursUnit
            label: panel.t.torrentHours; note: panel.t.torrentHoursNote; onCommit: panel.commitSharing()
        }
    }
}
