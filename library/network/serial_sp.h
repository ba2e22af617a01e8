// The service providers of a game between exactly two machines: SerialSP over a null-modem
// cable, ModemSP over two Hayes modems. Both move the library's messages as frames through a
// CommHandler:
//   unacknowledged  1Bh 9Ch 52h 8Fh, stub (4), payload, checksum (2)
//   guaranteed      1Eh CAh 67h 72h, sequence (1), stub (4), payload, checksum (2)
//   acknowledgement 04h 3Eh BEh 38h, sequence (1), checksum (2)
// The checksum is the low 16 bits of the sum of every earlier byte of the frame (little-endian).
// Guaranteed frames are acknowledged and resent every second, at most eight times. The
// machine that starts the session is player 0, the one that joins is player 1.
#pragma once

#include "library/network/comm.h"
#include "library/network/network.h"
#include "library/network/service_provider.h"

constexpr u32 kSerialMaxPayload = 1025;    // the most a frame's stub may announce
constexpr u32 kSerialMaxGuaranteed = 1035; // header, sequence, stub, 1024 bytes, checksum
constexpr u32 kSerialResendMs = 1000;
constexpr u32 kSerialMostResends = 8;
constexpr u32 kSerialJoinMs = 10000;

enum SerialFrameKind : u8 { kFramePlain = 0, kFrameGuaranteed = 1, kFrameAck = 2 };

// Assembles frames from the line byte by byte: the one place where line bytes are decoded.
// Every count is bounded here before it is used; a damaged frame resets the receiver.
struct SerialFrameReceiver {
    u32 active = 0;
    u8 state = 0; // 0 header, 1 sequence, 2 stub, 3 payload, 4 checksum, 5 complete
    u32 counter = 0;
    u8 message[4 + kSerialMaxPayload + 2] = {};
    u8 header[4] = {};
    u8 sequence = 0;
    u32 length = 0; // payload bytes
    u8 kind = kFramePlain;
    u16 sum = 0; // of the bytes taken so far
    u8 checksum[2] = {};
    // The bytes of the frame under way: when it proves damaged, the bytes behind its first
    // one are looked at again, so that a frame hidden in a damaged one's length is not lost.
    u8 raw[4 + 1 + 4 + kSerialMaxPayload + 2] = {};
    u32 raw_count = 0;
    // Bytes not looked at yet: those behind a complete frame, and a damaged frame's replay.
    static constexpr u32 kBacklog = 4096;
    u8 backlog[kBacklog] = {};
    u32 backlog_count = 0;
    u32 backlog_at = 0;

    void Start();
    void Reset() { active = 0; } // the frame under way (or complete) is gone; the backlog stays
    void AddByte(u8 byte);
    // Goes on with the backlog until a frame is complete or nothing is left.
    void Resume();
    bool has_backlog() const { return backlog_at < backlog_count; }
    bool complete() const { return active && state == 5; }
    u32 message_size() const { return length + 4; } // stub and payload

  private:
    bool Step(u8 byte); // false when the frame under way is damaged
};

// Writes a whole frame of a kind into out (room bytes); its size, or 0 when it does not fit.
u32 serial_encode_frame(u8 kind, u8 sequence, const u8* message, u32 message_size, u8* out, u32 room);

class SerialSP : public ServiceProvider {
  public:
    explicit SerialSP(const SerialSettings* settings);
    ~SerialSP() override;

    int Join(NetSessionEntry* session, const char* player_name, void* provider_data) override;
    int Start(const char* session_name, const char* player_name, u32 most_players,
              void* provider_data) override;
    int Stop() override;
    int Enumerate(NetSessionCallback callback, u32 user) override;
    int Enumerate(NetSessionEntry* session, NetPlayerCallback callback, u32 user) override;
    int Init(NetAppId identifier, u32 unused, const MsgCallbackTable* table, u32 user) override;
    int Release() override;
    int ReadMessage(u32* sender, u8* buffer, u32* size) override;
    int PeekMessage(u32* sender, u8* buffer, u32* size) override;
    int SendMessage(u32 receiver, const u8* message, u32 guaranteed) override;
    int DropMessage() override;

    int PrivateReceive(u8* buffer, u32* size, u32 mode);
    void SendAck(u8 sequence);
    int TakeFrame(u8* buffer, u32* size, bool remove);

    CommHandler* comm() { return m_commHandlerPtr; }
    const SerialSettings& settings() const { return settings_; }
    u8 send_sequence() const { return send_sequence_; }
    u8 receive_sequence() const { return receive_sequence_; }
    u32 resends() const { return resends_; }

  protected:
    int SendPlain(const u8* message, u32 size);

    NetAppId identifier_{};
    u32 host_ = 0;
    CommHandler* m_commHandlerPtr = nullptr;
    u32 com_port_ = 0;
    u32 baud_ = 0;
    SerialSettings settings_{};
    u8 send_sequence_ = 0;
    u8 receive_sequence_ = 0;
    u32 awaiting_ack_ = 0;
    SerialFrameReceiver receiver_;
    u32 resends_ = 0; // guaranteed frames written again, all told
};

// What a caller gives ModemSP's Start and Join (through the provider data).
struct ModemCallInfo {
    u32 init_timeout; // seconds; 0 keeps the handler's
    u32 dial_timeout; // seconds; 0 keeps the handler's
    char response[kCommTextSize];
    char phone_number[kCommTextSize];
    s32 result_code; // the modem's response code, -1 none, -2 no game answered, -7 aborted
    CommAbortCheck init_abort;
    CommAbortCheck dial_abort;
};

class ModemSP : public SerialSP {
  public:
    explicit ModemSP(const SerialSettings* settings) : SerialSP(settings) {}
    ~ModemSP() override;

    int Join(NetSessionEntry* session, const char* player_name, void* provider_data) override;
    int Start(const char* session_name, const char* player_name, u32 most_players,
              void* provider_data) override;
    int Stop() override;
    int Release() override;
};

// The providers of the serial (index 0) and modem (index 1) services, made in the library
// memory for the network library's factory; none for another index.
ServiceProvider* SerialProviderCreate(u32 service_index, void* settings);
