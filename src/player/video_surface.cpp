/*
 * Draws an engine's mpv picture into a Qt Quick framebuffer and turns the item's fit mode and
 * subtitle settings into mpv properties. When the scene graph syncs, the renderer notes the
 * engine's share; the next render drops a different share held before, claims the context and
 * draws, or clears to black without one. The share's mutex and owner pointer decide which renderer
 * may draw, so one context can pass from surface to surface. News for the item travels back as
 * queued calls through Link, ending in renderContextCreated(), which marks engine and item ready.
 */
#include "player/video_surface.h"

#include "player/mpv_engine.h"
#include "player/mpv_render_share.h"
#include "utils/log.h"

#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <functional>

namespace {

// mpv sizes subtitles in pixels of a 720-line picture; our sizes are item pixels.
constexpr double kSubtitleReferenceHeight = 720.0;
// In item pixels, scaled like the other subtitle sizes before mpv gets it.
constexpr int kShadowOffset = 2;
// Pause before another frame is requested when the context could not be created or still belongs
// to another GL context.
constexpr auto kRetryCreateAfter = std::chrono::milliseconds(100);

// mpv looks up its GL functions through this, so a context must be current on the calling thread;
// without one the lookup yields null.
void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

// The render thread outlives neither the item nor the renderer safely on its own: everything it
// posts to the item goes through this, and the item unhooks itself here when it is destroyed.
struct VideoSurface::Link
{
    QMutex mutex;
    VideoSurface *item = nullptr;

    void post(std::function<void(VideoSurface *)> call)
    {
        // Held until the call is queued: the item's destructor takes the same mutex, so the item
        // cannot vanish between the null check and invokeMethod.
        QMutexLocker lock(&mutex);
        if (!item)
            return;
        VideoSurface *target = item;
        // The item is also the receiver, so Qt discards a call still queued when the item is
        // destroyed.
        QMetaObject::invokeMethod(
            target, [target, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
    }
};

class VideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit VideoRenderer(std::shared_ptr<VideoSurface::Link> link)
        : m_link(std::move(link))
    {}

    ~VideoRenderer() override { release(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    // Runs on the render thread while the GUI thread is blocked, which is why the item's engine
    // can be read directly here. The share is just noted; render() does the switch.
    void synchronize(QQuickFramebufferObject *item) override
    {
        MpvEngine *engine = static_cast<VideoSurface *>(item)->engine();
        m_wanted = engine ? engine->renderShare() : nullptr;
    }

    void render() override
    {
        if (m_share != m_wanted)
            release();
        if (!m_share && m_wanted) {
            m_share = m_wanted;
            // Lets this renderer take the context from another owner once. The old owner is no
            // newcomer, so its next claim() returns null and it paints black instead of taking the
            // picture back.
            m_newcomer = true;
        }
        mpv_render_context *context = m_share ? claim() : nullptr;

        QOpenGLFramebufferObject *target = framebufferObject();
        if (!context) {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // The last field is the internal format; 0 tells mpv it is unknown.
        mpv_opengl_fbo fbo{static_cast<int>(target->handle()), target->width(), target->height(), 0};
        int flipY = 0;
        // By default mpv waits for the frame's display time, which would stall the render thread
        // and with it the rest of the scene.
        int blockForTargetTime = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(context, params);
        // mpv leaves its own GL state behind, and the scene graph would draw its next items with
        // it.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    // The engine's render context when this renderer may draw it: it already does, it is new
    // to the engine (the surface that comes in takes the picture over), or the context is parked.
    // Creates the context the first time.
    mpv_render_context *claim()
    {
        QOpenGLContext *current = QOpenGLContext::currentContext();
        MpvRenderShare &share = *m_share;
        bool created = false;
        bool retry = false;
        mpv_render_context *context = nullptr;
        {
            QMutexLocker lock(&share.mutex);
            // The usual path once the picture is ours: nothing is set up again for later frames.
            if (share.owner == this)
                return share.context;
            if (share.disposed || (share.owner && !m_newcomer))
                return nullptr;
            if (share.context && share.gl != current) {
                // Shown in another window before; it is freed there only when the engine stops.
                retry = true;
            } else if (!share.context) {
                mpv_opengl_init_params glInit{&glProcAddress, nullptr};
                mpv_render_param params[] = {
                    {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                    {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                    {MPV_RENDER_PARAM_INVALID, nullptr},
                };
                // Created under the share's lock, so two renderers cannot both find it missing and
                // create it twice.
                if (const int rc = mpv_render_context_create(&share.context, share.handle.get(), params); rc < 0) {
                    qCWarning(lcPlayer) << "mpv render context not created:" << mpv_error_string(rc);
                    share.context = nullptr;
                    retry = true;
                } else {
                    // Remembered because the context's GL objects belong to it; the check above
                    // refuses to draw from a different one.
                    share.gl = current;
                    created = true;
                }
            }
            // On a retry neither the owner nor m_newcomer changes, so the next frame makes the
            // same attempt with the same right to take over.
            if (!retry) {
                share.owner = this;
                context = share.context;
            }
        }
        if (retry) {
            // Posted so that the timer starts on the item's thread; it is dropped if the item is
            // destroyed before it fires.
            m_link->post([](VideoSurface *item) { QTimer::singleShot(kRetryCreateAfter, item, &QQuickItem::update); });
            return nullptr;
        }
        m_newcomer = false;
        // Weak, because the share stores the function and may outlive this surface; it must not
        // keep the link alive.
        std::weak_ptr<VideoSurface::Link> link = m_link;
        share.setFrameDue([link] {
            // From an mpv thread: a new frame is due.
            if (const auto target = link.lock())
                target->post([](VideoSurface *item) { item->update(); });
        });
        // mpv is given the share rather than this renderer, so the callback is set once per
        // context and stays valid when another surface takes over.
        if (created)
            mpv_render_context_set_update_callback(context, &MpvRenderShare::onUpdate, &share);
        // Used as an address to compare, not to dereference, since the share may be gone when the
        // call arrives. The call is posted after a takeover too, not just after creation.
        const void *engineShare = &share;
        m_link->post([engineShare](VideoSurface *item) { item->renderContextCreated(engineShare); });
        return context;
    }

    // Lets go of the engine's context: parked for the next surface while the engine lives,
    // freed once it has stopped for good.
    void release()
    {
        if (!m_share)
            return;
        bool wasOwner = false;
        {
            QMutexLocker lock(&m_share->mutex);
            // Another surface may have taken over already; its ownership must survive our leaving.
            if (m_share->owner == this) {
                m_share->owner = nullptr;
                wasOwner = true;
            }
        }
        // For the same reason the frame hook is cleared by the owner alone, or the new surface
        // would stop hearing of frames.
        if (wasOwner)
            m_share->setFrameDue({});
        std::shared_ptr<mpv_handle> core = m_share->freeParked(QOpenGLContext::currentContext());
        // Ours may be the last reference to a stopped core; its shutdown can take a moment.
        if (core)
            (void)QtConcurrent::run([core = std::move(core)]() mutable { core.reset(); });
        m_share.reset();
        m_newcomer = false;
    }

    std::shared_ptr<VideoSurface::Link> m_link;
    // What the item's engine offered at the last sync; m_share follows it in render(), so the two
    // can differ in between.
    std::shared_ptr<MpvRenderShare> m_wanted;
    std::shared_ptr<MpvRenderShare> m_share;
    bool m_newcomer = false;
};

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_link(std::make_shared<Link>())
{
    // No lock is needed, as no renderer has the link yet.
    m_link->item = this;
}

VideoSurface::~VideoSurface()
{
    {
        // Waits for a post() in progress; later ones find null and do nothing.
        QMutexLocker lock(&m_link->mutex);
        m_link->item = nullptr;
    }
    // The engine's render context stays behind for the next surface.
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const
{
    // The renderer shares ownership of the link, so it can still post after the item is gone.
    return new VideoRenderer(m_link);
}

void VideoSurface::setEngine(MpvEngine *engine)
{
    if (engine == m_engine)
        return;
    // Otherwise the old engine's disposal would later clear the new engine.
    if (m_engine)
        disconnect(m_disposingConnection);
    setRenderReady(false);
    m_engine = engine;
    if (m_engine) {
        // Clearing the engine makes the next sync hand the renderer a null share, so it releases
        // the context.
        m_disposingConnection = connect(m_engine, &MpvEngine::disposing, this, [this] { setEngine(nullptr); });
        applyFitMode();
        applySubtitleStyle();
    }
    emit engineChanged();
    // Schedules the sync and render in which the renderer notices the new share.
    update();
}

void VideoSurface::setFitMode(FitMode mode)
{
    if (mode == m_fitMode)
        return;
    m_fitMode = mode;
    applyFitMode();
    emit fitModeChanged();
}

void VideoSurface::renderContextCreated(const void *share)
{
    // The call was queued, so the engine may have been changed or removed since; news about
    // another share is dropped.
    if (!m_engine || m_engine->renderShare().get() != share)
        return;
    m_engine->renderShare()->shownIn(window());
    m_engine->setRenderContextReady(true);
    setRenderReady(true);
}

void VideoSurface::setRenderReady(bool ready)
{
    if (ready == m_renderReady)
        return;
    m_renderReady = ready;
    emit renderReadyChanged(m_renderReady);
}

// Contain gives keepaspect yes with panscan 0.0, Cover yes with 1.0, which crops the overhang, and
// Stretch no with 0.0.
void VideoSurface::applyFitMode()
{
    if (!m_engine)
        return;
    const bool keepAspect = m_fitMode != FitMode::Stretch;
    const bool crop = m_fitMode == FitMode::Cover;
    m_engine->setMpvProperty(QStringLiteral("keepaspect"), keepAspect ? QStringLiteral("yes") : QStringLiteral("no"));
    m_engine->setMpvProperty(QStringLiteral("panscan"), crop ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

void VideoSurface::applySubtitleStyle()
{
    // A zero height would divide by zero below; geometryChange() applies the style once the item
    // has a size.
    if (!m_engine || height() <= 0)
        return;
    // At a height of 1080 the scale is 0.667: a 30 pixel font is sent as 20.0 and a 36 pixel
    // margin as 24. At 360 it is 2, giving 60.0 and 72.
    const double scale = kSubtitleReferenceHeight / height();
    const auto scaled = [scale](int pixels) { return QString::number(pixels * scale, 'f', 1); };
    // mpv's subtitle margins are whole numbers, unlike the font size and shadow offset.
    const auto scaledWhole = [scale](int pixels) { return QString::number(qRound(pixels * scale)); };
    // Gives #AARRGGBB, the order mpv reads; black with alpha 102 becomes #66000000.
    const auto color = [](const QColor &c) { return c.name(QColor::HexArgb); };
    m_engine->setMpvProperty(QStringLiteral("sub-font"), m_subtitleFont);
    m_engine->setMpvProperty(QStringLiteral("sub-font-size"), scaled(m_subtitlePixelSize));
    m_engine->setMpvProperty(QStringLiteral("sub-color"), color(m_subtitleColor));
    m_engine->setMpvProperty(QStringLiteral("sub-back-color"), color(m_subtitleBackground));
    m_engine->setMpvProperty(QStringLiteral("sub-border-size"), QStringLiteral("0"));
    m_engine->setMpvProperty(QStringLiteral("sub-shadow-color"), color(QColor(0, 0, 0, 160)));
    m_engine->setMpvProperty(QStringLiteral("sub-shadow-offset"), scaled(m_subtitleShadow ? kShadowOffset : 0));
    m_engine->setMpvProperty(QStringLiteral("sub-margin-y"), scaledWhole(m_subtitleBottomMargin));
    m_engine->setMpvProperty(QStringLiteral("sub-margin-x"), scaledWhole(m_subtitleSideMargin));
    m_engine->setMpvProperty(QStringLiteral("sub-align-x"), QStringLiteral("center"));
    m_engine->setMpvProperty(QStringLiteral("sub-align-y"), QStringLiteral("bottom"));
}

void VideoSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    // Only the height enters the scale. Moving from 719.8 to 720.2 rounds to 720 both times and
    // writes nothing.
    if (qRound(newGeometry.height()) != qRound(oldGeometry.height()))
        applySubtitleStyle();
}

namespace {
// Tells the setters below whether anything changed, so setting an equal value neither writes to
// mpv nor signals.
template <typename T, typename V> bool assignIfChanged(T &member, const V &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
} // namespace

// Like the other subtitle setters, rewrites the whole style and emits the one signal shared by all
// style properties. Without an engine the value is kept until setEngine() applies it.
void VideoSurface::setSubtitlePixelSize(int value)
{
    if (!assignIfChanged(m_subtitlePixelSize, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleFont(const QString &value)
{
    if (!assignIfChanged(m_subtitleFont, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleColor(const QColor &value)
{
    if (!assignIfChanged(m_subtitleColor, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleBackground(const QColor &value)
{
    if (!assignIfChanged(m_subtitleBackground, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

// Switching the shadow off sends an offset of 0; the shadow colour stays set.
void VideoSurface::setSubtitleShadow(bool value)
{
    if (!assignIfChanged(m_subtitleShadow, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleBottomMargin(int value)
{
    if (!assignIfChanged(m_subtitleBottomMargin, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleSideMargin(int value)
{
    if (!assignIfChanged(m_subtitleSideMargin, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}
