// The mixer's thin vertical scroll bar, shown while its list holds more than its view does, so
// that a person sees the list scrolls. Set it as a Flickable's ScrollBar.vertical.
import QtQuick
import QtQuick.Controls.Basic as Basic
import Kestova.Dj

Basic.ScrollBar {
    id: bar
    policy: bar.size < 1 ? Basic.ScrollBar.AlwaysOn : Basic.ScrollBar.AlwaysOff
    width: 8
    padding: 2
    minimumSize: 16 / Math.max(1, bar.height)
    background: null
    contentItem: Rectangle {
        implicitWidth: 4
        radius: 2
        color: bar.pressed ? DjPro.midGrey : bar.hovered ? DjPro.dimGrey : DjPro.darkGrey
    }
}
