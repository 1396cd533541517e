import QtQuick
import QtTest
import Zenvio

Item {
    id: root
    width: 1700
    height: 700

    Component {
        id: bannerComponent
        AdBanner { rotationInterval: 60 }
    }

    function ads(ids) {
        return ids.map(id => ({ id: id, image: "qrc:/Zenvio/assets/flags/tr.svg", clickUrl: "", duration: 8,
                                skipAfter: 3 }))
    }

    TestCase {
        name: "AdBanner"
        when: windowShown

        function test_noAdsTakeNoSpace() {
            const banner = createTemporaryObject(bannerComponent, root, { width: 1000, ads: [] })
            compare(banner.height, 0)
            verify(!banner.visible)
            verify(!banner.rotating)
        }

        function test_stripIsEightToOneAndAtMost1280_data() {
            return [
                { tag: "narrow", width: 800, strip: 800, height: 100 },
                { tag: "wide", width: 1600, strip: 1280, height: 160 }
            ]
        }

        function test_stripIsEightToOneAndAtMost1280(data) {
            const banner = createTemporaryObject(bannerComponent, root, { width: data.width, ads: ads([801]) })
            const strip = findChild(banner, "adBannerStrip")
            compare(strip.height, data.height)
            compare(strip.width, data.strip)
        }

        function test_singleAdNeverRotates() {
            const banner = createTemporaryObject(bannerComponent, root, { width: 1000, ads: ads([811]) })
            verify(!banner.rotating)
            wait(200)
            compare(banner.current.id, 811)
        }

        // Three ads show in their order, then again from the first.
        function test_rotationKeepsTheCachedOrder() {
            const banner = createTemporaryObject(bannerComponent, root, { width: 1000, ads: ads([821, 822, 823]) })
            verify(banner.rotating)
            const seen = [banner.current.id]
            banner.onCurrentChanged.connect(() => { if (banner.current) seen.push(banner.current.id) })
            tryVerify(() => seen.length >= 4, 5000)
            compare(seen.slice(0, 4), [821, 822, 823, 821])
        }

        // A picture that loads shows; one that does not leaves the strip blank.
        function test_brokenPictureShowsNothing() {
            const good = createTemporaryObject(bannerComponent, root, { width: 1000, ads: ads([841]) })
            tryVerify(() => findChild(good, "adBannerLayerA").opacity === 1)
            compare(findChild(good, "adBannerLayerB").opacity, 0)
            const broken = ads([842])
            broken[0].image = "file:///nonexistent/zenvio_banner.png"
            const bad = createTemporaryObject(bannerComponent, root, { width: 1000, ads: broken })
            const layer = findChild(bad, "adBannerLayerA")
            tryCompare(layer, "status", Image.Error)
            wait(500)
            compare(layer.opacity, 0)
            compare(findChild(bad, "adBannerLayerB").opacity, 0)
        }

        // Each id counts once per process, however often it is shown (a later banner included).
        function test_oneImpressionPerIdPerProcess() {
            const first = createTemporaryObject(bannerComponent, root, { width: 1000, ads: ads([831, 832]) })
            tryVerify(() => first.turn >= 2, 5000)
            first.destroy()
            const again = createTemporaryObject(bannerComponent, root, { width: 1000, ads: ads([831]) })
            verify(again.visible)
            verify(!Ads.countBannerImpression(831))
            verify(!Ads.countBannerImpression(832))
            verify(Ads.countBannerImpression(839))
        }
    }
}
