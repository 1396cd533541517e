import QtQuick
import QtTest

// The application's root and every page it routes to compile: a QML mistake in any of them
// (a duplicated property after a merge, say) would otherwise only show when the player starts.
TestCase {
    name: "AppRoot"

    function test_rootAndRoutedPagesCompile_data() {
        return [
            { tag: "application", url: "qrc:/Zenvio/app/ZenvioPlayerApp.qml" },
            { tag: "routes", url: "qrc:/Zenvio/screens/shell/ContentRoutes.qml" },
            { tag: "shell", url: "qrc:/Zenvio/screens/shell/MainShell.qml" }
        ]
    }

    function test_rootAndRoutedPagesCompile(data) {
        const component = Qt.createComponent(data.url)
        compare(component.status, Component.Ready, component.errorString())
    }
}
