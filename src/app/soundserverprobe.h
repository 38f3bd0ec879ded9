#pragma once

#include <QString>

namespace klb {

// Which sound server the desktop runs, asked without a client library: the peer of the PulseAudio socket
// is either PulseAudio itself or PipeWire's PulseAudio service, and for the latter the PipeWire socket
// it serves is read from its environment. Local sockets and /proc only: it does not wait on a disk.
class SoundServerProbe final {
public:
    struct Found {
        bool pipeWire = false;
        // PipeWire's own socket (an absolute path) when pipeWire.
        QString remote;
    };

    static Found probe();

    // Where a PulseAudio client connects: PULSE_SERVER's socket, else the one in the runtime directory.
    static QString pulseSocket();
    // From a server's environment block (NUL-separated), where its PipeWire socket lies.
    static QString remoteFrom(const QByteArray& environment);
};

} // namespace klb
