/*
 * Carries library messages between two machines over a serial line, packing each into a frame with
 * a header, an optional sequence number and a checksum. Outgoing messages go through SendMessage,
 * which for guaranteed ones resends and keeps reading the line until the acknowledgement comes.
 * Incoming bytes pass from the comm handler into the frame receiver, and TakeFrame then handles
 * acknowledgements and repeated copies itself and hands on the rest. Both directions share the
 * sequence numbers and the one receiver, so sending can also consume input. Init must succeed
 * before a session is started or joined, and the host has id 0, the joiner id 1.
 */
#include "library/network/serial_sp.h"

#include "library/dos/time.h"
#include "platform/serial.h"

#include <cstring>
#include <new>

namespace {

// Indexed by frame kind, so the rows must stay in the order of the kind constants. The first bytes
// must also stay different from each other, because the receiver tells the kind from that byte
// alone.
constexpr u8 kHeaders[3][4] = {
    {0x1B, 0x9C, 0x52, 0x8F}, // unacknowledged
    {0x1E, 0xCA, 0x67, 0x72}, // guaranteed
    {0x04, 0x3E, 0xBE, 0x38}, // acknowledgement
};

// Adds the bytes modulo 65536. The sum argument continues an earlier sum, so a frame can be summed
// in pieces with the same result as in one pass.
u16 sum_of(const u8* bytes, u32 count, u16 sum = 0) {
    for (u32 i = 0; i < count; ++i) sum = static_cast<u16>(sum + bytes[i]);
    return sum;
}

// The payload length, without the 4 bytes of the stub itself, is the low 20 bits of the stub. A
// stub of bytes 0C 00 00 05 gives length 12 and type 5, and the whole message is 16 bytes. The
// copy avoids a misaligned read.
u32 stub_length(const u8* message) {
    u32 word;
    std::memcpy(&word, message, 4);
    return word & 0xFFFFF;
}

u8 stub_type(const u8* message) {
    return message[3];
}

// The unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
u32 elapsed_ms(u32 since) {
    return ZtTimerClock() - since;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Frames

u32 serial_encode_frame(u8 kind, u8 sequence, const u8* message, u32 message_size, u8* out, u32 room) {
    if (kind > kFrameAck || !out) return 0;
    if (kind == kFrameAck) message_size = 0;
    const u32 size = 4 + (kind != kFramePlain ? 1 : 0) + message_size + 2;
    if (size > room || (message_size && !message)) return 0;
    u32 n = 0;
    std::memcpy(out, kHeaders[kind], 4);
    n = 4;
    if (kind != kFramePlain) out[n++] = sequence;
    if (message_size) std::memcpy(out + n, message, message_size);
    n += message_size;
    // The sum covers everything written so far, header and sequence included, and goes out low
    // byte first: 0x1234 is sent as 34 12. Step has to add up the same bytes.
    const u16 sum = sum_of(out, n);
    out[n++] = static_cast<u8>(sum & 0xFF);
    out[n++] = static_cast<u8>(sum >> 8);
    return n;
}

void SerialFrameReceiver::Start() {
    active = 1;
    state = 0;
    counter = 0;
    length = 0;
    sum = 0;
    raw_count = 0;
}

// Queues a byte and parses as far as possible. The queue returns to its beginning only when all of
// it has been read, so bytes behind a finished frame keep their order.
void SerialFrameReceiver::AddByte(u8 byte) {
    if (backlog_at == backlog_count) backlog_at = backlog_count = 0;
    if (backlog_count < kBacklog) backlog[backlog_count++] = byte; // else lost, as on an overrun
    Resume();
}

// Feeds queued bytes to Step until a frame is complete or the queue is empty. A partial frame
// stays in the receiver between calls.
void SerialFrameReceiver::Resume() {
    while (backlog_at < backlog_count) {
        if (complete()) return; // it waits to be taken
        const u8 b = backlog[backlog_at++];
        if (!active) Start();
        // The raw bytes of the frame under way are kept because a false header may have swallowed
        // the beginning of a real frame, which can then be parsed again.
        raw[raw_count++] = b;
        if (Step(b)) continue;
        // Damaged: look again at what followed its first byte, then at the rest.
        u8 rest[kBacklog];
        // Every retry drops at least the first byte of the failed frame, so the rescan ends even
        // when the line delivers nothing but noise. If 10 bytes were read and 5 are still queued,
        // 9 + 5 = 14 are looked at again.
        u32 n = 0;
        for (u32 i = 1; i < raw_count; ++i) rest[n++] = raw[i];
        for (u32 i = backlog_at; i < backlog_count && n < kBacklog; ++i) rest[n++] = backlog[i];
        std::memcpy(backlog, rest, n);
        backlog_count = n;
        backlog_at = 0;
        Reset();
    }
    backlog_at = backlog_count = 0;
}

// Takes one byte through the states 0 header, 1 sequence, 2 stub, 3 payload, 4 checksum and 5
// complete. False means the frame is damaged and asks Resume to rescan; a byte skipped between
// frames returns true, as there is nothing to look at again.
bool SerialFrameReceiver::Step(u8 byte) {
    switch (state) {
        case 0: // header
            if (counter == 0) {
                int k = -1;
                for (int i = 0; i < 3; ++i)
                    if (byte == kHeaders[i][0]) k = i;
                if (k < 0) {
                    Reset();
                    return true; // not a frame's first byte: skipped
                }
                kind = static_cast<u8>(k);
                std::memcpy(header, kHeaders[k], 4);
            } else if (byte != header[counter]) {
                return false;
            }
            sum = static_cast<u16>(sum + byte);
            if (++counter == 4) {
                counter = 0;
                // Plain frames carry no sequence byte and go straight to the stub.
                state = kind == kFramePlain ? 2 : 1;
            }
            return true;
        case 1: // sequence
            sequence = byte;
            sum = static_cast<u16>(sum + byte);
            counter = 0;
            // An acknowledgement has neither stub nor payload, so its checksum follows at once.
            if (kind == kFrameAck) {
                length = 0;
                state = 4;
            } else {
                state = 2;
            }
            return true;
        case 2: // stub
            message[counter++] = byte;
            sum = static_cast<u16>(sum + byte);
            if (counter == 4) {
                length = stub_length(message);
                // The length comes from the line before the checksum has been tested, so it must
                // be limited here, before state 3 writes that many bytes into the message buffer.
                if (length > kSerialMaxPayload) return false;
                // A message may consist of its stub alone. State 3 tests for the end only after
                // storing a byte, so a zero length has to bypass it.
                state = length ? 3 : 4;
                counter = 0;
            }
            return true;
        case 3: // payload
            message[4 + counter++] = byte;
            sum = static_cast<u16>(sum + byte);
            if (counter == length) {
                state = 4;
                counter = 0;
            }
            return true;
        case 4: // checksum
            checksum[counter++] = byte;
            if (counter == 2) {
                // The two checksum bytes are not added to the sum, which still holds the header to
                // the last payload byte.
                const u16 got = static_cast<u16>(checksum[0] | (checksum[1] << 8));
                if (got != sum) return false;
                state = 5;
            }
            return true;
        default: return true;
    }
}

// ---------------------------------------------------------------------------------------
// SerialSP

SerialSP::SerialSP(const SerialSettings* settings) {
    if (settings) settings_ = *settings;
    com_port_ = settings_.com_port;
    baud_ = settings_.baud_rate;
}

SerialSP::~SerialSP() {
    if (m_commHandlerPtr) {
        m_commHandlerPtr->DeInit();
        delete m_commHandlerPtr;
        m_commHandlerPtr = nullptr;
    }
}

// Both machines must begin with the same sequence numbers, so they are set to zero here and any
// partly received frame is discarded. If the port or the baud rate fails, the handler is kept:
// another Init uses it again, and otherwise the destructor frees it.
int SerialSP::Init(NetAppId identifier, u32, const MsgCallbackTable* table, u32 user) {
    net_log("  ZtNETWORK : Initialising SerialSP\n");
    send_sequence_ = 0;
    receive_sequence_ = 0;
    awaiting_ack_ = 0;
    receiver_ = SerialFrameReceiver{};
    if (ServiceProvider::Init(table, user) != 0) {
        net_log("  WARNING network: SerialSP::SerialSP() failure on parent initialisation\n");
        return -1;
    }
    identifier_ = identifier;
    net_log("CALLING SERIALSP INIT \n");
    if (!m_commHandlerPtr) m_commHandlerPtr = new (std::nothrow) CommHandler();
    if (!m_commHandlerPtr) return -1;
    m_commHandlerPtr->ReadSerialDev(&settings_);
    net_log("\t COM PORT %u\n", com_port_);
    // The two calls report differently: CommHandler::Init returns zero on failure, SetBaud returns
    // zero on success.
    if (!m_commHandlerPtr->Init(com_port_)) {
        net_log("  WARNING network: SerialSP::SerialSP() failure on CommHandler::Init\n");
        return -1;
    }
    if (m_commHandlerPtr->SetBaud(baud_) != 0) {
        net_log("  WARNING network: SerialSP::SerialSP() failure on CommHandler::SetBaud\n");
        return -1;
    }
    initialised_ = 1;
    net_log("SERIAL SP INIT SUCCESS\n");
    return 0;
}

int SerialSP::Release() {
    if (!initialised_) {
        net_log("  WARNING network: SerialSP::Release() not initialised\n");
        ServiceProvider::Release();
        return -1;
    }
    if (m_commHandlerPtr) {
        // Stop comes first because it sends the delete-player message, which needs the port still
        // open.
        if (m_connectToSession) Stop();
        // Go on acknowledging for a second: the other machine may still be resending.
        const u32 start = ZtTimerClock();
        while (elapsed_ms(start) < 1000) Receive(kRecvAll);
        m_commHandlerPtr->DeInit();
        delete m_commHandlerPtr;
        m_commHandlerPtr = nullptr;
        initialised_ = 0;
    } else {
        net_log("  WARNING network: SerialSP::Release() NULL m_commHandlerPtr\n");
    }
    return ServiceProvider::Release();
}

// Hosts a session as player 0. Nothing is sent; the other machine announces itself with an
// add-player message, which TakeFrame answers.
int SerialSP::Start(const char* session_name, const char* player_name, u32 most_players, void*) {
    if (!initialised_) {
        net_log("  WARNING network: SerialSP::Start() not initialised\n");
        return -1;
    }
    if (most_players != 2) {
        net_log("  WARNING network: SerialSP::Start() maxPlayers != 2\n");
        return -1;
    }
    net_copy_text(session_name_, session_name ? session_name : "", kNetNameSize);
    if (!m_commHandlerPtr) {
        net_log("  WARNING network: SerialSP::Start() NULL m_commHandlerPtr\n");
        return -1;
    }
    // An old session is left before the id changes, because Stop puts m_localPlayerId into the
    // message it sends.
    if (m_connectToSession) Stop();
    m_localPlayerId = 0;
    host_ = 1;
    ClearPlayers();
    if (AddPlayer(0, player_name, 1, 1) != 0)
        net_log("  WARNING network: Win95SerialSP::Start() failure on AddPlayer()\n");
    m_connectToSession = 1;
    return 0;
}

// Joins as player 1: sends a guaranteed add-player message and then waits until the host's own
// add-player message has put the host into the table. The session argument is not used, as the
// line leads to only one machine.
int SerialSP::Join(NetSessionEntry*, const char* player_name, void*) {
    if (!initialised_) {
        net_log("  WARNING network: SerialSP::Start() not initialised\n");
        return -1;
    }
    ClearPlayers();
    if (!m_commHandlerPtr) {
        net_log("  WARNING network: SerialSP::Start() NULL m_commHandlerPtr\n");
        return -1;
    }
    if (m_connectToSession) Stop();
    m_localPlayerId = 1;
    host_ = 0;
    u8 message[40];
    const char* name = player_name ? player_name : "";
    if (ServiceProvider::AddPlayerMessageSize(name) > sizeof message) {
        net_log("  WARNING network: SerialSP::Start() addPlayerBuffer is too small\n");
        return -1;
    }
    ServiceProvider::EncodeAddPlayerMessage(message, 1, name);
    if (SendMessage(0, message, 1) != 0) {
        net_log("  WARNING network: SerialSP::Start() failure on Broadcast()\n");
        return -1;
    }
    const u32 start = ZtTimerClock();
    // The local player is added only after the host. Added earlier, it would make player_count_
    // nonzero and end the wait before any host had answered.
    while (elapsed_ms(start) <= kSerialJoinMs) {
        LookForSystemMessages();
        if (player_count_ > 0) {
            if (AddPlayer(1, name, 1, 0) != 0)
                net_log("  WARNING network: SerialSP::Start() failure on AddPlayer()\n");
            m_connectToSession = 1;
            return 0;
        }
    }
    return -1;
}

// Leaves the session. The result of the broadcast is not looked at, so the local state is cleared
// even when the other machine no longer answers.
int SerialSP::Stop() {
    if (!initialised_) {
        net_log("  WARNING network: SerialSP::Stop() not initialised\n");
        return -1;
    }
    if (!m_connectToSession) {
        net_log("  WARNING network: SerialSP::Stop() not connected to a session\n");
        return -1;
    }
    u8 message[8];
    ServiceProvider::EncodeDeletePlayerMessage(message, m_localPlayerId);
    BroadcastSystemMessage(message);
    m_connectToSession = 0;
    ClearPlayers();
    // The other machine starts afresh when it reads the delete-player message; so does this
    // one, so that a later session between the two begins with matching sequence numbers.
    send_sequence_ = 0;
    receive_sequence_ = 0;
    awaiting_ack_ = 0;
    return 0;
}

// Reports one fixed session without asking the line, so its presence does not show that a host is
// at the other end. Join finds that out.
int SerialSP::Enumerate(NetSessionCallback callback, u32 user) {
    if (!initialised_) return -1;
    ClearSessions();
    NetSessionEntry* e = AddSession(0, "SERIAL_SESSION");
    if (callback && e) callback(e, user);
    return 0;
}

int SerialSP::Enumerate(NetSessionEntry*, NetPlayerCallback callback, u32 user) {
    if (!initialised_) return -1;
    if (m_connectToSession) {
        if (LookForSystemMessages() != 0)
            net_log("  WARNING network: SerialSP::Enumerate() failure on LookForSystemMessages()\n");
        if (EnumeratePlayers(callback, user) != 0) {
            net_log("  WARNING network: SerialSP::Enumerate() failure on EnumeratePlayers()\n");
            return -1;
        }
        return 0;
    }
    NetPlayerEntry e{};
    e.id = 0;
    net_copy_text(e.name, "REMOTE_PLAYER", kNetNameSize);
    if (callback) callback(&e, user);
    return 0;
}

// Writes the frame in three pieces, which spares a copy of the message. The bytes are the same as
// those serial_encode_frame would make. After a short write the receiver finds a wrong header byte
// or checksum and searches on for the next frame.
int SerialSP::SendPlain(const u8* message, u32 size) {
    const u16 sum = sum_of(message, size, sum_of(kHeaders[kFramePlain], 4));
    const u8 check[2] = {static_cast<u8>(sum & 0xFF), static_cast<u8>(sum >> 8)};
    if (m_commHandlerPtr->WriteBytes(kHeaders[kFramePlain], 4) != 4 ||
        m_commHandlerPtr->WriteBytes(message, size) != static_cast<int>(size) ||
        m_commHandlerPtr->WriteBytes(check, 2) != 2) {
        net_log("  WARNING network: SerialSP::SendMessage() failure on CommHandler::WriteBytes()\n");
        return -1;
    }
    return 0;
}

// Sends to the other machine, whatever receiver is named. The size is read from the stub, so the
// message must be complete and its stub correct. A guaranteed message blocks the caller until it
// is acknowledged, so only one is under way at a time.
int SerialSP::SendMessage(u32, const u8* message, u32 guaranteed) {
    if (guaranteed > 1) {
        net_log("  WARNING network: SerialSP::SendMessage() invalid sendMode()\n");
        return -1;
    }
    if (!m_commHandlerPtr || !message) return -1;
    const u32 size = stub_length(message) + 4;
    if (size > kNetMaxMessage) {
        net_log("  WARNING network: SerialSP::SendMessage() deliveryBuffer is too small\n");
        return -1;
    }
    if (guaranteed == 0) return SendPlain(message, size);

    u8 frame[kSerialMaxGuaranteed];
    const u32 frame_size =
        serial_encode_frame(kFrameGuaranteed, send_sequence_, message, size, frame, sizeof frame);
    if (frame_size == 0) {
        net_log("  WARNING network: SerialSP::SendMessage() deliveryBuffer is too small\n");
        return -1;
    }
    if (m_commHandlerPtr->WriteBytes(frame, frame_size) != static_cast<int>(frame_size)) return -1;
    awaiting_ack_ = 1;
    u32 resends = 0;
    u32 written = ZtTimerClock();
    // Receive is what ends this loop: TakeFrame clears the flag when the matching acknowledgement
    // arrives. Other messages that come in meanwhile are processed here too.
    while (awaiting_ack_) {
        Receive(kRecvAll);
        if (!awaiting_ack_) break;
        // The time runs from the last write. The frame is written once and then resent up to the
        // limit, so a limit of 3 would mean four copies and a failure after four waits.
        if (elapsed_ms(written) >= kSerialResendMs) {
            if (resends >= kSerialMostResends) {
                // The next frame gets the next number whether or not this one arrived, so that
                // the other side takes it as new and not as a copy of this one.
                awaiting_ack_ = 0;
                ++send_sequence_;
                net_log("  WARNING network: SerialSP::SendMessage() delivery failure\n");
                return -1;
            }
            ++resends;
            ++resends_;
            if (m_commHandlerPtr->WriteBytes(frame, frame_size) != static_cast<int>(frame_size)) {
                awaiting_ack_ = 0;
                return -1;
            }
            written = ZtTimerClock();
        }
    }
    return 0;
}

void SerialSP::SendAck(u8 sequence) {
    u8 frame[8];
    const u32 n = serial_encode_frame(kFrameAck, sequence, nullptr, 0, frame, sizeof frame);
    if (!m_commHandlerPtr || m_commHandlerPtr->WriteBytes(frame, n) != static_cast<int>(n))
        net_log("  WARNING network: SerialSP::SendAck() failure on CommHandler::WriteBytes\n");
}

// Handles the frame that is complete, if there is one. Size holds the buffer's room on entry and
// the message size on return. The result is 1 when a message was copied; 0 with a nonzero size
// means that it did not fit and still waits, and 0 with size 0 that there is nothing for the
// caller. Acknowledgements and repeated copies are consumed even when only peeking.
int SerialSP::TakeFrame(u8* buffer, u32* size, bool remove) {
    const u32 room = size ? *size : 0;
    if (size) *size = 0;
    if (!receiver_.complete()) return 0;
    const SerialFrameReceiver& r = receiver_;
    if (r.kind == kFrameAck) {
        // Only the first acknowledgement of a frame counts. If frame 5 was sent twice, the first
        // answer moves send_sequence_ to 6 and the second no longer matches.
        if (r.sequence == send_sequence_ && awaiting_ack_) {
            awaiting_ack_ = 0;
            ++send_sequence_;
        }
        receiver_.Reset();
        return 0;
    }
    // The cast keeps the comparison in 8 bits. With receive_sequence_ 0 the previous number is
    // 255; without the cast the subtraction would give -1 and match nothing.
    if (r.kind == kFrameGuaranteed && r.sequence == static_cast<u8>(receive_sequence_ - 1)) {
        // A copy whose acknowledgement was lost: acknowledge it again, deliver it once.
        const u8 sequence = r.sequence;
        receiver_.Reset();
        SendAck(sequence);
        return 0;
    }
    const u32 message_size = r.message_size();
    if (size) *size = message_size;
    if (message_size > room || !buffer) return 0;
    std::memcpy(buffer, r.message, message_size);
    // A peeked frame is not acknowledged yet, so its sender goes on resending until the frame is
    // read or dropped.
    if (!remove) return 1;
    // These are copied because r refers to the receiver itself, which is reset and may be filled
    // again below.
    const bool guaranteed = r.kind == kFrameGuaranteed;
    const u8 sequence = r.sequence;
    const u8 type = stub_type(r.message);
    // The frame is consumed before anything is sent: a send waits for its acknowledgement and
    // reads the line meanwhile.
    receiver_.Reset();
    if (guaranteed) {
        // A sender that gave up on a frame goes on with the next number: follow it.
        SendAck(sequence);
        // If 5 was expected but 6 arrives, 7 is expected next. After 255 comes 0.
        receive_sequence_ = static_cast<u8>(sequence + 1);
    }
    // This must come after the acknowledgement, which carries the old number, and after the line
    // above, which would otherwise overwrite the zero. Clearing awaiting_ack_ also ends a send
    // that is waiting for the machine that has left.
    if (type == kMsgDeletePlayer) {
        send_sequence_ = 0;
        receive_sequence_ = 0;
        awaiting_ack_ = 0;
    } else if (type == kMsgAddPlayer) {
        // Only a machine that already has player 0 in its table answers. The joiner's table is
        // still empty when the host's message arrives, so the two do not answer each other without
        // end.
        const NetPlayerEntry* host = FindPlayer(0);
        if (host) {
            u8 message[40];
            if (ServiceProvider::AddPlayerMessageSize(host->name) > sizeof message) {
                net_log("  WARNING network: SerialSP::PrivateReceive addPlayerBuffer too small\n");
            } else {
                ServiceProvider::EncodeAddPlayerMessage(message, 0, host->name);
                SendMessage(1, message, 1);
            }
        }
    }
    return 1;
}

// Reads the line until a message is found or no byte is left. Mode 0 removes the message, mode 1
// leaves it in the receiver. The result and size are those of TakeFrame.
int SerialSP::PrivateReceive(u8* buffer, u32* size, u32 mode) {
    if (mode > 1) {
        net_log("  WARNING network: SerialSP::PrivateReceive() invalid mode value\n");
        if (size) *size = 0;
        return 0;
    }
    if (!m_commHandlerPtr) {
        if (size) *size = 0;
        return 0;
    }
    const u32 room = size ? *size : 0;
    const bool remove = mode == 0;
    u32 got_size = room;
    // A frame may be waiting from an earlier peek or from a buffer that was too small, and the
    // receiver takes no further bytes until it is gone.
    int got = TakeFrame(buffer, &got_size, remove);
    // A size without a message means that the buffer is too small. Returning at once tells the
    // caller the size and leaves the frame to be read again or dropped.
    if (got || got_size) {
        if (size) *size = got_size;
        return got;
    }
    for (;;) {
        // Queued bytes arrived before anything still in the port, so they are used up first.
        if (receiver_.has_backlog()) {
            receiver_.Resume();
        } else {
            const int byte = m_commHandlerPtr->ReadByte();
            if (byte < 0) break;
            if (!receiver_.active) receiver_.Start();
            receiver_.AddByte(static_cast<u8>(byte));
        }
        // TakeFrame overwrites the size, so the room has to be set again for every try.
        got_size = room;
        got = TakeFrame(buffer, &got_size, remove);
        if (got || got_size) {
            if (size) *size = got_size;
            return got;
        }
    }
    if (size) *size = 0;
    // Nothing waiting: let time pass and the line deliver.
    platform::serial_idle();
    return 0;
}

// Frames carry no sender. With two players it can only be the other one, so the id follows from
// the local id.
int SerialSP::ReadMessage(u32* sender, u8* buffer, u32* size) {
    if (!PrivateReceive(buffer, size, 0)) return 0;
    if (sender) {
        if (m_localPlayerId == 0)
            *sender = 1;
        else if (m_localPlayerId == 1)
            *sender = 0;
        else
            net_log("  WARNING network: SerialSP::ReadMessage() invalid m_localPlayerId\n");
    }
    return 1;
}

// Like ReadMessage, but the message stays: the next peek or read returns the same one.
int SerialSP::PeekMessage(u32* sender, u8* buffer, u32* size) {
    if (!PrivateReceive(buffer, size, 1)) return 0;
    if (sender) {
        if (m_localPlayerId == 0)
            *sender = 1;
        else if (m_localPlayerId == 1)
            *sender = 0;
        else
            net_log("  WARNING network: SerialSP::PeekMessage() invalid m_localPlayerId\n");
    }
    return 1;
}

// Removes the next message without delivering it, for instance one too large for the caller's
// buffer. Returns -1 when the line runs out before a frame is complete.
int SerialSP::DropMessage() {
    if (!receiver_.complete()) {
        // Assemble what the ring holds, to find the frame that is to go.
        for (;;) {
            if (receiver_.has_backlog()) {
                receiver_.Resume();
            } else {
                const int byte = m_commHandlerPtr ? m_commHandlerPtr->ReadByte() : -1;
                if (byte < 0) return -1;
                receiver_.AddByte(static_cast<u8>(byte));
            }
            if (receiver_.complete() && receiver_.kind != kFrameAck) break;
            // Acknowledgements are not what is to be dropped. They still go through TakeFrame, so
            // that a waiting send learns of them; it consumes them before it looks at the buffer.
            if (receiver_.complete()) TakeFrame(nullptr, nullptr, true);
        }
    }
    const bool guaranteed = receiver_.kind == kFrameGuaranteed;
    const u8 sequence = receiver_.sequence;
    receiver_.Reset();
    if (guaranteed) {
        // Acknowledged all the same: resending it would not make it any more usable.
        SendAck(sequence);
        // The number moves on as if the message had been delivered, so a later copy of it is only
        // acknowledged again and not handed out.
        if (sequence != static_cast<u8>(receive_sequence_ - 1))
            receive_sequence_ = static_cast<u8>(sequence + 1);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// The factory

ServiceProvider* SerialProviderCreate(u32 service_index, void* settings) {
    if (service_index > 1) return nullptr;
    SerialSettings s{};
    if (settings) {
        s = *static_cast<SerialSettings*>(settings);
    } else {
        s.baud_rate = 9600;
        s.irq = -1;
        s.kind = service_index + 1;
    }
    // The object is built inside the library's memory pool, so it must not be released with
    // delete; only its destructor may be called.
    const u32 size = service_index == 0 ? sizeof(SerialSP) : sizeof(ModemSP);
    void* memory = net_provider_memory(size);
    if (!memory) return nullptr;
    if (service_index == 0) return new (memory) SerialSP(&s);
    return new (memory) ModemSP(&s);
}
