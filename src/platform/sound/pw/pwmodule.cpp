// The sound output for a desktop that runs PipeWire, as a module of its own: with it the app loads
// libpipewire and libmpg123, and no part of libpulse.
#include "pwengine.h"

#include <QtGlobal>

// remote: the PipeWire server's socket.
extern "C" Q_DECL_EXPORT klb::SoundOutput* klb_pipewire_output(const char* remote)
{
    return new klb::PwEngine(QString::fromUtf8(remote));
}
