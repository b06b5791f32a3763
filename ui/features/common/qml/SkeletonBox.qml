// A grey placeholder box of the given size and corner radius.
import QtQuick
import Kestova.Design

Rectangle {
    color: KvTheme.colors.surface
    radius: 8
}
