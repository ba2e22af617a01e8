// An in-process network for tests: LoopbackHub carries messages between the machines of one
// process (one ZkNetwork context each), on the virtual clock, with seeded loss, duplication,
// delay and reordering and machines that die; LoopbackSP is the service provider that talks
// to it.
//
// Each machine runs on a thread of its own, but only one runs at a time: a machine that
// finds its queue empty hands the turn to the next (Idle), and when every machine has been
// idle in a row the hub moves the virtual clock on by one step. So a run is deterministic for
// a given seed, and minutes of waiting cost microseconds.
#pragma once

#include "library/network/network.h"
#include "library/network/service_provider.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

struct LoopbackFaults {
    u32 loss = 0;         // per mille of plain messages lost
    u32 duplicate = 0;    // per mille of plain messages delivered twice
    u32 latency_ms = 0;   // every message takes this long at least
    u32 delay_max_ms = 0; // and a further 0..delay_max_ms
    u32 reorder = 0;      // per mille of plain messages held back so that later ones pass them
    // Guaranteed messages are acknowledged and resent by the transport: each loss costs a
    // resend time and they arrive once, in order between the same two machines...
    u32 guaranteed_loss = 0; // per mille of transmissions lost
    u32 resend_ms = 60;
    // ...unless the transport has no acknowledgement: then they suffer the faults of plain ones.
    bool raw_guaranteed = false;
};

class LoopbackHub {
  public:
    explicit LoopbackHub(u32 seed = 1);
    ~LoopbackHub();
    LoopbackHub(const LoopbackHub&) = delete;
    LoopbackHub& operator=(const LoopbackHub&) = delete;

    void SetFaults(const LoopbackFaults& faults) { faults_ = faults; }
    void Reseed(u32 seed);
    // A message for which the filter returns true is lost (targeted faults in tests).
    using Filter = std::function<bool(u32 from_machine, u32 to_machine, const u8* message, u32 size)>;
    void SetFilter(Filter filter) { filter_ = std::move(filter); }
    // Step of the virtual clock when every machine is idle (milliseconds).
    void SetStep(u32 ms) { step_ms_ = ms; }

    // A new machine; its number selects it in Install, Kill and Run.
    u32 AddMachine();
    // Makes the context's service providers (any service index) loopback providers of a machine.
    void Install(ZkNetwork* context, u32 machine);
    // The machine dies: nothing reaches it or leaves it any more.
    void Kill(u32 machine);
    bool Alive(u32 machine) const;

    // Runs one body per machine (body i is machine i), each on its own thread, one at a time,
    // until all have returned.
    void Run(const std::vector<std::function<void()>>& bodies);
    // A machine that waits hands the turn on; called by LoopbackSP on an empty poll and by
    // test bodies that wait for each other. Outside Run it moves the clock on at once.
    void Idle();

    struct Record {
        u64 micros;
        u32 from_machine, to_machine;
        u8 type, sequence;
        u32 command; // bulk command, or the id of types 1, 2, 5 and 6
        u32 size;
        u32 arg[2]; // the two words behind it (a bulk grant's first and last page)
    };
    // Every message handed to the hub, when tracing.
    void SetTracing(bool on) { tracing_ = on; }
    const std::vector<Record>& trace() const { return trace_; }
    void ClearTrace() { trace_.clear(); }
    u32 lost() const { return lost_; }
    u32 duplicated() const { return duplicated_; }

    // --- Provider side -------------------------------------------------------------------
    struct Member {
        u32 machine;
        u32 id;
        char name[kNetNameSize];
    };
    struct Session {
        char name[kNetNameSize] = {};
        u32 most_players = 0;
        u32 next_id = 0;
        u32 allow_new = 1;
        bool open = false;
        std::vector<Member> members;
    };
    int StartSession(u32 machine, const char* name, const char* player_name, u32 most_players);
    int JoinSession(u32 session, u32 machine, const char* player_name, u32* id);
    void LeaveSession(u32 machine);
    Session* SessionOf(u32 machine);
    Session* session(u32 index) { return index < sessions_.size() ? &sessions_[index] : nullptr; }
    u32 session_count() const { return static_cast<u32>(sessions_.size()); }

    // 0 handed on, -1 when the receiver is not in the sender's session (or, for a guaranteed
    // message, is dead: its acknowledgement never comes).
    int Post(u32 from_machine, u32 to_id, const u8* message, u32 size, bool guaranteed);
    // Queue of a machine after delivering what is due.
    struct Message {
        u32 sender;
        std::vector<u8> bytes;
    };
    std::deque<Message>& Queue(u32 machine);

  private:
    struct Pending {
        u64 due;
        u64 serial;
        u32 to_machine;
        Message message;
    };
    struct Machine {
        bool alive = true;
        bool finished = true;
        std::deque<Message> queue;
        ZkNetwork* context = nullptr;
    };
    struct Binding {
        LoopbackHub* hub;
        u32 machine;
    };
    static ServiceProvider* Factory(u32 service_index, void* settings, void* user);
    u32 Random();
    void Push(u64 due, u32 to_machine, Message message);
    void DeliverDue();
    void PassTurn(int me); // mutex held

    LoopbackFaults faults_;
    Filter filter_;
    u64 rng_;
    u32 step_ms_ = 10;
    std::vector<Machine> machines_;
    std::deque<Binding> bindings_;
    std::vector<Session> sessions_;
    std::vector<Pending> pending_;
    std::vector<std::vector<u64>> last_guaranteed_; // [from][to] latest due time
    u64 serial_ = 0;
    bool tracing_ = false;
    std::vector<Record> trace_;
    u32 lost_ = 0;
    u32 duplicated_ = 0;

    std::mutex mutex_;
    std::condition_variable turn_;
    int running_ = -1;
    u32 idle_streak_ = 0;
    bool in_run_ = false;
};

class LoopbackSP : public ServiceProvider {
  public:
    LoopbackSP(LoopbackHub* hub, u32 machine) : hub_(hub), machine_(machine) {}
    ~LoopbackSP() override;

    int Join(NetSessionEntry* session, const char* player_name, void* provider_data) override;
    int Start(const char* session_name, const char* player_name, u32 most_players,
              void* provider_data) override;
    int Stop() override;
    int Enumerate(NetSessionCallback callback, u32 user) override;
    int Enumerate(NetSessionEntry* session, NetPlayerCallback callback, u32 user) override;
    int Init(NetAppId identifier, u32 unused, const MsgCallbackTable* table, u32 user) override;
    int Release() override;
    int AllowNewPlayers(u32 flag) override;
    int ReadMessage(u32* sender, u8* buffer, u32* size) override;
    int PeekMessage(u32* sender, u8* buffer, u32* size) override;
    int SendMessage(u32 receiver, const u8* message, u32 guaranteed) override;
    int DropMessage() override;

    // Hands up an arbitrary byte string as if a peer had sent it (tests, the fuzz harness).
    void InjectRaw(u32 sender, const u8* bytes, u32 size);

  private:
    int Take(u32* sender, u8* buffer, u32* size, bool remove);

    LoopbackHub* hub_;
    u32 machine_;
};
