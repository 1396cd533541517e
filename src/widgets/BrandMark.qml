import QtQuick
import Zenvio

// The product's mark: a screen with a play sign, drawn as a vector so it stays sharp at
// every size.
Image {
    id: mark
    property real size: 64

    width: size
    height: size * 308 / 340
    source: "qrc:/Zenvio/assets/images/brand_mark.svg"
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2 * 308 / 340))
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
}
