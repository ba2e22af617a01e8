// The sound mixer: N looping sample voices (8-bit and 16-bit, at rates that need
// resampling and at the output rate, panned apart) mixed into one second of 22050 Hz
// stereo output on the headless machine. Reports `voice_seconds_per_second`: seconds of
// voice audio mixed per second of time, the number of such voices that could play in real
// time on one core.
#include "platform/clock.h"
#include "platform/sound.h"
#include "tools/mkdata/sound_synth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kOutputRate = 22050;

void BM_Mixer(benchmark::State& state) {
    using namespace platform;
    const int voices = static_cast<int>(state.range(0));
    setenv("VORLAK_AUDIO", "headless", 1);
    clock_use_virtual(true);
    audio_set_preference(1, kOutputRate);
    audio_set_preference(4, 32);
    audio_set_preference(7, 1);
    if (audio_startup() != 1) return state.SkipWithError("the sound system does not start");
    DigitalDriver* driver = digital_install_file("BENCH.DIG", AudioPorts{});
    if (!driver) return state.SkipWithError("no digital driver");
    audio_follow_clock(false);

    // Half a second of a tone at each of two rates.
    std::vector<std::vector<uint8_t>> images;
    for (const int rate : {11025, kOutputRate}) {
        mkdata::sound::Samples tone(static_cast<size_t>(rate / 2));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i) * 440.0 * 6.2832 / rate));
        images.push_back(mkdata::sound::wav_pcm16(tone, rate));
    }
    for (int v = 0; v < voices; ++v) {
        SampleHandle* s = sample_allocate(driver);
        if (!s) return state.SkipWithError("no voice left");
        sample_init(s);
        const std::vector<uint8_t>& image = images[static_cast<size_t>(v) % images.size()];
        sample_set_file(s, image.data(), 1, static_cast<u32>(image.size()));
        sample_set_loop_count(s, 0);
        sample_set_pan(s, (v * 37) % 128);
        sample_start(s);
    }
    std::vector<s16> out(static_cast<size_t>(kOutputRate) * 2);
    for (auto _ : state) {
        audio_render(out.data(), kOutputRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voice_seconds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * voices, benchmark::Counter::kIsRate);
    audio_shutdown();
    audio_follow_clock(true);
    clock_use_virtual(false);
}

BENCHMARK(BM_Mixer)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace
