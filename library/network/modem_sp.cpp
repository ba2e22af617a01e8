// ModemSP: the serial provider over two Hayes modems, with initialisation, dialling,
// auto-answer and hang-up.
#include "library/network/serial_sp.h"

#include <cstring>

namespace {

// The text is copied at its full fixed size and the last byte is then forced to zero, so the
// caller gets a terminated string even when the modem's reply filled the buffer.
void keep_response(ModemCallInfo* info, const CommHandler* comm, int code) {
    std::memcpy(info->response, comm->response, kCommTextSize);
    info->response[kCommTextSize - 1] = 0;
    info->result_code = code;
}

// A zero leaves the handler's own time-out in force; any other value is scaled by 100, so 30 is
// stored as 3000.
void apply_call_info(CommHandler* comm, const ModemCallInfo* info) {
    if (info->init_timeout) comm->response_timeout = info->init_timeout * 100;
    if (info->dial_timeout) comm->dial_timeout = info->dial_timeout * 100;
}

} // namespace

// Nothing is hung up here. The call is ended by Stop, which Release runs, so Release has to come
// before destruction.
ModemSP::~ModemSP() = default;

// Readies the modem, switches auto-answer on and only then opens the serial session. Failures of
// the modem are told through info->result_code, and through info->response where there was a reply
// to copy.
int ModemSP::Start(const char* session_name, const char* player_name, u32 most_players, void* provider_data) {
    if (!initialised_ || !m_commHandlerPtr) return -1;
    if (m_connectToSession) Stop();
    ModemCallInfo* info = static_cast<ModemCallInfo*>(provider_data);
    if (!info) return -1;
    CommHandler* comm = m_commHandlerPtr;
    apply_call_info(comm, info);
    comm->SetInitAbortCheck(info->init_abort);
    comm->RaiseDTR();
    comm->RaiseRTS();
    int code = comm->InitModem();
    // The caller's abort function is in force for this one InitModem only; the InitModem in the
    // failure path below must not ask it again.
    comm->SetInitAbortCheck(nullptr);
    if (code == kCommAborted) {
        net_log("MODEM: USER ABORTS MODEM INIT FUNCTION\n");
        info->result_code = kCommAborted;
        return -1;
    }
    if (code == kCommNoResponse) {
        net_log("MODEM: Didin't get modem Response from InitModem\n");
        info->result_code = kCommNoResponse;
        return -1;
    }
    if (code != kCommOk) {
        net_log("MODEM: Modem Response wasn't OK on InitModem\n");
        keep_response(info, comm, code);
        return -1;
    }
    keep_response(info, comm, kCommOk);
    comm->SendCommand(comm->answer_command);
    code = comm->WaitForResponse(comm->response_timeout);
    // A ring or a connect can come in place of the plain OK when a call arrives while the reply is
    // awaited, so all three count as auto-answer being on.
    if (code == kCommOk || code == kCommConnect || code == kCommRing) {
        if (SerialSP::Start(session_name, player_name, most_players, nullptr) != 0) {
            // Anything but OK here means that a call was already coming in, so it is dropped
            // before the modem is set up anew.
            if (code != kCommOk) {
                net_log("MODEM: I COULDNT JOIN SERVER SO I MUST HANGUP THE MODEM\n");
                comm->HangUp();
            }
            net_log("MODEM: TURN OFF AUTO ANSWER BY CALLING INITIALISE\n");
            comm->InitModem();
            return -1;
        }
        return 0;
    }
    if (code == kCommNoResponse) {
        net_log("MODEM: Didn't responsded to Auto Answer Command\n");
        info->result_code = kCommNoResponse;
        return -1;
    }
    net_log("MODEM: Responded with the following return Code\n");
    keep_response(info, comm, code);
    return -1;
}

// Same preparation as Start, then a dial. The serial session is joined only once the modem reports
// a connection.
int ModemSP::Join(NetSessionEntry* session, const char* player_name, void* provider_data) {
    ModemCallInfo* info = static_cast<ModemCallInfo*>(provider_data);
    if (!initialised_ || !m_commHandlerPtr || !info) return -1;
    if (m_connectToSession) Stop();
    CommHandler* comm = m_commHandlerPtr;
    apply_call_info(comm, info);
    comm->SetInitAbortCheck(info->init_abort);
    // Set before the modem is initialised, so every early return from here to the dial has to
    // clear it again.
    comm->SetDialAbortCheck(info->dial_abort);
    comm->RaiseDTR();
    comm->RaiseRTS();
    int code = comm->InitModem();
    comm->SetInitAbortCheck(nullptr);
    if (code == kCommAborted) {
        net_log("USER ABORTS MODEM INIT FUNCTION\n");
        info->result_code = kCommAborted;
        comm->SetDialAbortCheck(nullptr);
        return -1;
    }
    if (code == kCommNoResponse) {
        net_log("DIDN'T GET MODEM RESPONSE FROM INIT FUNCTION\n");
        info->result_code = kCommNoResponse;
        comm->SetDialAbortCheck(nullptr);
        return -1;
    }
    if (code != kCommOk) {
        net_log("DIDN'T GET OK MODEM RESPONSE CODE FOR INIT= %s\n", comm->response);
        keep_response(info, comm, code);
        comm->SetDialAbortCheck(nullptr);
        return -1;
    }
    // The number comes from the caller: it is used only up to its first 79 characters.
    char number[kCommTextSize];
    std::memcpy(number, info->phone_number, kCommTextSize);
    number[kCommTextSize - 1] = 0;
    code = comm->Dial(number);
    comm->SetDialAbortCheck(nullptr);
    if (code == kCommAborted) {
        net_log("USER ABORTS MODEM DIALING FUNCTION\n");
        net_log("OK ILL BETTER HANGUP THE MODEM JUST IN-CASE\n");
        info->result_code = kCommAborted;
        // An aborted or unanswered dial may have left the modem part of the way through a call,
        // hence the hang-up on both paths.
        comm->HangUp();
        return -1;
    }
    if (code == kCommNoResponse) {
        net_log("NO MODEM RESPONSE FROM DIALING\n");
        info->result_code = kCommNoResponse;
        comm->HangUp();
        return -1;
    }
    // Done for every remaining code, a connection included, so the caller can show the modem's own
    // words for a busy line or a missing carrier.
    keep_response(info, comm, code);
    switch (code) {
        case kCommConnect:
            if (SerialSP::Join(session, player_name, nullptr) != 0) {
                // The modems connected but no session answered. The connect text and code just
                // stored would read as success, so they are replaced by an empty text and -2.
                info->response[0] = 0;
                info->result_code = -2;
                net_log("NO SERVER FOUND HANGINGUP MODEM\n");
                comm->HangUp();
                return -1;
            }
            return 0;
        case kCommBusy: net_log("MODEM: IS BUSY OR ENGAGED\n"); return -1;
        case kCommError: net_log("MODEM DIDN'T UNDERSTAND MODEM STRING\n"); return -1;
        case kCommNoCarrier: net_log("MODEM: THERE IS NOCARRIER\n"); return -1;
        case kCommNoDialtone: net_log("MODEM: THERE IS NO DIALTONE\n"); return -1;
        default: return -1;
    }
}

// The serial session is stopped first, while the line is still up, and the hang-up follows
// whatever that returned. Without a session there is nothing to end and the result is 0.
int ModemSP::Stop() {
    if (!m_connectToSession) return 0;
    const int result = SerialSP::Stop();
    net_log("CALLING HANGUPMODEM\n");
    if (m_commHandlerPtr) m_commHandlerPtr->HangUp();
    return result;
}

int ModemSP::Release() {
    net_log("  ZtNETWORK : Releasing ModemSP\n");
    // Has to precede SerialSP::Release, because the hang-up in Stop still needs the comm handler.
    if (m_connectToSession) Stop();
    return SerialSP::Release();
}
