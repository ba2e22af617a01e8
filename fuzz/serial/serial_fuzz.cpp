// Arbitrary bytes from the line: into the frame receiver alone, through the whole receive path
// of a serial provider in a two-player session, into the modem response reader, and typed
// into the emulated modem.
#include "library/network/comm.h"
#include "library/network/network.h"
#include "library/network/serial_sp.h"

#include "platform/clock.h"
#include "platform/modem.h"
#include "platform/pump.h"
#include "platform/serial.h"

#include <cstring>
#include <string>

namespace {

// Sends each input down one of four paths, chosen by its first byte modulo 4. The world is built
// on the first accepted input and then kept, so session, reader and modem state carries over from
// one input to the next. Port 0 carries the network session, with the peer answering from a pump
// hook; port 1 feeds the response reader; port 2 holds the modem, driven through its I/O
// registers.
constexpr NetAppId kApp{{1, 2, 3, 4}};
constexpr u32 kBlock = 12;

// The other end of the provider's cable: acknowledges its guaranteed frames at once.
struct Peer {
    platform::SerialProbe* probe = nullptr;
    SerialFrameReceiver rx;
};
Peer peer;

void peer_hook(void*) {
    if (!peer.probe) return;
    for (char ch : peer.probe->Take()) {
        peer.rx.AddByte(static_cast<u8>(ch));
        // Asked again after Resume, so a frame completed by that call is handled before the next
        // byte goes in. The acknowledgement has to be built before Reset, as it repeats the
        // received frame's sequence number.
        while (peer.rx.complete()) {
            if (peer.rx.kind == kFrameGuaranteed) {
                u8 ack[8];
                const u32 n = serial_encode_frame(kFrameAck, peer.rx.sequence, nullptr, 0, ack, sizeof ack);
                peer.probe->Send(ack, n);
            }
            peer.rx.Reset();
            peer.rx.Resume();
        }
    }
}

struct World {
    ZkNetwork net;
    NetPlayerInfo players[2] = {};
    u8 buffer[2 * kBlock] = {};
    platform::SerialProbe* response_probe = nullptr;
    CommHandler reader;
    // The order matters: the virtual clock comes first, and the probe and hook are in place before
    // the session starts, so guaranteed frames sent during setup already have a peer to
    // acknowledge them.
    World() {
        platform::clock_use_virtual(true);
        peer.probe = platform::serial_attach_probe(0);
        platform::pump_add_hook(peer_hook, nullptr);
        ZtNetworkScope scope(&net);
        SerialSettings s{0, 9600, -1, 0, nullptr, nullptr, nullptr, nullptr};
        ZtNetwork_Init(0, kApp, 2, buffer, kBlock, players, &s);
        ZtNetwork_Create("FUZZ", "HOST", nullptr, nullptr);
        response_probe = platform::serial_attach_probe(1);
        reader.Init(1);
        platform::modem_attach(2);
        platform::serial_io_out(0x3E8 + 4, 0x0B);
        platform::modem_phonebook_add("1", "com:3");
    }
};

World& world() {
    static World w;
    return w;
}

void frames_alone(const u8* data, size_t size) {
    SerialFrameReceiver r;
    for (size_t i = 0; i < size; ++i) {
        r.AddByte(data[i]);
        while (r.complete()) {
            if (r.length > kSerialMaxPayload || r.kind > kFrameAck) __builtin_trap();
            r.Reset();
            r.Resume();
        }
    }
}

// Relies on world() having run, since peer.probe is used here without a null test.
void provider(World& w, const u8* data, size_t size) {
    ZtNetworkScope scope(&w.net);
    peer.probe->Send(data, static_cast<u32>(size));
    for (int i = 0; i < 4; ++i) {
        w.net.net_provider->Receive(kRecvAll);
        ZtNetwork_GetPlayerInfo();
    }
}

void responses(World& w, const u8* data, size_t size) {
    w.response_probe->Send(data, static_cast<u32>(size));
    // Reads on until no response is left, then empties the port byte by byte, so leftovers don't
    // reach the next input.
    while (w.reader.WaitForResponse(2) != -1) {
    }
    while (w.reader.ReadByte() >= 0) {
    }
    // The copy adds the terminating NUL that the raw input lacks.
    const std::string line(reinterpret_cast<const char*>(data), size);
    comm_match_response(line.c_str());
}

void modem(const u8* data, size_t size) {
    for (size_t i = 0; i < size; ++i) platform::serial_io_out(0x3E8, data[i]);
    // Three rounds of one virtual second each give the modem time to act. Each round then reads
    // the data register for as long as bit 0 of the line status register reports a byte waiting.
    for (int i = 0; i < 3; ++i) {
        platform::clock_advance_micros(1000000);
        platform::pump_interrupts();
        while (platform::serial_io_in(0x3E8 + 5) & 1) platform::serial_io_in(0x3E8);
    }
    // Drop DTR and raise it: back to command mode for the next input.
    platform::serial_io_out(0x3E8 + 4, 0x0A);
    // Bit 0 of the modem control register is DTR: 0x0A has it clear, 0x0B sets it again, the value
    // the constructor wrote.
    platform::serial_io_out(0x3E8 + 4, 0x0B);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    World& w = world();
    // A first byte of 6 gives 6 % 4 = 2, the response reader; the byte itself is not passed on.
    switch (data[0] % 4) {
        case 0: frames_alone(data + 1, size - 1); break;
        case 1: provider(w, data + 1, size - 1); break;
        case 2: responses(w, data + 1, size - 1); break;
        default: modem(data + 1, size - 1); break;
    }
    return 0;
}
