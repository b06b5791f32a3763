import QtQuick
import Kestova.Views
import Kestova.L10n

KvText { text: "" }
