// The serial port and modem handler: owns one of COM1..COM4 for the serial and modem service
// providers. It opens the port (UART set-up, FIFO detection, receive interrupts), collects
// received bytes at interrupt time into a 2048-byte ring in the port's handler block, writes
// by polling the UART, sets the baud rate and the DTR and RTS lines, and drives a Hayes
// modem with AT commands, reading its answer lines against the response table.
#pragma once

#include "base/types.h"
#include "library/network/network.h"
#include "platform/serial.h"

#include <cstddef>

constexpr u32 kCommPorts = 4;
constexpr u32 kCommRingSize = 2048;
constexpr u32 kCommTransmitSize = 4096;
constexpr u32 kCommBlockParagraphs = 269;
constexpr u32 kCommRoutineSize = 150;
constexpr u32 kCommTextSize = 80;

// Modem response codes.
enum CommResponse : int {
    kCommOk = 1,
    kCommConnect = 2,
    kCommRing = 3,
    kCommBusy = 4,
    kCommError = 5,
    kCommNoCarrier = 6,
    kCommNoDialtone = 7,
    kCommNoResponse = -1,
    kCommAborted = -7,
};

// The block of conventional memory of an open port, shared with its real-mode routine.
VORLAK_PACKED_BEGIN
struct SerialHandlerBlock {
    u8 routine[kCommRoutineSize]; // bytes 2-3 hold the UART base
    u8 unused[2048];
    u8 ring[kCommRingSize];
    u16 uart_base;
    u16 vector;
    u16 irq;
    u16 read_index;  // advanced by the main loop
    u16 write_index; // advanced by the interrupt handlers
    u32 zero;
    u32 baud;
    u8 port_index;
};
VORLAK_PACKED_END
static_assert(offsetof(SerialHandlerBlock, unused) == 0x0096);
static_assert(offsetof(SerialHandlerBlock, ring) == 0x0896);
static_assert(offsetof(SerialHandlerBlock, uart_base) == 0x1096);
static_assert(offsetof(SerialHandlerBlock, vector) == 0x1098);
static_assert(offsetof(SerialHandlerBlock, irq) == 0x109A);
static_assert(offsetof(SerialHandlerBlock, read_index) == 0x109C);
static_assert(offsetof(SerialHandlerBlock, write_index) == 0x109E);
static_assert(offsetof(SerialHandlerBlock, zero) == 0x10A0);
static_assert(offsetof(SerialHandlerBlock, baud) == 0x10A4);
static_assert(offsetof(SerialHandlerBlock, port_index) == 0x10A8);
static_assert(sizeof(SerialHandlerBlock) <= kCommBlockParagraphs * 16);

struct SerialPortRecord {
    SerialHandlerBlock* block; // none while the port is closed
    u16 uart_base;
    u16 vector;
    u16 irq;
    u16 open;
    platform::InterruptRoutine old_protected; // the vector's previous protected-mode handler
    u16 old_selector;
    u16 old_segment; // its previous real-mode handler
    u16 old_offset;
    u8 transmit[kCommTransmitSize];
    u32 transmit_read;
    u32 transmit_write;
};

// The port table and the DPMI selector of each port's block.
SerialPortRecord* comm_port_record(u32 index);
u16 comm_block_selector(u32 index);
// The real-mode receive routine as it is copied into each block.
const u8* comm_real_mode_routine();

using CommAbortCheck = int (*)();

// One entry of the modem response table.
struct CommResponseEntry {
    const char* text;
    int code;
};
// The table, compared in order; count in *count.
const CommResponseEntry* comm_response_table(u32* count);
// The code of one whole response line: the table's, or 2 for any other line beginning with
// "CONNECT", or 0 when the line is none of them.
int comm_match_response(const char* line);

class CommHandler {
  public:
    CommHandler();
    ~CommHandler();
    CommHandler(const CommHandler&) = delete;
    CommHandler& operator=(const CommHandler&) = delete;

    void ReadSerialDev(SerialSettings* settings);
    int ReadConfigFile(const char* file_name);
    int Init(u32 port_index); // non-zero on success
    void DeInit();
    int SetBaud(u32 baud);
    int WriteBytes(const u8* bytes, u32 count);
    int ReadByte();
    int ReadBytes(u8* buffer, u32 count);
    int QueueBytes(const u8* bytes, u32 count);
    void ServiceTransmit();
    void RaiseDTR();
    void RaiseRTS();
    void DropDTR();
    void DropRTS();

    int InitModem();
    int Dial(const char* number);
    int HangUp();
    int Answer();
    void SendCommand(const char* text);
    int WaitForResponse(u32 timeout);

    void SetInitAbortCheck(CommAbortCheck check) { init_abort_ = check; }
    void SetDialAbortCheck(CommAbortCheck check) { dial_abort_ = check; }
    void SetHangUpAbortCheck(CommAbortCheck check) { hangup_abort_ = check; }
    void SetAnswerAbortCheck(CommAbortCheck check) { answer_abort_ = check; }

    // In order of the handler record.
    char response[kCommTextSize] = {};
    u32 response_timeout = 1000; // hundredths of a second
    u32 dial_timeout = 4000;
    char init_command[kCommTextSize] = "ATZ";
    char dial_prefix[kCommTextSize] = "ATDT";
    char hangup_command[kCommTextSize] = "ATH";
    char answer_command[kCommTextSize] = "ATS0=1";
    u32 port = kCommPorts; // none yet
    char last_command[kCommTextSize] = {};
    u8 connected = 0;

  private:
    void Send(const char* text, bool carriage_return);
    void SetLine(u8 bit, bool on);
    u16 Base() const;

    CommAbortCheck init_abort_ = nullptr;
    CommAbortCheck dial_abort_ = nullptr;
    CommAbortCheck hangup_abort_ = nullptr;
    CommAbortCheck answer_abort_ = nullptr;
    CommAbortCheck abort_in_force_ = nullptr;
};
