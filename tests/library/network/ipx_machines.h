// Several machines of one process on IPX over UDP (loopback): one relay, one driver node per
// machine, and bodies that run one at a time on threads of their own. A machine that gives
// the driver time with nothing to do hands the turn on; when every machine has done so in a
// row the virtual clock moves on a millisecond. Waits of seconds cost little real time.
#pragma once

#include "platform/clock.h"
#include "platform/ipx.h"
#include "platform/ipx_relay.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class IpxMachines {
  public:
    explicit IpxMachines(u32 count) {
        platform::clock_use_virtual(true);
        relay.Open("127.0.0.1", 0);
        platform::ipx_set_idle_hook(&IpxMachines::IdleHook, this);
        platform::IpxNodeConfig config;
        config.relay_port = relay.port();
        for (u32 i = 0; i < count; ++i) nodes.push_back(platform::ipx_node_create(config));
    }
    ~IpxMachines() {
        for (platform::IpxNode* n : nodes) platform::ipx_node_destroy(n);
        platform::ipx_set_idle_hook(nullptr, nullptr);
    }
    IpxMachines(const IpxMachines&) = delete;
    IpxMachines& operator=(const IpxMachines&) = delete;

    bool ready() const {
        for (platform::IpxNode* n : nodes)
            if (!n) return false;
        return relay.is_open();
    }

    // Runs body i as machine i (its node current on its thread) until all have returned.
    void Run(const std::vector<std::function<void()>>& bodies) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.assign(bodies.size(), false);
            running_ = 0;
            streak_ = 0;
        }
        for (u32 i = 0; i < bodies.size(); ++i) {
            threads.emplace_back([this, i, &bodies] {
                machine() = static_cast<int>(i);
                platform::ipx_node_set_current(nodes[i]);
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    turn_.wait(lock, [&] { return running_ == static_cast<int>(i); });
                }
                bodies[i]();
                platform::ipx_node_set_current(nullptr);
                std::unique_lock<std::mutex> lock(mutex_);
                finished_[i] = true;
                PassTurn(static_cast<int>(i));
            });
        }
        for (std::thread& t : threads) t.join();
        running_ = -1;
    }

    // Hands the turn on (a body that waits for another without a driver of its own yet).
    void Yield() { Idle(); }

    platform::IpxRelay relay;
    std::vector<platform::IpxNode*> nodes;

  private:
    static int& machine() {
        thread_local int m = -1;
        return m;
    }
    static void IdleHook(void* self) { static_cast<IpxMachines*>(self)->Idle(); }
    void Idle() {
        relay.Service();
        const int me = machine();
        if (me < 0) {
            platform::clock_advance_micros(1000);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        u32 live = 0;
        for (bool f : finished_) live += f ? 0 : 1;
        if (++streak_ >= live) {
            streak_ = 0;
            platform::clock_advance_micros(1000);
        }
        PassTurn(me);
        turn_.wait(lock, [&] { return running_ == me; });
    }
    void PassTurn(int me) {
        const int count = static_cast<int>(finished_.size());
        for (int k = 1; k <= count; ++k) {
            const int next = (me + k) % count;
            if (!finished_[static_cast<size_t>(next)]) {
                running_ = next;
                turn_.notify_all();
                return;
            }
        }
        running_ = -1;
        turn_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable turn_;
    std::vector<bool> finished_;
    int running_ = -1;
    u32 streak_ = 0;
};
