#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>

namespace demo {

// Small PNG pictures painted on request: channel logos, posters, covers, stills, backdrops, ad
// images and person photos. The same arguments always give the same picture. Text needs a GUI
// application (fonts); without one the pictures carry shapes only.
class DemoImages
{
public:
    enum class Kind { Logo, Poster, Backdrop, Still, Banner, LaunchAd, Person, Notification };

    // `title` is drawn on the picture; `seed` picks its colours.
    QByteArray png(Kind kind, const QString &title, const QString &seed);

    static QSize sizeOf(Kind kind);
    static QColor colourFor(const QString &seed);

private:
    QHash<QString, QByteArray> m_cache;
};

} // namespace demo
