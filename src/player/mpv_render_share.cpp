#include "player/mpv_render_share.h"

#include "utils/log.h"

#include <QMutexLocker>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QRunnable>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace {

// Frees a parked context on the render thread of the window it was shown in.
class FreeParkedContext : public QRunnable
{
public:
    explicit FreeParkedContext(std::shared_ptr<MpvRenderShare> share)
        : m_share(std::move(share))
    {}

    void run() override
    {
        std::shared_ptr<mpv_handle> core = m_share->freeParked(QOpenGLContext::currentContext());
        // The core's own shutdown waits for its threads: not on the render thread either.
        if (core)
            (void)QtConcurrent::run([core = std::move(core)]() mutable { core.reset(); });
    }

private:
    std::shared_ptr<MpvRenderShare> m_share;
};

} // namespace

MpvRenderShare::~MpvRenderShare()
{
    if (!context)
        return;
    // Only when the window went before the engine: without its OpenGL context the render
    // context cannot be freed, and the core must not go before it does.
    qCWarning(lcPlayer) << "mpv render context left behind at exit";
    new std::shared_ptr<mpv_handle>(std::move(handle)); // deliberately kept
}

void MpvRenderShare::onUpdate(void *share)
{
    auto *self = static_cast<MpvRenderShare *>(share);
    std::function<void()> call;
    {
        QMutexLocker lock(&self->frameDueMutex);
        call = self->frameDue;
    }
    if (call)
        call();
}

void MpvRenderShare::setFrameDue(std::function<void()> call)
{
    QMutexLocker lock(&frameDueMutex);
    frameDue = std::move(call);
}

std::shared_ptr<mpv_handle> MpvRenderShare::dispose()
{
    std::shared_ptr<mpv_handle> core;
    bool parked = false;
    {
        QMutexLocker lock(&mutex);
        disposed = true;
        if (!context)
            core = std::move(handle);
        else
            parked = owner == nullptr;
    }
    if (parked) {
        if (QQuickWindow *target = window.data()) {
            target->scheduleRenderJob(new FreeParkedContext(shared_from_this()), QQuickWindow::NoStage);
            target->update();
        }
    }
    return core;
}

std::shared_ptr<mpv_handle> MpvRenderShare::freeParked(QOpenGLContext *current, bool evenIfAlive)
{
    mpv_render_context *stale = nullptr;
    std::shared_ptr<mpv_handle> core;
    {
        QMutexLocker lock(&mutex);
        if ((!disposed && !evenIfAlive) || owner || !context || !current || current != gl)
            return {};
        stale = std::exchange(context, nullptr);
        gl = nullptr;
        if (disposed)
            core = std::move(handle);
    }
    setFrameDue({});
    mpv_render_context_free(stale);
    return core;
}

void MpvRenderShare::shownIn(QQuickWindow *target)
{
    if (target == window && invalidatedConnection)
        return;
    QObject::disconnect(invalidatedConnection);
    window = target;
    if (!target)
        return;
    // Emitted on the render thread with the window's OpenGL context current, after the
    // surfaces' renderers are gone.
    std::weak_ptr<MpvRenderShare> weak = weak_from_this();
    invalidatedConnection = QObject::connect(
        target, &QQuickWindow::sceneGraphInvalidated, target,
        [weak] {
            if (const auto share = weak.lock()) {
                std::shared_ptr<mpv_handle> core = share->freeParked(QOpenGLContext::currentContext(), true);
                if (core)
                    (void)QtConcurrent::run([core = std::move(core)]() mutable { core.reset(); });
            }
        },
        Qt::DirectConnection);
}
