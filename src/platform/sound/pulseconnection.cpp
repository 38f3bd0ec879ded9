#include "pulseconnection.h"

#include "buildconfig.h"

#include <QCoreApplication>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>

#include <algorithm>
#include <cstring>

namespace klb {

namespace {

// With doubling in drop() the pauses run 250 ms, 500 ms, 1 s, 2 s and then stay at 2 s.
constexpr long long FirstRetryUs = 250'000;
constexpr long long LongestRetryUs = 2'000'000;

} // namespace

PulseConnection::PulseConnection(AudioThread& thread, Handlers handlers)
    : m_thread(thread)
    , m_handlers(std::move(handlers))
    , m_backoffUs(FirstRetryUs)
    , m_retry(thread.api(), [this] {
        // When neither flag is set the chain of retries ends here, and the next want() starts it
        // afresh.
        if (m_wantedSinceTry || m_keepWanting)
            connect();
    })
{
}

PulseConnection::~PulseConnection()
{
    close();
}

void PulseConnection::want()
{
    // Set even when no connect follows: a retry already waiting reads this flag to decide whether
    // to go on.
    m_wantedSinceTry = true;
    if (!m_context && !m_retry.active())
        connect();
}

void PulseConnection::keepWanting(bool wanting)
{
    m_keepWanting = wanting;
    if (wanting)
        want();
}

bool PulseConnection::busy() const
{
    // A context counts as connecting until the server info has arrived, not just until libpulse
    // says READY, because m_ready is set in that reply.
    return m_retry.active() || (m_context && !m_ready);
}

void PulseConnection::connect()
{
    m_wantedSinceTry = false;
    // The app's name in the desktop's mixer, in the app's language.
    const QByteArray appName = QCoreApplication::translate("klb", "叩灵板").toUtf8();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, appName.constData());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, buildconfig::appId);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, buildconfig::appId);
    // Through the socket, not shared memory: PulseAudio keeps what a stream has played for rewinds,
    // and in a shared pool every block it keeps stays in our memory (each corked knock voice's last
    // knocks, the chant's history: 0.7-0.9 MiB); a copy costs a knock nothing one can hear.
    pa_proplist_sets(props, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "true");
    m_context = pa_context_new_with_proplist(m_thread.api(), appName.constData(), props);
    pa_proplist_free(props);
    if (!m_context) {
        drop(QStringLiteral("cannot make a sound server connection"));
        return;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->stateChanged(); }, this);
    // No server is started for us: the desktop runs one or there is none.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        drop(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
}

void PulseConnection::stateChanged()
{
    switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_READY: {
        // PipeWire's server cannot take back what it has read from a stream; PulseAudio can.
        pa_operation* op = pa_context_get_server_info(
            m_context,
            [](pa_context* c, const pa_server_info* info, void* data) {
                auto* self = static_cast<PulseConnection*>(data);
                if (c != self->m_context || pa_context_get_state(c) != PA_CONTEXT_READY)
                    return;
                const bool pipewire = info && info->server_name && std::strstr(info->server_name, "PipeWire");
                self->m_ready = true;
                self->m_backoffUs = FirstRetryUs;
                if (self->m_reported) {
                    self->m_reported = false;
                    self->m_handlers.say(QStringLiteral("sound: the audio output is back"));
                    if (self->m_handlers.reachable)
                        self->m_handlers.reachable(true);
                }
                self->m_handlers.ready(c, !pipewire);
            },
            this);
        if (op)
            pa_operation_unref(op);
        break;
    }
    case PA_CONTEXT_FAILED:
        drop(m_ready ? QStringLiteral("the sound server went away")
                     : QStringLiteral("no sound server (%1)")
                           .arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context)))));
        break;
    case PA_CONTEXT_TERMINATED:
        drop(QStringLiteral("the sound server closed the connection"));
        break;
    default:
        break;
    }
}

void PulseConnection::drop(const QString& why)
{
    const bool wasReady = m_ready;
    close();
    if (wasReady)
        m_handlers.lost();
    if (!m_reported) {
        m_reported = true;
        m_handlers.say(QStringLiteral("sound: %1; staying silent").arg(why));
        if (m_handlers.reachable)
            m_handlers.reachable(false);
    }
    m_retry.start(m_backoffUs);
    m_backoffUs = std::min(m_backoffUs * 2, LongestRetryUs);
}

void PulseConnection::close()
{
    m_ready = false;
    if (!m_context)
        return;
    // Disconnecting moves the context to TERMINATED, which would call stateChanged() and so
    // drop(); a wanted close must not count as a failure.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

} // namespace klb
