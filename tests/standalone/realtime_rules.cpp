// The audio callbacks' real-time rules, checked in a process of its own: the global allocator,
// pthread_mutex_lock and write are replaced so that calls made from inside a callback are seen.
// No callback may allocate or free, lock anything but the engine mutex, or write to a file; the
// MIDI callback locks nothing at all. While the GUI holds the engine mutex it allocates nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "app/frame_steps.h"
#include "engine/engine_stream.h"
#include "engine/transport.h"
#include "keyboard/live_notes.h"
#include "midi_in/midi_input.h"
#include "midi_in/midi_input_state.h"
#include "metronome/metronome_stream.h"
#include "model/demo_project.h"
#include "model/numeric.h"
#include "platform/fake_audio_device.h"
#include "platform/repaint_scheduler.h"
#include "platform/stream_loss.h"
#include "platform/wake_relay.h"
#include "support/test_app.h"

namespace {

thread_local bool watching = false;  // set only around a callback
// The GUI thread's watch: it holds `held_lock` (set while the lock is held there).
thread_local bool watching_holder = false;
thread_local bool holding = false;
std::atomic<size_t> allocations{0}, frees{0}, writes{0}, locks{0}, foreign_locks{0}, held_allocations{0},
    held_locks{0};
std::atomic<pthread_mutex_t*> allowed_lock{nullptr}, held_lock{nullptr};

using LockFn = int (*)(pthread_mutex_t*);
using WriteFn = ssize_t (*)(int, const void*, size_t);
LockFn real_lock = nullptr, real_unlock = nullptr;
WriteFn real_write = nullptr;

void* counted_alloc(size_t n) {
  if (holding) ++held_allocations;
  if (watching) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void counted_free(void* p) {
  if (holding && p) ++held_allocations;  // a free under the lock counts as much
  if (watching && p) ++frees;
  std::free(p);
}

struct Counts {
  size_t allocations, frees, writes, locks, foreign_locks;
};
Counts counts() { return {allocations, frees, writes, locks, foreign_locks}; }
void reset() { allocations = frees = writes = locks = foreign_locks = 0; }

// Runs one buffer through the stream's callback with the counters on.
void watched_pull(const quivertane::FakeStreamPtr& stream, void* buffer, size_t count) {
  watching = true;
  stream->pull_into(buffer, count);
  watching = false;
}

}  // namespace

void* operator new(size_t n) { return counted_alloc(n); }
void* operator new[](size_t n) { return counted_alloc(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new(size_t n, std::align_val_t a) {
  if (watching) ++allocations;
  if (void* p = std::aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) & ~(static_cast<size_t>(a) - 1))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { counted_free(p); }

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  if (!real_lock) real_lock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (watching) {
    ++locks;
    if (m != allowed_lock.load()) ++foreign_locks;
  }
  const int result = real_lock(m);
  if (watching_holder && m == held_lock.load()) {
    ++held_locks;
    holding = true;
  }
  return result;
}

extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) {
  if (!real_unlock) real_unlock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));
  if (watching_holder && m == held_lock.load()) holding = false;
  return real_unlock(m);
}

extern "C" ssize_t write(int fd, const void* data, size_t n) {
  if (!real_write) real_write = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  if (watching) ++writes;
  return real_write(fd, data, n);
}

namespace quivertane {
namespace {

constexpr float RATE = 48000.0f;

// The demo song with every effect on its first track, looped over its 16 beats.
// The window's scheduler, made on a thread of its own as the window's loop makes it, so that
// this test's thread calls it as the MIDI callback and a stream's thread do: from outside.
std::shared_ptr<RepaintScheduler> window_scheduler(std::function<void()> wake) {
  std::shared_ptr<RepaintScheduler> made;
  std::thread([&] { made = std::make_shared<RepaintScheduler>(std::move(wake)); }).join();
  return made;
}

struct PlayingEngine {
  FakeAudioHost host;
  EngineSharedPtr engine = std::make_shared<EngineShared>();
  AnalyzerBufferPtr analyzer = std::make_shared<AnalyzerBuffer>();
  AudioStreamPtr stream;
  Project song = demo_project(RATE);

  PlayingEngine() {
    EffectSettings& fx = song.tracks[0].effect_settings;
    fx.eq.on = fx.comp.on = fx.reverb.on = fx.delay.on = true;
    publish_project(*engine, song);
    engine->loop_samples = std::pair<uint64_t, uint64_t>{0, beats_to_frames(16, song.bpm, RATE)};
    Result<AudioStreamPtr> s = open_engine_stream(host, engine, analyzer);
    EXPECT_TRUE(s.ok());
    stream = std::move(s).value();
    allowed_lock = engine->mutex.native_handle();
    toggle_playback(*engine);
  }
  const FakeStreamPtr& probe() { return host.streams().at(0); }
};

// What `buffers` engine callbacks may have done since the reset: take the engine mutex once each.
void expect_clean_engine_callbacks(size_t buffers) {
  const Counts c = counts();
  EXPECT_EQ(c.allocations, 0u);
  EXPECT_EQ(c.frees, 0u);
  EXPECT_EQ(c.writes, 0u);
  EXPECT_EQ(c.locks, buffers);  // one lock per buffer
  EXPECT_EQ(c.foreign_locks, 0u);
}

// What a callback that takes no lock may have done since the reset: nothing at all.
void expect_nothing_counted() {
  const Counts c = counts();
  EXPECT_EQ(c.allocations, 0u);
  EXPECT_EQ(c.frees, 0u);
  EXPECT_EQ(c.writes, 0u);
  EXPECT_EQ(c.locks, 0u);
}

// Waits up to five seconds for `posts` to reach `n`.
void wait_for_posts(const std::atomic<size_t>& posts, size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (posts.load() < n && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The counters themselves: what a careless callback would do is seen.
TEST(RealtimeRules, CountersSeeAllocationLockingAndWriting) {
  quivertane::FakeAudioHost host;
  std::mutex other;
  Result<AudioStreamPtr> stream = host.default_output_device()->build_output_stream(
      {48000, 1, SampleFormat::F32},
      [&](void*, size_t) {
        std::vector<int> grows(16);
        std::lock_guard lock(other);
        std::fputs("", stderr);
        (void)::write(2, "", 0);
      },
      [](const std::string&) {});
  ASSERT_TRUE(stream.ok());
  allowed_lock = nullptr;
  reset();
  float sample = 0;
  watched_pull(host.streams()[0], &sample, 1);
  const Counts c = counts();
  EXPECT_EQ(c.allocations, 1u);
  EXPECT_EQ(c.frees, 1u);
  EXPECT_EQ(c.foreign_locks, 1u);
  EXPECT_GE(c.writes, 1u);
}

TEST(RealtimeRules, EngineCallbackAllocatesNothingAfterTheFirstBufferOfASize) {
  PlayingEngine p;
  std::vector<float> buffer(2 * 1024);
  p.probe()->pull_into(buffer.data(), 2 * 1024);  // the first buffer of the largest size sizes everything
  reset();
  // Twice around the song's loop (about 20 s), with smaller buffers mixed in.
  const size_t sizes[] = {512, 256, 1024, 64, 512};
  size_t buffers = 0;
  for (uint64_t frames = 0; frames < 20 * static_cast<uint64_t>(RATE); ++buffers) {
    const size_t n = sizes[buffers % 5];
    watched_pull(p.probe(), buffer.data(), 2 * n);
    frames += n;
  }
  expect_clean_engine_callbacks(buffers);
}

// The stream's first buffers already find their room: two sizes from the very first buffer on,
// and one larger than a render pass, which is rendered in passes.
TEST(RealtimeRules, EngineCallbackAllocatesNothingFromTheFirstBuffer) {
  const size_t sizes[] = {64, 2 * ENGINE_BLOCK_FRAMES + 100};
  for (size_t first : {0, 1}) {
    SCOPED_TRACE(sizes[first]);
    PlayingEngine p;
    std::vector<float> buffer(2 * sizes[1]);
    reset();
    size_t buffers = 0;
    for (uint64_t frames = 0; frames < 2 * static_cast<uint64_t>(RATE); ++buffers) {
      const size_t n = sizes[(first + buffers / 20) % 2];
      watched_pull(p.probe(), buffer.data(), 2 * n);
      frames += n;
    }
    expect_clean_engine_callbacks(buffers);
  }
}

TEST(RealtimeRules, MidiCallbackLocksNothingAndWakesTheGuiOncePerBurst) {
  // A device that hands the test the connection's callback, to run on this thread.
  struct CapturingDevice final : MidiDevice {
    MidiCallback callback;
    std::vector<std::optional<std::string>> input_ports() override { return {std::string("keys")}; }
    Result<MidiConnectionPtr> open_input(size_t, const std::string&, MidiCallback cb) override {
      callback = std::move(cb);
      return MidiConnectionPtr(std::make_unique<MidiConnection>());
    }
  };
  std::atomic<size_t> posts{0};
  auto relay = std::make_shared<WakeRelay>([&] { ++posts; });
  std::atomic<size_t> wakes{0};
  auto scheduler = window_scheduler([&, relay] {
    ++wakes;
    relay->signal();
  });
  auto device = std::make_shared<CapturingDevice>();
  auto [tx, rx] = make_midi_channel();
  MidiInputState state;
  state.gui_context = scheduler;
  state.events_tx = std::move(tx);
  state.events_rx = std::move(rx);
  state.device = device;
  ASSERT_TRUE(connect_midi_input(state, "keys").ok());

  allowed_lock = nullptr;
  for (int burst = 0; burst < 3; ++burst) {
    SCOPED_TRACE(burst);
    reset();
    wakes = 0;
    watching = true;
    for (int i = 0; i < 100; ++i) {
      const uint8_t message[3] = {static_cast<uint8_t>(i % 2 ? 0x80 : 0x91), static_cast<uint8_t>(60 + i % 12), 100};
      device->callback(0.0, message, 3);
    }
    watching = false;
    expect_nothing_counted();
    EXPECT_EQ(wakes.load(), 1u);  // one wake-up while the first is pending
    // The GUI's frame: the relay's post has reached the loop, which takes the frame and drains.
    wait_for_posts(posts, static_cast<size_t>(burst + 1));
    EXPECT_EQ(posts.load(), static_cast<size_t>(burst + 1));
    EXPECT_TRUE(scheduler->take_due(RepaintScheduler::Clock::now()));
    size_t received = 0;
    while (state.events_rx.try_recv()) ++received;
    EXPECT_EQ(received, 100u);
  }
  relay->stop();
}

// One frame's steps on the GUI thread with live notes from MIDI, a publish, a seek and a
// toggle: while it holds the engine mutex it allocates and frees nothing, and the frame's notes
// take the mutex once.
TEST(RealtimeRules, GuiAllocatesNothingWhileItHoldsTheEngineMutex) {
  auto app = test::make_test_app(RATE);
  EngineShared& engine = *app->audio_output.engine;
  publish_project(engine, app->project);
  held_lock = engine.mutex.native_handle();
  const LiveNoteFns live{live_note_on, live_note_off};
  for (int frame = 0; frame < 20; ++frame) {
    SCOPED_TRACE(frame);
    for (int i = 0; i < 8; ++i) {
      const uint8_t key = static_cast<uint8_t>(48 + (frame * 8 + i) % 24);
      if (i % 3 == 2) {
        app->midi_input.events_tx.send(MidiNoteOff{key});
      } else {
        app->midi_input.events_tx.send(MidiNoteOn{key, 0.8f});
      }
    }
    if (frame % 5 == 0) app->project.tracks.push_back(app->project.tracks[frame % 3]);
    held_allocations = 0;
    held_locks = 0;
    watching_holder = true;
    read_engine_state(*app);
    push_loop_region(*app, true, 0.0, 8.0);
    const size_t before_notes = held_locks;
    drain_midi_input(*app, live);
    const size_t note_locks = held_locks - before_notes;
    publish_project(engine, app->project);
    if (frame % 4 == 0) seek_to_beats(engine, 2.0, app->project.bpm, RATE);
    toggle_playback(engine);
    watching_holder = false;
    EXPECT_EQ(held_allocations.load(), 0u);
    EXPECT_EQ(note_locks, 1u);
    EXPECT_GE(held_locks.load(), 5u);  // the watch saw the frame's locks
  }
  held_lock = nullptr;
  std::lock_guard lock(engine.mutex);
  EXPECT_FALSE(engine.renderer.voices.empty());
}

TEST(RealtimeRules, GuiChangesBetweenBuffersCostTheCallbackNothing) {
  PlayingEngine p;
  std::vector<float> buffer(2 * 512);
  p.probe()->pull_into(buffer.data(), buffer.size());
  reset();
  for (int i = 0; i < 200; ++i) {
    // On the GUI side: an edit published, a live key pressed, a seek now and then.
    if (i % 10 == 0) {
      p.song.tracks[1].volume = 0.5f + 0.001f * static_cast<float>(i);
      publish_project(*p.engine, p.song);
    }
    if (i % 25 == 0) {
      std::lock_guard lock(p.engine->mutex);
      p.engine->renderer.voices.push_back(make_voice(instruments::GRAND_PIANO, static_cast<uint8_t>(60 + i % 12), 0.85f, 0, 0, UINT64_MAX, true));
    }
    if (i % 50 == 0) seek_to_beats(*p.engine, i % 16, p.song.bpm, RATE);
    watched_pull(p.probe(), buffer.data(), buffer.size());
  }
  const Counts c = counts();
  EXPECT_EQ(c.allocations, 0u);
  EXPECT_EQ(c.frees, 0u);  // never the snapshot: the publisher frees it
  EXPECT_EQ(c.writes, 0u);
  EXPECT_EQ(c.foreign_locks, 0u);
}

// Tracks come and go, change places and switch their effects between buffers: the publish
// builds the renderer's state for each new shape, so the callback neither allocates for it nor
// frees what a removal drops.
TEST(RealtimeRules, PublishesThatReshapeTheSongCostTheCallbackNothing) {
  PlayingEngine p;
  std::vector<float> buffer(2 * 512);
  p.probe()->pull_into(buffer.data(), buffer.size());
  const Track model = p.song.tracks[0];  // every effect on
  reset();
  size_t published = 0;
  for (int i = 0; i < 120; ++i) {
    std::vector<Track>& tracks = p.song.tracks;
    switch (i % 6) {
      case 0: tracks.push_back(model); break;                                   // add, effects on
      case 1: tracks.insert(tracks.begin(), tracks.back()); tracks.pop_back(); break;  // reorder
      case 2: tracks[1].effect_settings.reverb.on = !tracks[1].effect_settings.reverb.on; break;
      case 3: tracks[2].effect_settings.delay.on = !tracks[2].effect_settings.delay.on; break;
      case 4: tracks.erase(tracks.begin()); break;                              // remove the first
      case 5: tracks.insert(tracks.end(), 3, model); tracks.resize(tracks.size() - 2); break;  // +3 -2
    }
    publish_project(*p.engine, p.song);
    ++published;
    watched_pull(p.probe(), buffer.data(), buffer.size());
  }
  const Counts c = counts();
  EXPECT_EQ(published, 120u);
  EXPECT_EQ(c.allocations, 0u);
  EXPECT_EQ(c.frees, 0u);
  EXPECT_EQ(c.foreign_locks, 0u);
  std::lock_guard lock(p.engine->mutex);
  EXPECT_EQ(p.engine->renderer.track_effects.size(), p.song.tracks.size());
}

TEST(RealtimeRules, MetronomeCallbacksAllocateAndLockNothing) {
  for (SampleFormat format : {SampleFormat::F32, SampleFormat::I16, SampleFormat::U16}) {
    SCOPED_TRACE(sample_format_name(format));
    FakeAudioHost host(FakeAudioSpec::with_format(format));
    auto shared = std::make_shared<MetronomeShared>();
    shared->enabled = true;
    shared->running = true;
    shared->bpm = 180;
    Result<AudioStreamPtr> stream = open_metronome_stream(host, shared);
    ASSERT_TRUE(stream.ok());
    std::vector<uint32_t> buffer(512);  // room for 1024 samples of any of the formats
    allowed_lock = nullptr;
    reset();
    for (int i = 0; i < 500; ++i) {
      if (i % 100 == 0) {
        shared->resync_beat = i / 100.0;
        shared->generation.fetch_add(1, std::memory_order_release);
      }
      watched_pull(host.streams()[0], buffer.data(), format == SampleFormat::F32 ? 512 : 1024);
    }
    expect_nothing_counted();
  }
}

// A stream's failure reaches the GUI from the thread that hears of it without an allocation, a
// lock or a write of the hand-over's own (the stream's line on standard error is its printer's):
// the text goes into room held from the start, the wake-up is atomic operations and a futex.
TEST(RealtimeRules, AStreamFailureReachesTheGuiWithoutAllocatingOrLocking) {
  std::atomic<size_t> posts{0};
  auto relay = std::make_shared<WakeRelay>([&] { ++posts; });
  auto scheduler = window_scheduler([relay] { relay->signal(); });
  auto loss = std::make_shared<StreamLoss>();
  FakeAudioHost host;
  auto engine = std::make_shared<EngineShared>();
  engine->project = std::make_shared<const Project>(demo_project(RATE));
  Result<AudioStreamPtr> stream =
      open_engine_stream(host, engine, std::make_shared<AnalyzerBuffer>(), handing_over_loss({}, loss, scheduler));
  ASSERT_TRUE(stream.ok());
  const std::string text = "the JACK server closed the stream: " + std::string(300, 'x');  // the layer's text
  allowed_lock = nullptr;
  reset();
  watching = true;
  host.streams()[0]->raise_error(text);
  watching = false;
  expect_nothing_counted();
  wait_for_posts(posts, 1);
  EXPECT_EQ(posts.load(), 1u);  // the relay woke the window's loop
  EXPECT_TRUE(scheduler->take_due(RepaintScheduler::Clock::now()));
  EXPECT_EQ(loss->take(), text);
  relay->stop();
}

}  // namespace
}  // namespace quivertane
