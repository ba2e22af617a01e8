/*
 * Drives a modem on a PC serial port at the level of the UART registers. Init allocates a block
 * for the port, installs its interrupt handler and programs the chip; from then on the handler,
 * helped by polling during writes, fills a receive ring that ReadByte empties. Sending either
 * blocks in WriteBytes or goes through a queue that ServiceTransmit drains. The modem calls send a
 * text command and then collect lines from the ring until one matches the response table. Port
 * state lives in file-wide records shared by all handlers, and DeInit must follow Init to restore
 * the previous vectors.
 */
#include "library/network/comm.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using platform::serial_io_in;
using platform::serial_io_out;

namespace {

// Ports of the PC's master interrupt controller; a set bit in the mask register holds that IRQ
// back.
constexpr u16 kPicMask = 0x21;
constexpr u16 kPicCommand = 0x20;
constexpr u8 kEndOfInterrupt = 0x20;

// UART registers as offsets from the base port. Offset 2 reads as kIir and writes as kFcr. Offset
// 0 reads received bytes and writes bytes to send, but offsets 0 and 1 become the baud divisor
// while bit 7 of kLcr is set.
enum : u16 { kRbr = 0, kIer = 1, kIir = 2, kFcr = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6 };

// The usual PC bases, vectors and IRQs. The first and third ports share IRQ 4, the second and
// fourth IRQ 3; the vector is the IRQ plus 8.
SerialPortRecord records[kCommPorts] = {
    {nullptr, 0x3F8, 0x0C, 4, 0, nullptr, 0, 0, 0, {}, 0, 0},
    {nullptr, 0x2F8, 0x0B, 3, 0, nullptr, 0, 0, 0, {}, 0, 0},
    {nullptr, 0x3E8, 0x0C, 4, 0, nullptr, 0, 0, 0, {}, 0, 0},
    {nullptr, 0x2E8, 0x0B, 3, 0, nullptr, 0, 0, 0, {}, 0, 0},
};
// Nonzero only while the port is open; port 2 gets 0x0100 + 16 = 0x0110.
u16 selectors[kCommPorts] = {};

// The real-mode receive routine (8086 code, position independent, DS = its own segment):
//   jmp short +2 / dw base / push ax,dx,bx,ds / push cs, pop ds / mov dx,[2] / add dx,2 /
//   in al,dx / mov ah,al / test al,4 / jz skip / add dx,3 / in al,dx / test al,1 / jz skip /
//   mov dx,[2] / in al,dx / mov bx,[109Eh] / mov [bx+896h],al / inc bx / and bx,7FFh /
//   mov [109Eh],bx / skip: test ah,8 / jz eoi / mov dx,[2] / add dx,5 / in al,dx /
//   eoi: mov al,20h / out 20h,al / pop ds,bx,dx,ax / iret
const u8 kRoutine[] = {
    0xEB, 0x02, 0x00, 0x00, 0x50, 0x52, 0x53, 0x1E, 0x0E, 0x1F, 0x8B, 0x16, 0x02, 0x00, 0x83, 0xC2,
    0x02, 0xEC, 0x88, 0xC4, 0xA8, 0x04, 0x74, 0x1E, 0x83, 0xC2, 0x03, 0xEC, 0xA8, 0x01, 0x74, 0x16,
    0x8B, 0x16, 0x02, 0x00, 0xEC, 0x8B, 0x1E, 0x9E, 0x10, 0x88, 0x87, 0x96, 0x08, 0x43, 0x81, 0xE3,
    0xFF, 0x07, 0x89, 0x1E, 0x9E, 0x10, 0xF6, 0xC4, 0x08, 0x74, 0x08, 0x8B, 0x16, 0x02, 0x00, 0x83,
    0xC2, 0x05, 0xEC, 0xB0, 0x20, 0xE6, 0x20, 0x1F, 0x5B, 0x5A, 0x58, 0xCF,
};
static_assert(sizeof kRoutine <= kCommRoutineSize);
u8 routine_image[kCommRoutineSize] = {};

// Replies in words and in digits, side by side. Lines are compared whole, so the bare CONNECT
// entry does not catch the ones with a speed and their order does not matter.
const CommResponseEntry kResponses[] = {
    {"OK", 1},
    {"CONNECT 300", 2},
    {"CONNECT 600", 2},
    {"CONNECT 0600", 2},
    {"CONNECT 2400", 2},
    {"CONNECT 4800", 2},
    {"CONNECT 7200", 2},
    {"CONNECT 9600", 2},
    {"CONNECT 12000", 2},
    {"CONNECT 14400", 2},
    {"CONNECT 16800", 2},
    {"CONNECT 19200", 2},
    {"CONNECT 21600", 2},
    {"CONNECT 24000", 2},
    {"CONNECT 26400", 2},
    {"CONNECT 28800", 2},
    {"CONNECT 38400", 2},
    {"CONNECT 57600", 2},
    {"CONNECT 115200", 2},
    {"CONNECT 75TX/1200RX", 2},
    {"CONNECT 1200TX/75RX", 2},
    {"CONNECT", 2},
    {"RING", 3},
    {"BUSY", 4},
    {"ERROR", 5},
    {"NO CARRIER", 6},
    {"NO DIALTONE", 7},
    {"NO DIAL TONE", 7},
    {"0", 1},
    {"1", 2},
    {"2", 3},
    {"3", 6},
    {"4", 5},
    {"5", 2},
    {"6", 7},
    {"7", 4},
    {"10", 2},
    {"11", 2},
    {"12", 2},
};

// Receiving at interrupt time: drain the UART into the ring while it has data. A byte that
// finds the ring full is dropped, so that the bytes held are never overwritten.
void receive_interrupt(u32 index) {
    SerialPortRecord& rec = records[index];
    SerialHandlerBlock* b = rec.block;
    if (b) {
        const u16 base = b->uart_base;
        // The limit keeps a UART that reports causes without end from hanging the machine inside
        // the interrupt.
        for (int guard = 0; guard < 64; ++guard) {
            const u8 iir = serial_io_in(static_cast<u16>(base + kIir));
            if (iir & 0x04) {
                while (serial_io_in(static_cast<u16>(base + kLsr)) & 0x01) {
                    const u8 byte = serial_io_in(static_cast<u16>(base + kRbr));
                    // Equal indices mean an empty ring, so one slot stays unused and the ring
                    // holds kCommRingSize - 1 bytes.
                    const u16 next = static_cast<u16>((b->write_index + 1) & (kCommRingSize - 1));
                    // The byte has already been read from the UART, so the loop goes on emptying
                    // the chip even when the ring is full.
                    if (next == b->read_index) continue;
                    b->ring[b->write_index & (kCommRingSize - 1)] = byte;
                    b->write_index = next;
                }
            }
            // After received data or another cause in these bits, the line status is read, which
            // clears a line error, and the cause is looked up again, since more may have become
            // pending meanwhile.
            if (iir & 0x06) {
                serial_io_in(static_cast<u16>(base + kLsr));
                continue;
            }
            break;
        }
    }
    // Sent even when the port has no block; without it the controller would hold back further
    // interrupts of this and lower priority.
    serial_io_out(kPicCommand, kEndOfInterrupt);
}

// An interrupt routine gets no argument, so each port has its own instance that knows its index.
template <u32 N> void protected_handler() {
    receive_interrupt(N);
}
const platform::InterruptRoutine kHandlers[kCommPorts] = {protected_handler<0>, protected_handler<1>,
                                                          protected_handler<2>, protected_handler<3>};

// Polled receive while writing: move what the UART holds into the ring.
void poll_receive(SerialHandlerBlock* b) {
    for (int guard = 0; guard < 4096 && (serial_io_in(static_cast<u16>(b->uart_base + kLsr)) & 0x01);
         ++guard) {
        const u8 byte = serial_io_in(b->uart_base);
        const u16 next = static_cast<u16>((b->write_index + 1) & (kCommRingSize - 1));
        if (next == b->read_index) continue;
        b->ring[b->write_index & (kCommRingSize - 1)] = byte;
        b->write_index = next;
    }
}

// The destination must hold kCommTextSize bytes. Longer text is cut and still terminated; null
// gives an empty string.
void copy_text(char* destination, const char* source) {
    std::snprintf(destination, kCommTextSize, "%s", source ? source : "");
}

} // namespace

SerialPortRecord* comm_port_record(u32 index) {
    return index < kCommPorts ? &records[index] : nullptr;
}
u16 comm_block_selector(u32 index) {
    return index < kCommPorts ? selectors[index] : 0;
}
// The image is refreshed on each call with its base word still 0; Init fills that word in the
// port's own copy.
const u8* comm_real_mode_routine() {
    std::memcpy(routine_image, kRoutine, sizeof kRoutine);
    return routine_image;
}

const CommResponseEntry* comm_response_table(u32* count) {
    if (count) *count = sizeof kResponses / sizeof kResponses[0];
    return kResponses;
}

int comm_match_response(const char* line) {
    if (!line) return 0;
    for (const CommResponseEntry& e : kResponses)
        if (strcasecmp(line, e.text) == 0) return e.code;
    // Accepts speeds the table lacks: "CONNECT 33600" still counts as a connection. Other unknown
    // lines, the empty one included, give 0.
    if (strncasecmp(line, "CONNECT", 7) == 0) return kCommConnect;
    return 0;
}

// ---------------------------------------------------------------------------------------

CommHandler::CommHandler() = default;

// Only the callbacks are cleared; the port stays open, with its handler installed, until DeInit is
// called.
CommHandler::~CommHandler() {
    init_abort_ = dial_abort_ = hangup_abort_ = answer_abort_ = abort_in_force_ = nullptr;
}

u16 CommHandler::Base() const {
    return port < kCommPorts ? records[port].uart_base : 0;
}

// Works both ways: command strings given are copied into this handler, and null ones are pointed
// at the handler's own buffers, so such settings must not be used after the handler is gone. The
// IRQ has to be set before Init, which installs the handler on the vector recorded here.
void CommHandler::ReadSerialDev(SerialSettings* settings) {
    if (!settings) {
        net_log("CommHandler::ReadSerialDev NULL parameter passed\n");
        return;
    }
    if (settings->com_port < kCommPorts && settings->irq != -1) {
        if (settings->irq >= 0 && settings->irq <= 7) {
            SerialPortRecord& rec = records[settings->com_port];
            rec.irq = static_cast<u16>(settings->irq);
            // IRQ 0 to 7 sit at vectors 8 to 15, so IRQ 4 gives 12, the 0x0C of the table.
            rec.vector = static_cast<u16>(settings->irq + 8);
        } else {
            net_log("CommHandler::ReadSerialDev IRQ %d is not on the master controller\n", settings->irq);
        }
    }
    if (settings->kind == 2) {
        struct Text {
            const char** given;
            char* own;
        } texts[4] = {{&settings->init_command, init_command},
                      {&settings->dial_prefix, dial_prefix},
                      {&settings->hangup_command, hangup_command},
                      {&settings->answer_command, answer_command}};
        for (Text& t : texts) {
            if (*t.given)
                copy_text(t.own, *t.given);
            else
                *t.given = t.own;
        }
    }
}

// Takes the 14th to 17th lines of the file as the init, dial, hang-up and answer commands and
// skips the rest. A shorter file still returns 0, and the commands it lacks keep their old text.
int CommHandler::ReadConfigFile(const char* file_name) {
    net_log("ATTEMPTING TO OPEN FILE %s\n", file_name ? file_name : "");
    if (!file_name || !*file_name) return -1;
    // A DOS name on the game's drives, or else a name of the host.
    std::string host;
    std::FILE* f = platform::dos_to_host(file_name, &host) ? std::fopen(host.c_str(), "r") : nullptr;
    if (!f) f = std::fopen(file_name, "r");
    if (!f) return -1;
    net_log("CommHandler::ReadConfigFile with file %s\n", file_name);
    char* targets[4] = {init_command, dial_prefix, hangup_command, answer_command};
    u32 line_number = 0;
    char text[kCommTextSize];
    u32 length = 0;
    bool cut = false;
    auto finish = [&] {
        // line_number counts from 0, so 13 is the 14th line and fills targets[0].
        if (line_number >= 13 && line_number < 17) {
            text[length] = 0;
            std::memcpy(targets[line_number - 13], text, length + 1);
        }
        ++line_number;
        length = 0;
        cut = false;
    };
    int c;
    while (line_number < 17 && (c = std::fgetc(f)) != EOF) {
        if (c == '\n' || c == '\r') {
            finish();
            // A carriage return with a line feed behind it is one line end; any other character is
            // put back for the next line.
            if (c == '\r') {
                const int d = std::fgetc(f);
                if (d != '\n' && d != EOF) std::ungetc(d, f);
            }
            continue;
        }
        if (length < kCommTextSize - 1)
            text[length++] = static_cast<char>(c);
        else
            cut = true;
    }
    (void)cut;
    // Counts a last line that has no line end.
    if (line_number < 17 && length > 0) finish();
    std::fclose(f);
    return 0;
}

// Opens the port or, when it is already open, programs it again in the same block. Returns 1, or 0
// for a bad index or when the allocation fails.
int CommHandler::Init(u32 port_index) {
    if (port_index >= kCommPorts) return 0;
    platform::serial_open(port_index);
    SerialPortRecord& rec = records[port_index];
    const bool reopen = rec.open && rec.block;
    SerialHandlerBlock* b = rec.block;
    if (!reopen) {
        b = static_cast<SerialHandlerBlock*>(std::calloc(kCommBlockParagraphs, 16));
        if (!b) return 0;
        selectors[port_index] = static_cast<u16>(0x0100 + 8 * port_index);
    }
    std::memcpy(b->routine, comm_real_mode_routine(), kCommRoutineSize);
    // The routine loads its UART base from offset 2 of its own segment, so the port's base goes
    // there.
    std::memcpy(b->routine + 2, &rec.uart_base, 2);
    net_log("SERIALHANDLER size %d Port %x IRQ %x INT VECT %x\n", static_cast<int>(kCommRoutineSize),
            rec.uart_base, rec.irq, rec.vector);
    b->uart_base = rec.uart_base;
    b->vector = rec.vector;
    b->irq = rec.irq;
    b->port_index = static_cast<u8>(port_index);
    // Bytes not yet read from an already open port are discarded here.
    b->read_index = 0;
    b->write_index = 0;
    b->zero = 0;
    rec.block = b;
    rec.open = 1;

    const u8 vector = static_cast<u8>(rec.vector);
    // An already open port keeps the handlers it found when it was first opened: saving its
    // own handler as the previous one would leave the vector on a closed port after DeInit.
    if (!reopen) {
        const platform::RealModeVector old = platform::serial_real_vector(vector);
        rec.old_segment = old.segment;
        rec.old_offset = old.offset;
        rec.old_protected = platform::serial_vector(vector);
        rec.old_selector = 0x0008;
    }
    platform::serial_set_vector(vector, kHandlers[port_index]);
    // The block's paragraph in the stand-in for conventional memory.
    platform::serial_set_real_vector(vector,
                                     {static_cast<u16>(0x8000 + port_index * kCommBlockParagraphs), 0});

    const u16 base = rec.uart_base;
    const u8 bit = static_cast<u8>(1u << (rec.irq & 7));
    // The IRQ is masked and the chip's own interrupt enables are cleared before the set-up, so no
    // interrupt arrives from a half-programmed UART.
    serial_io_out(kPicMask, static_cast<u8>(serial_io_in(kPicMask) | bit));
    serial_io_out(static_cast<u16>(base + kMcr), 0);
    serial_io_out(static_cast<u16>(base + kIer), 0);
    serial_io_out(static_cast<u16>(base + kFcr), 0);
    // Asks for the FIFO and reads the answer back: a 16550 with a working FIFO shows the top two
    // bits of kIir set. It then gets 0x41, FIFO on with an interrupt at 4 bytes; older chips get
    // it switched off.
    serial_io_out(static_cast<u16>(base + kFcr), 0xC1);
    if ((serial_io_in(static_cast<u16>(base + kIir)) & 0xF8) == 0xC0) {
        net_log("COM PORT HAS 16550 FIFO\n");
        serial_io_out(static_cast<u16>(base + kFcr), 0x41);
    } else {
        net_log("COM PORT HAS A 8250 PORT\n");
        serial_io_out(static_cast<u16>(base + kFcr), 0);
    }
    // Only received data raises interrupts; sending is always polled.
    serial_io_out(static_cast<u16>(base + kIer), 0x01);
    // Sets DTR, RTS and OUT2. On a PC, OUT2 connects the UART to its interrupt line, so nothing
    // would be received by interrupt without it.
    serial_io_out(static_cast<u16>(base + kMcr), 0x0B);
    serial_io_out(kPicMask, static_cast<u8>(serial_io_in(kPicMask) & ~bit));
    // These reads clear causes left pending from before the set-up.
    serial_io_in(static_cast<u16>(base + kIir));
    serial_io_in(static_cast<u16>(base + kRbr));
    serial_io_in(static_cast<u16>(base + kLsr));
    serial_io_in(static_cast<u16>(base + kMsr));
    platform::serial_interrupts_enable();
    // Has to be set before the calls below, which do nothing without a valid port.
    port = port_index;
    RaiseRTS();
    RaiseDTR();
    SetBaud(9600);
    b->baud = 9600;
    return 1;
}

// Closes the port in the order that keeps the handler harmless: the chip is silenced and the IRQ
// masked first, then the old vectors return, and only then is the block the handler writes to
// freed. A second call finds the port closed and does nothing.
void CommHandler::DeInit() {
    if (port >= kCommPorts) return;
    SerialPortRecord& rec = records[port];
    if (!rec.open) return;
    const u16 base = rec.uart_base;
    serial_io_out(static_cast<u16>(base + kIer), 0);
    serial_io_out(static_cast<u16>(base + kMcr), 0);
    serial_io_out(kPicMask, static_cast<u8>(serial_io_in(kPicMask) | (1u << (rec.irq & 7))));
    const u8 vector = static_cast<u8>(rec.vector);
    platform::serial_set_real_vector(vector, {rec.old_segment, rec.old_offset});
    platform::serial_set_vector(vector, rec.old_protected);
    // In the PC BIOS parameter byte, 0xF3 means 9600 baud, no parity, one stop bit and 8 data
    // bits.
    platform::serial_bios_init(static_cast<u16>(port), 0xF3);
    std::free(rec.block);
    rec.block = nullptr;
    rec.open = 0;
    selectors[port] = 0;
}

int CommHandler::SetBaud(u32 baud) {
    if (port >= kCommPorts) return -1;
    if (baud < 300) baud = 300;
    if (baud > 115200) baud = 115200;
    // 9600 gives 12, and 300 gives 384, split into 1 and 0x80 for the two latch bytes. The
    // division drops the remainder, so a rate that does not divide 115200 comes out somewhat
    // faster.
    const u32 divisor = 115200 / baud;
    const u16 base = Base();
    platform::serial_interrupts_disable();
    // Bit 7 turns offsets 0 and 1 into the divisor latch. Interrupts are off meanwhile, since the
    // receive handler would read the latch instead of a received byte. The 0x03 written afterwards
    // closes the latch and leaves 8 data bits, no parity and one stop bit.
    serial_io_out(static_cast<u16>(base + kLcr), 0x83);
    serial_io_out(static_cast<u16>(base + 1), static_cast<u8>(divisor >> 8));
    serial_io_out(base, static_cast<u8>(divisor & 0xFF));
    serial_io_out(static_cast<u16>(base + kLcr), 0x03);
    platform::serial_interrupts_enable();
    net_log("BAUD = %u\n", baud);
    return 0;
}

// Blocks until each byte has been handed to the UART, and returns count.
int CommHandler::WriteBytes(const u8* bytes, u32 count) {
    if (port >= kCommPorts || !bytes) return 0;
    SerialHandlerBlock* b = records[port].block;
    if (!b) return 0;
    const u16 base = b->uart_base;
    for (u32 i = 0; i < count; ++i) {
        platform::serial_interrupts_disable();
        // Waits for bit 0x20, transmitter empty, but only for a bounded number of polls, so a port
        // that never gets ready cannot hang the program.
        for (int guard = 0; guard < 100000; ++guard) {
            const u8 lsr = serial_io_in(static_cast<u16>(base + kLsr));
            // Interrupts are off during the wait, so arriving bytes are moved by hand; otherwise
            // they could overrun the UART.
            if (lsr & 0x01) poll_receive(b);
            if (lsr & 0x20) break;
        }
        serial_io_out(base, bytes[i]);
        platform::serial_interrupts_enable();
    }
    return static_cast<int>(count);
}

// Gives 0 to 255, or -1 when nothing is waiting. While the port runs, only the reader moves
// read_index and only the receiving side moves write_index, so no interrupt lock is needed.
int CommHandler::ReadByte() {
    if (port >= kCommPorts) return -1;
    SerialHandlerBlock* b = records[port].block;
    if (!b || b->read_index == b->write_index) return -1;
    const u8 byte = b->ring[b->read_index & (kCommRingSize - 1)];
    b->read_index = static_cast<u16>((b->read_index + 1) & (kCommRingSize - 1));
    return byte;
}

int CommHandler::ReadBytes(u8* buffer, u32 count) {
    if (!buffer) return 0;
    u32 taken = 0;
    while (taken < count) {
        const int byte = ReadByte();
        if (byte < 0) break;
        buffer[taken++] = static_cast<u8>(byte);
    }
    return static_cast<int>(taken);
}

// Only stores the bytes; nothing goes out until ServiceTransmit is called. Returns how many
// fitted, and one slot stays free to tell full from empty.
int CommHandler::QueueBytes(const u8* bytes, u32 count) {
    if (port >= kCommPorts || !bytes) return 0;
    SerialPortRecord& rec = records[port];
    u32 queued = 0;
    for (; queued < count; ++queued) {
        const u32 next = (rec.transmit_write + 1) % kCommTransmitSize;
        if (next == rec.transmit_read) break; // full: the rest is not queued
        rec.transmit[rec.transmit_write % kCommTransmitSize] = bytes[queued];
        rec.transmit_write = next;
    }
    return static_cast<int>(queued);
}

// Sends at most one queued byte and never waits, so it has to be called over and over to empty the
// queue.
void CommHandler::ServiceTransmit() {
    if (port >= kCommPorts) return;
    SerialPortRecord& rec = records[port];
    if (!rec.block) return;
    const u16 base = rec.uart_base;
    platform::serial_interrupts_disable();
    poll_receive(rec.block);
    if ((serial_io_in(static_cast<u16>(base + kLsr)) & 0x20) && rec.transmit_read != rec.transmit_write) {
        serial_io_out(base, rec.transmit[rec.transmit_read % kCommTransmitSize]);
        rec.transmit_read = (rec.transmit_read + 1) % kCommTransmitSize;
    }
    platform::serial_interrupts_enable();
}

void CommHandler::SetLine(u8 bit, bool on) {
    if (port >= kCommPorts) return;
    const u16 mcr = static_cast<u16>(Base() + kMcr);
    // Changes one bit and keeps the others, above all OUT2, which lets the port's interrupts
    // through.
    const u8 value = serial_io_in(mcr);
    serial_io_out(mcr, static_cast<u8>(on ? (value | bit) : (value & ~bit)));
}

void CommHandler::RaiseDTR() {
    SetLine(0x01, true);
}
void CommHandler::RaiseRTS() {
    SetLine(0x02, true);
}
void CommHandler::DropDTR() {
    SetLine(0x01, false);
}
void CommHandler::DropRTS() {
    SetLine(0x02, false);
}

void CommHandler::Send(const char* text, bool carriage_return) {
    // The text is sent from this copy, so a command longer than kCommTextSize - 1 characters goes
    // out cut.
    copy_text(last_command, text);
    WriteBytes(reinterpret_cast<const u8*>(last_command), static_cast<u32>(std::strlen(last_command)));
    if (carriage_return) {
        const u8 cr = 0x0D;
        WriteBytes(&cr, 1);
    }
}

void CommHandler::SendCommand(const char* text) {
    Send(text, true);
}

// Reads lines until one has a code, skipping anything else, such as an echoed command. With
// "\r\nOK\r\n" the first carriage return ends an empty line, which has no code, the line feed is
// ignored, and OK then matches; the last line feed stays in the ring for the next call to ignore.
int CommHandler::WaitForResponse(u32 timeout) {
    char line[160] = {};
    u32 length = 0;
    const u32 start = platform::clock_ticks();
    for (;;) {
        if (abort_in_force_ && abort_in_force_() == kCommAborted) return kCommAborted;
        if (platform::clock_ticks() - start > timeout) return kCommNoResponse;
        const int byte = ReadByte();
        if (byte < 0) {
            platform::serial_idle();
            continue;
        }
        if (byte == 0x0A) continue;
        if (byte != 0x0D && length < kCommTextSize) {
            line[length++] = static_cast<char>(byte);
            continue;
        }
        // A carriage return, or a byte beyond 80 characters (dropped), ends the line.
        line[length] = 0;
        const int code = comm_match_response(line);
        length = 0;
        if (code != 0) {
            // Changed only on a match, so after a timeout or an abort response still holds the
            // earlier text.
            std::snprintf(response, sizeof response, "%s", line);
            return code;
        }
    }
}

int CommHandler::InitModem() {
    // WaitForResponse polls this callback on every pass; it is cleared afterwards so that one
    // operation's abort never acts on another.
    abort_in_force_ = init_abort_;
    SendCommand(init_command);
    const int code = WaitForResponse(response_timeout);
    abort_in_force_ = nullptr;
    return code;
}

int CommHandler::Dial(const char* number) {
    abort_in_force_ = dial_abort_;
    char text[kCommTextSize];
    std::snprintf(text, sizeof text, "%s%s", dial_prefix, number ? number : "");
    SendCommand(text);
    const int code = WaitForResponse(dial_timeout);
    // Only a connect reply sets connected; the other results leave it as it was.
    if (code == kCommConnect) connected = 1;
    abort_in_force_ = nullptr;
    return code;
}

int CommHandler::HangUp() {
    abort_in_force_ = hangup_abort_;
    // Hayes-type modems take +++ as the escape to command mode only with silence before and after
    // it, hence the two one-second waits and no carriage return.
    platform::serial_wait_millis(1000);
    DropDTR();
    platform::serial_wait_millis(50);
    RaiseDTR();
    Send("+++", false);
    platform::serial_wait_millis(1000);
    // A modem that stays silent leaves response untouched, so the log line below shows this
    // preset.
    copy_text(response, "OK");
    int code = WaitForResponse(response_timeout);
    net_log("+++ RESPONSE CODE = %s\n", response);
    SendCommand(hangup_command);
    code = WaitForResponse(response_timeout);
    net_log("HangUP RESPONSE CODE = %s\n", response);
    // S0 = 0 turns automatic answering off.
    SendCommand("ATS0=0");
    code = WaitForResponse(response_timeout);
    net_log("ATS0=0 RESPONSE CODE = %s\n", response);
    (void)code;
    // The call counts as ended and both lines drop whatever the modem replied; the result is -1 in
    // every case.
    connected = 0;
    DropDTR();
    DropRTS();
    abort_in_force_ = nullptr;
    return -1;
}

int CommHandler::Answer() {
    abort_in_force_ = answer_abort_;
    SendCommand(answer_command);
    int code;
    // OK and RING only precede the connection, so the wait starts again, each time with a full
    // dial_timeout. Any other code, a timeout or abort included, ends it.
    do {
        code = WaitForResponse(dial_timeout);
    } while (code == kCommOk || code == kCommRing);
    if (code == kCommConnect) connected = 1;
    abort_in_force_ = nullptr;
    return code;
}
