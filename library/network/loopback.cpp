/*
 * Simulates a network between several machines inside one process. A hub holds the machines, their
 * sessions and the messages in flight, and each machine's service provider turns the library's
 * calls into calls on that hub. A send goes through Post, which applies the configured faults and
 * gives the message an arrival time on the platform clock; DeliverDue moves it to the receiver's
 * queue once that time has come, and Take reads it from there. Machines driven by Run have a
 * thread each but work strictly in turns, and simulated time moves on when they are idle, so a run
 * can be repeated from its seed.
 */
#include "library/network/loopback.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

namespace {

// Index of the machine whose body this thread runs, set by Run. It stays -1 on other threads,
// which is how Idle knows there is no turn to pass.
thread_local int this_machine = -1;

// Copies through memcpy because message bytes need not be aligned for a u32.
u32 loopback_read_u32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------
// LoopbackHub

LoopbackHub::LoopbackHub(u32 seed) : rng_(0x9E3779B97F4A7C15ull ^ seed) {}

LoopbackHub::~LoopbackHub() = default;

// Restores the state the constructor would give for this seed, so the same draws follow. Messages
// already pending keep their arrival times.
void LoopbackHub::Reseed(u32 seed) {
    rng_ = 0x9E3779B97F4A7C15ull ^ seed;
}

// The result depends on the seed and on how many draws came before. Adding, removing or reordering
// a call in Post therefore changes every later fault of a seeded run.
u32 LoopbackHub::Random() {
    // splitmix64
    u64 z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<u32>((z ^ (z >> 31)) >> 16);
}

u32 LoopbackHub::AddMachine() {
    machines_.emplace_back();
    // Keeps last_guaranteed_ square, indexed by sender and then receiver. Adding a third machine
    // widens the two existing rows to three entries and then appends a row of three zeros.
    for (auto& row : last_guaranteed_) row.resize(machines_.size(), 0);
    last_guaranteed_.emplace_back(machines_.size(), 0);
    bindings_.push_back(Binding{this, static_cast<u32>(machines_.size() - 1)});
    return static_cast<u32>(machines_.size() - 1);
}

ServiceProvider* LoopbackHub::Factory(u32, void*, void* user) {
    Binding* b = static_cast<Binding*>(user);
    if (!b) return nullptr;
    void* memory = net_provider_memory(sizeof(LoopbackSP));
    if (!memory) return nullptr;
    return new (memory) LoopbackSP(b->hub, b->machine);
}

void LoopbackHub::Install(ZkNetwork* context, u32 machine) {
    if (!context || machine >= machines_.size()) return;
    context->factory = Factory;
    // The context keeps a pointer to this binding and Factory reads it later, so the entry must
    // stay in place for as long as the context may create a provider.
    context->factory_user = &bindings_[machine];
    machines_[machine].context = context;
}

// Discards what the machine has received and what is on its way to it, but messages it sent
// earlier still arrive. It stays a member of its session, so the others can go on addressing it
// and see how sends to a silent peer turn out.
void LoopbackHub::Kill(u32 machine) {
    if (machine >= machines_.size()) return;
    machines_[machine].alive = false;
    machines_[machine].queue.clear();
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& p) { return p.to_machine == machine; }),
                   pending_.end());
}

bool LoopbackHub::Alive(u32 machine) const {
    return machine < machines_.size() && machines_[machine].alive;
}

// Gives machine i the body bodies[i] and returns when they have all ended. Bodies run without
// holding mutex_; what keeps them apart is running_, which names the one machine allowed to
// proceed. The hub's other methods take no lock, so they rely on being called by the machine whose
// turn it is.
void LoopbackHub::Run(const std::vector<std::function<void()>>& bodies) {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A machine without a body counts as finished, so it gets no turn and Idle does not wait
        // for it.
        for (u32 i = 0; i < machines_.size(); ++i) machines_[i].finished = i >= bodies.size();
        in_run_ = true;
        idle_streak_ = 0;
        running_ = bodies.empty() ? -1 : 0;
    }
    for (u32 i = 0; i < bodies.size() && i < machines_.size(); ++i) {
        threads.emplace_back([this, i, &bodies] {
            this_machine = static_cast<int>(i);
            {
                std::unique_lock<std::mutex> lock(mutex_);
                turn_.wait(lock, [&] { return running_ == static_cast<int>(i); });
            }
            bodies[i]();
            std::unique_lock<std::mutex> lock(mutex_);
            // Must be set before PassTurn, or the turn could come back to a thread that is about
            // to end.
            machines_[i].finished = true;
            PassTurn(static_cast<int>(i));
        });
    }
    for (std::thread& t : threads) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    in_run_ = false;
    running_ = -1;
}

// Expects mutex_ to be held. The search starts after the caller and ends with the caller itself:
// with three machines and me at 2 it tries 0, 1, 2, so a last unfinished machine gets its own turn
// back.
void LoopbackHub::PassTurn(int me) {
    const int count = static_cast<int>(machines_.size());
    for (int k = 1; k <= count; ++k) {
        const int next = (me + k) % count;
        if (!machines_[next].finished) {
            running_ = next;
            turn_.notify_all();
            return;
        }
    }
    // Nobody is left to run; -1 matches no machine index.
    running_ = -1;
    turn_.notify_all();
}

// Called when a machine has nothing to read. Outside Run it moves the clock one step at once;
// inside Run it hands the turn on and blocks until it returns.
void LoopbackHub::Idle() {
    u32 live = 0;
    for (const Machine& m : machines_)
        if (!m.finished) ++live;
    if (!in_run_ || this_machine < 0) {
        platform::clock_advance_micros(static_cast<u64>(step_ms_) * 1000);
        DeliverDue();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Time advances only after as many idle calls in a row as there are unfinished machines, with
    // no send or delivery between them. With three machines the third such call moves the clock by
    // step_ms_. The comparison is >= because a machine may finish while the streak is under way,
    // lowering the count.
    if (++idle_streak_ >= live) {
        idle_streak_ = 0;
        platform::clock_advance_micros(static_cast<u64>(step_ms_) * 1000);
        DeliverDue();
    }
    const int me = this_machine;
    PassTurn(me);
    turn_.wait(lock, [&] { return running_ == me; });
}

// The serial number records sending order and settles ties between messages due at the same
// moment.
void LoopbackHub::Push(u64 due, u32 to_machine, Message message) {
    pending_.push_back(Pending{due, serial_++, to_machine, std::move(message)});
}

void LoopbackHub::DeliverDue() {
    const u64 now = platform::clock_micros();
    // Messages are appended in sending order, not arrival order, so they are sorted before the
    // loop below can stop at the first one that is not yet due.
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    });
    size_t taken = 0;
    while (taken < pending_.size() && pending_[taken].due <= now) {
        Pending& p = pending_[taken++];
        // A message for a dead machine is dropped here, yet still counted in taken so that it
        // leaves pending_.
        if (machines_[p.to_machine].alive) {
            machines_[p.to_machine].queue.push_back(std::move(p.message));
            idle_streak_ = 0;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
}

// Delivers first, so the caller sees everything due by the current clock.
std::deque<LoopbackHub::Message>& LoopbackHub::Queue(u32 machine) {
    DeliverDue();
    return machines_[machine].queue;
}

// Looks at open sessions only and gives null for a machine that is in none.
LoopbackHub::Session* LoopbackHub::SessionOf(u32 machine) {
    for (Session& s : sessions_) {
        if (!s.open) continue;
        for (const Member& m : s.members)
            if (m.machine == machine) return &s;
    }
    return nullptr;
}

// The host gets id 0 and joiners count up from 1. The returned index serves as the session's id,
// so entries in sessions_ must keep their positions even after a session closes.
int LoopbackHub::StartSession(u32 machine, const char* name, const char* player_name, u32 most_players) {
    LeaveSession(machine);
    Session s;
    net_copy_text(s.name, name ? name : "", kNetNameSize);
    s.most_players = most_players;
    s.open = true;
    s.next_id = 1;
    Member host{machine, 0, {}};
    net_copy_text(host.name, player_name ? player_name : "", kNetNameSize);
    s.members.push_back(host);
    sessions_.push_back(s);
    return static_cast<int>(sessions_.size() - 1);
}

// Refuses a session that is closed, full or not admitting players. Ids come from next_id and are
// not reused when a player leaves.
int LoopbackHub::JoinSession(u32 index, u32 machine, const char* player_name, u32* id) {
    if (index >= sessions_.size()) return -1;
    Session& s = sessions_[index];
    if (!s.open || !s.allow_new || s.members.size() >= s.most_players) return -1;
    Member m{machine, s.next_id++, {}};
    net_copy_text(m.name, player_name ? player_name : "", kNetNameSize);
    // The members already in learn of the new one as a provider would tell them.
    u8 add[sizeof(NetAddPlayerMessage)];
    ServiceProvider::EncodeAddPlayerMessage(add, m.id, m.name);
    const u32 size = ServiceProvider::AddPlayerMessageSize(m.name);
    // These go straight into the queues, untouched by latency, loss or the filter. The newcomer is
    // added to the members afterwards, so it gets no message about itself.
    for (const Member& other : s.members)
        if (machines_[other.machine].alive)
            machines_[other.machine].queue.push_back(Message{m.id, std::vector<u8>(add, add + size)});
    s.members.push_back(m);
    *id = m.id;
    return 0;
}

void LoopbackHub::LeaveSession(u32 machine) {
    for (Session& s : sessions_) {
        auto it = std::remove_if(s.members.begin(), s.members.end(),
                                 [&](const Member& m) { return m.machine == machine; });
        const bool was_host = it != s.members.end() && s.members.front().machine == machine;
        s.members.erase(it, s.members.end());
        if (was_host || s.members.empty()) s.open = false;
    }
}

// Sends one message to a player id within the sender's session. A dead machine at either end gives
// -1 for a guaranteed message but 0 for a plain one, whose sender could not tell.
int LoopbackHub::Post(u32 from_machine, u32 to_id, const u8* message, u32 size, bool guaranteed) {
    if (!Alive(from_machine)) return guaranteed ? -1 : 0;
    Session* s = SessionOf(from_machine);
    if (!s) return -1;
    u32 from_id = 0;
    int to_machine = -1;
    for (const Member& m : s->members) {
        if (m.machine == from_machine) from_id = m.id;
        if (m.id == to_id) to_machine = static_cast<int>(m.machine);
    }
    if (to_machine < 0) return -1;
    const u32 to = static_cast<u32>(to_machine);
    // Recorded before the faults are applied, so lost messages show up too. A first word of
    // 0x1230000C gives type 0x12 and sequence 3; fields beyond the end of a short message stay 0.
    if (tracing_) {
        Record r{platform::clock_micros(), from_machine, to, 0, 0, 0, size, {0, 0}};
        u32 word = size >= 4 ? loopback_read_u32(message) : 0;
        r.type = static_cast<u8>(word >> 24);
        r.sequence = static_cast<u8>((word >> 20) & 0xF);
        if (size >= 8) r.command = loopback_read_u32(message + 4);
        if (size >= 12) r.arg[0] = loopback_read_u32(message + 8);
        if (size >= 16) r.arg[1] = loopback_read_u32(message + 12);
        trace_.push_back(r);
    }
    idle_streak_ = 0;
    if (!machines_[to].alive) return guaranteed ? -1 : 0;
    const u64 now = platform::clock_micros();
    // A filtered message counts as lost and returns 0, even if it was guaranteed.
    if (filter_ && filter_(from_machine, to, message, size)) {
        ++lost_;
        return 0;
    }
    // In microseconds, with both ends included: latency_ms 20 and delay_max_ms 30 give 20 to 50
    // ms.
    auto delay = [&] {
        return static_cast<u64>(faults_.latency_ms + Random() % (faults_.delay_max_ms + 1)) * 1000;
    };
    Message msg{from_id, std::vector<u8>(message, message + size)};
    if (!guaranteed || faults_.raw_guaranteed) {
        // Fault rates are in thousandths, so a loss of 50 drops about one message in twenty.
        if (Random() % 1000 < faults_.loss) {
            ++lost_;
            return 0;
        }
        u64 extra = 0;
        // Exceeds the largest random delay by 20 ms, so messages sent shortly afterwards can
        // overtake this one.
        if (Random() % 1000 < faults_.reorder) extra = static_cast<u64>(faults_.delay_max_ms + 20) * 1000;
        // A guaranteed send returns once it is acknowledged (as the transports do): nothing
        // sent after it overtakes it.
        const u64 after = faults_.raw_guaranteed ? 0 : last_guaranteed_[from_machine][to];
        auto due = [&] {
            const u64 d = now + delay() + extra;
            return d < after ? after : d;
        };
        // Each copy draws its own delay, so the two may arrive apart and with other messages
        // between them.
        if (Random() % 1000 < faults_.duplicate) {
            ++duplicated_;
            Push(due(), to, msg);
        }
        Push(due(), to, std::move(msg));
    } else {
        u64 extra = 0;
        // Loss of a guaranteed message shows as lateness: two lost tries with resend_ms 100 add
        // 200 ms. The limit of 20 ends the loop even when guaranteed_loss is 1000.
        for (int tries = 0; tries < 20 && Random() % 1000 < faults_.guaranteed_loss; ++tries)
            extra += static_cast<u64>(faults_.resend_ms) * 1000;
        u64 due = now + delay() + extra;
        u64& last = last_guaranteed_[from_machine][to];
        // Keeps guaranteed messages between two machines in order. If the previous one is due at
        // 300 ms and this one came out at 250, it is raised to 300 and its higher serial keeps it
        // behind.
        if (due < last) due = last;
        last = due;
        Push(due, to, std::move(msg));
    }
    // With no delay configured the message is already due and reaches the queue before the send
    // returns.
    DeliverDue();
    return 0;
}

// ---------------------------------------------------------------------------------------
// LoopbackSP

LoopbackSP::~LoopbackSP() = default;

int LoopbackSP::Init(NetAppId, u32, const MsgCallbackTable* table, u32 user) {
    if (ServiceProvider::Init(table, user) != 0) return -1;
    initialised_ = 1;
    return 0;
}

int LoopbackSP::Release() {
    if (!initialised_) return -1;
    // Has to come before initialised_ is cleared, because Stop refuses to work without it.
    if (m_connectToSession) Stop();
    initialised_ = 0;
    return ServiceProvider::Release();
}

int LoopbackSP::Start(const char* session_name, const char* player_name, u32 most_players, void*) {
    if (!initialised_ || most_players == 0 || most_players > kNetMaxPlayers) return -1;
    if (m_connectToSession) Stop();
    hub_->StartSession(machine_, session_name, player_name, most_players);
    net_copy_text(session_name_, session_name ? session_name : "", kNetNameSize);
    // Matches the id 0 that StartSession gives the host.
    m_localPlayerId = 0;
    ClearPlayers();
    if (AddPlayer(0, player_name, 1, 1) != 0) return -1;
    m_connectToSession = 1;
    return 0;
}

int LoopbackSP::Join(NetSessionEntry* session, const char* player_name, void*) {
    if (!initialised_ || !session) return -1;
    if (m_connectToSession) Stop();
    u32 id = 0;
    if (hub_->JoinSession(session->id, machine_, player_name, &id) != 0) return -1;
    LoopbackHub::Session* s = hub_->session(session->id);
    ClearPlayers();
    m_localPlayerId = id;
    // The hub has already added this machine, so the list includes the local player. It is the
    // newcomer's only source for the earlier members, since add messages go just to them.
    for (const LoopbackHub::Member& m : s->members)
        AddPlayer(m.id, m.name, m.id == id ? 1 : 0, m.id == 0 ? 1 : 0);
    m_connectToSession = 1;
    return 0;
}

int LoopbackSP::Stop() {
    if (!initialised_ || !m_connectToSession) return -1;
    u8 message[8];
    EncodeDeletePlayerMessage(message, m_localPlayerId);
    // Must precede LeaveSession: Post finds the receivers through the sender's session and returns
    // -1 once the machine is in none.
    BroadcastSystemMessage(message);
    hub_->LeaveSession(machine_);
    ClearPlayers();
    m_connectToSession = 0;
    return 0;
}

int LoopbackSP::Enumerate(NetSessionCallback callback, u32 user) {
    if (!initialised_) return -1;
    ClearSessions();
    for (u32 i = 0; i < hub_->session_count(); ++i) {
        LoopbackHub::Session* s = hub_->session(i);
        if (!s->open) continue;
        // The hub's index is passed as the session id; Join and the player enumeration use
        // session->id as that index.
        NetSessionEntry* e = AddSession(i, s->name);
        if (e && callback) callback(e, user);
    }
    return 0;
}

// Without a session it lists the players of the running one. For another session the entry is a
// local, so the callback must copy what it wants to keep.
int LoopbackSP::Enumerate(NetSessionEntry* session, NetPlayerCallback callback, u32 user) {
    if (!initialised_) return -1;
    if (!session) {
        if (!m_connectToSession) return -1;
        return EnumeratePlayersForSessionRunning(callback, user);
    }
    LoopbackHub::Session* s = hub_->session(session->id);
    if (!s || !s->open) return 0;
    for (const LoopbackHub::Member& m : s->members) {
        NetPlayerEntry e{};
        e.id = m.id;
        e.is_host = m.id == 0 ? 1 : 0;
        net_copy_text(e.name, m.name, kNetNameSize);
        if (callback) callback(&e, user);
    }
    return 0;
}

int LoopbackSP::AllowNewPlayers(u32 flag) {
    LoopbackHub::Session* s = hub_->SessionOf(machine_);
    if (!s) return -1;
    s->allow_new = flag;
    return 0;
}

// Returns 1 with a message and 0 without. On 0, a size of zero means nothing is waiting, while a
// larger size is the room the front message needs.
int LoopbackSP::Take(u32* sender, u8* buffer, u32* size, bool remove) {
    if (!hub_->Alive(machine_)) {
        *size = 0;
        // Even a dead machine gives up its turn, on reads as well as peeks; otherwise its polling
        // loop would hold up the others in Run.
        hub_->Idle();
        return 0;
    }
    std::deque<LoopbackHub::Message>& q = hub_->Queue(machine_);
    if (q.empty()) {
        *size = 0;
        // An empty peek lets the others run and time pass, whereas an empty read returns at once.
        // A loop inside Run that waits for a message has to peek, or the turn stays with it.
        if (!remove) hub_->Idle();
        return 0;
    }
    const LoopbackHub::Message& m = q.front();
    const u32 n = static_cast<u32>(m.bytes.size());
    // The message stays at the front, so the caller can retry with a larger buffer or discard it
    // with DropMessage.
    if (n > *size) {
        *size = n;
        return 0;
    }
    if (n) std::memcpy(buffer, m.bytes.data(), n);
    *size = n;
    if (sender) *sender = m.sender;
    if (remove) q.pop_front();
    return 1;
}

int LoopbackSP::ReadMessage(u32* sender, u8* buffer, u32* size) {
    return Take(sender, buffer, size, true);
}
int LoopbackSP::PeekMessage(u32* sender, u8* buffer, u32* size) {
    return Take(sender, buffer, size, false);
}

int LoopbackSP::DropMessage() {
    std::deque<LoopbackHub::Message>& q = hub_->Queue(machine_);
    if (q.empty()) return -1;
    q.pop_front();
    return 0;
}

// The low 20 bits of the first word hold the length after that word: 12 there means 16 bytes in
// total. The caller's buffer must really hold that many, as Post copies them all.
int LoopbackSP::SendMessage(u32 receiver, const u8* message, u32 guaranteed) {
    if (!initialised_ || !message || guaranteed > 1) return -1;
    const u32 size = (loopback_read_u32(message) & 0xFFFFF) + 4;
    if (size > kNetMaxMessage) return -1;
    return hub_->Post(machine_, receiver, message, size, guaranteed == 1);
}

// Puts bytes behind the messages already due, bypassing Post and with it the session lookup, size
// limit, faults and trace. The sender id is taken as given.
void LoopbackSP::InjectRaw(u32 sender, const u8* bytes, u32 size) {
    hub_->Queue(machine_).push_back(LoopbackHub::Message{sender, std::vector<u8>(bytes, bytes + size)});
}
