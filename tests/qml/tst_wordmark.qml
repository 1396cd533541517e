import QtQuick
import QtTest
import Zenvio

TestCase {
    name: "BrandWordmark"
    when: windowShown
    width: 400
    height: 200

    BrandWordmark {
        id: mark
        pixelSize: 40
    }

    function test_growsWithPixelSize() {
        tryVerify(() => mark.implicitWidth > 0)
        const narrow = mark.implicitWidth
        mark.pixelSize = 80
        tryVerify(() => mark.implicitWidth > narrow * 1.5)
        compare(Theme.accent, Qt.color("#F10F4A"))
    }
}
