// A Hayes-compatible modem on a serial port (VORLAK_COMn=modem, or modem_attach in tests).
//
// Command mode: "AT" starts a command line, a carriage return (S3) ends it; the line is echoed
// (E1) and answered with verbose (V1) or numeric (V0) result codes, none with Q1. Commands: Z
// (reset), E, V, Q, Sn=v and Sn?, D/DT/DP number (dial), H (hang up), A (answer), O (back
// on line), and the settings that change nothing here (L, M, X, B, &C, &D, &F, &K, &Q, &W, \N,
// N, W) are accepted. A dial goes through the phone book (below). With S0 above 0 an incoming
// call is answered after S0 rings (RING every 6 seconds). On line, "+++" (S2) with a second
// (S12) of silence before and after returns to command mode with OK; dropping DTR hangs up.
// A call that ends gives NO CARRIER.
//
// The phone line: with "modem:listen:HOST:PORT" calls are taken on that TCP address. The
// phone book, a text file named by VORLAK_PHONEBOOK (and entries added by modem_phonebook_add,
// which come first), has one number per line followed by where it leads:
//     5550100   127.0.0.1:7101   a modem answering on that TCP address
//     5550111   com:2            the modem on COM2 of this process (in-memory line)
//     5550122   busy             BUSY
//     5550133   no-carrier       NO CARRIER
//     5550144   no-dialtone      NO DIALTONE
// Blank lines and lines beginning with '#' are ignored. Numbers are compared by their digits
// and '*' and '#' only, so "555-0100" dials 5550100. A number not in the book gives NO CARRIER.
// On a TCP phone line the answering modem sends one byte when it picks up: 'A' when it
// answers, 'B' when it is busy (and closes).
#pragma once

#include "base/types.h"

#include <string>

namespace platform {

// Puts a modem on a port; phone_line is "" (dial out only) or "listen:HOST:PORT".
bool modem_attach(u32 index, const std::string& phone_line = "");

void modem_phonebook_add(const std::string& number, const std::string& target);
void modem_phonebook_clear();
// The target of a number ("" when not listed), looked up as a dial does.
std::string modem_phonebook_lookup(const std::string& number);

struct ModemState {
    bool present;
    bool online;  // a call is up
    bool data;    // bytes pass to the line (on line and not escaped)
    bool ringing; // a call is waiting to be answered
    bool dialing; // a call is being made
    u32 rings;
    u8 s[16]; // S0..S15
    bool echo, verbose, quiet;
};
ModemState modem_state(u32 index);

} // namespace platform
