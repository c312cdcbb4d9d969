#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "state/app_state.h"
#include "app/frame_steps.h"
#include "keyboard/live_notes.h"
#include "midi_in/midi_input.h"
#include "platform/fake_midi_device.h"
#include "record/recording.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

class CountingRepaint : public RepaintHandle {
 public:
  void request_repaint() override { ++requests; }
  void request_repaint_after(std::chrono::milliseconds) override { ++requests; }
  std::atomic<int> requests{0};
};

std::vector<MidiInEvent> drain(MidiEventReceiver& rx) {
  std::vector<MidiInEvent> out;
  while (auto e = rx.try_recv()) out.push_back(*e);
  return out;
}

TEST(MidiInput, ByteTable) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::optional<MidiInEvent> event;
  };
  const std::vector<Case> cases = {
      {{0x90, 60, 100}, MidiNoteOn{60, 100.0f / 127.0f}},
      {{0x99, 36, 127}, MidiNoteOn{36, 1.0f}},  // channel 10
      {{0x90, 60, 0}, MidiNoteOff{60}},          // velocity 0 is a release
      {{0x80, 60, 64}, MidiNoteOff{60}},         // release velocity unused
      {{0x8F, 100, 1}, MidiNoteOff{100}},        // the key byte is taken as it came
      // A byte of 128 or more is no data byte: the message is damaged, not a note.
      {{0x90, 0xC8, 0x7F}, std::nullopt},        // key 200
      {{0x90, 0x3C, 0xFF}, std::nullopt},        // velocity 255 / 127
      {{0x90, 0x3C, 0x80}, std::nullopt},
      {{0x9F, 0x80, 0x00}, std::nullopt},        // not even as a release
      {{0x8F, 0xC8, 0x40}, std::nullopt},
      {{0x80, 0x3C, 0xFF}, std::nullopt},        // the unused release velocity too
      {{0xB0, 64, 127}, std::nullopt},           // sustain pedal
      {{0xE0, 0, 64}, std::nullopt},             // pitch bend
      {{0xA0, 60, 10}, std::nullopt},            // aftertouch
      {{0x3C, 60, 10}, std::nullopt},            // a data byte first
      {{0x90, 60}, std::nullopt},                // two bytes
      {{0xC0, 5}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    auto [tx, rx] = make_midi_channel();
    CountingRepaint repaint;
    midi_input_callback(tx, &repaint, 0.0, c.bytes.data(), c.bytes.size());
    const std::vector<MidiInEvent> got = drain(rx);
    if (c.event) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], *c.event);
      EXPECT_EQ(repaint.requests, 1);
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(repaint.requests, 0);  // an ignored message asks for nothing
    }
  }
}

TEST(MidiInput, SendingAfterTheReceiverIsGoneDropsSilently) {
  auto [tx, rx] = make_midi_channel();
  { MidiEventReceiver gone = std::move(rx); }
  EXPECT_FALSE(tx.send(MidiNoteOff{1}));
  const uint8_t on[] = {0x90, 60, 1};
  midi_input_callback(tx, nullptr, 0.0, on, 3);  // no crash, nothing to deliver to
}

TEST(MidiInput, ManyProducersKeepEachOnesOrderAndLoseNothing) {
  auto channel = make_midi_channel();  // not a structured binding: clang 14 cannot capture one
  MidiEventSender& tx = channel.first;
  MidiEventReceiver& rx = channel.second;
  constexpr int producers = 4, per = 50000;  // many segments, reused while producers run
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p)
    threads.emplace_back([&, p, tx = tx] {
      while (!go) std::this_thread::yield();
      // The key names the producer, the velocity carries the sequence number.
      for (int i = 0; i < per; ++i) tx.send(MidiNoteOn{static_cast<uint8_t>(p), static_cast<float>(i)});
    });
  go = true;
  std::vector<int> next(producers, 0);
  int received = 0;
  auto take = [&] {
    while (auto e = rx.try_recv()) {
      const auto& on = std::get<MidiNoteOn>(*e);
      ASSERT_EQ(static_cast<int>(on.velocity), next[on.key]) << "producer " << int(on.key);
      ++next[on.key];
      ++received;
    }
  };
  while (received < producers * per / 2) take();  // drain while they still send
  for (auto& t : threads) t.join();
  take();
  EXPECT_EQ(received, producers * per);
}

struct MidiFixture : testing::Test {
  void SetUp() override {
    app = test::make_test_app();
    app->midi_input.device = device;
    app->midi_input.gui_context = repaint;
  }
  std::shared_ptr<FakeMidiDevice> device = std::make_shared<FakeMidiDevice>();
  std::shared_ptr<CountingRepaint> repaint = std::make_shared<CountingRepaint>();
  std::unique_ptr<AppState> app;
};

TEST_F(MidiFixture, RefreshListsReadableNamesInDeviceOrder) {
  device->set_ports({"Keys A", std::nullopt, "Pads B"});
  refresh_midi_inputs(app->midi_input);
  EXPECT_EQ(app->midi_input.port_names, (std::vector<std::string>{"Keys A", "Pads B"}));
  device->set_ports({});
  refresh_midi_inputs(app->midi_input);
  EXPECT_TRUE(app->midi_input.port_names.empty());
}

TEST_F(MidiFixture, StartUpConnectsTheFirstPortAndItsNotesArriveInOrder) {
  device->set_ports({"Keys A", "Pads B"});
  connect_first_midi_input(app->midi_input);
  EXPECT_EQ(app->midi_input.connected_port, "Keys A");
  device->deliver(0, {0x90, 60, 100});
  device->deliver(1, {0x90, 61, 100});  // not connected
  device->deliver(0, {0xB0, 64, 127});
  device->deliver(0, {0x80, 60, 0});
  EXPECT_EQ(repaint->requests, 2);
  EXPECT_EQ(drain(app->midi_input.events_rx),
            (std::vector<MidiInEvent>{MidiNoteOn{60, 100.0f / 127.0f}, MidiNoteOff{60}}));
}

TEST_F(MidiFixture, StartUpWithoutPortsConnectsNothingAndSaysNothing) {
  app->status = "before";
  connect_first_midi_input(app->midi_input);
  EXPECT_FALSE(app->midi_input.connection);
  EXPECT_FALSE(app->midi_input.connected_port);
  EXPECT_EQ(app->status, "before");
}

TEST_F(MidiFixture, ConnectFailuresLeaveNoPortConnected) {
  device->set_ports({"Keys A", "Pads B"});
  ASSERT_TRUE(connect_midi_input(app->midi_input, "Keys A").ok());

  // Reconnecting the same port closes it and opens it again.
  ASSERT_TRUE(connect_midi_input(app->midi_input, "Keys A").ok());
  EXPECT_EQ(device->opens(), 2u);
  EXPECT_EQ(device->open_count(), 1u);

  Status missing = connect_midi_input(app->midi_input, "Keys");  // names match exactly
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "device not found");
  EXPECT_EQ(device->open_count(), 0u);
  EXPECT_FALSE(app->midi_input.connected_port);

  // The port changed between the listing and the opening.
  device->set_before_open([&] { device->set_ports({"Pads B"}); });
  Status changed = connect_midi_input(app->midi_input, "Keys A");
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), "invalid port");
  device->set_before_open(nullptr);

  ASSERT_TRUE(connect_midi_input(app->midi_input, "Pads B").ok());
  device->set_open_error("MidiInAlsa::openPort: error creating ALSA sequencer port.");
  Status refused = connect_midi_input(app->midi_input, "Pads B");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "MidiInAlsa::openPort: error creating ALSA sequencer port.");
  EXPECT_EQ(device->open_count(), 0u);
  EXPECT_FALSE(app->midi_input.connection);
  EXPECT_FALSE(app->midi_input.connected_port);
}

TEST_F(MidiFixture, DrainAppliesEventsInOrderWithTheirVelocities) {
  // Recording shows the velocity each note took from the latch.
  app->count_in = false;
  toggle_record(*app);
  device->set_ports({"Keys A"});
  connect_first_midi_input(app->midi_input);
  device->deliver(0, {0x90, 60, 2});    // 0.0157: raised to 0.05
  device->deliver(0, {0x90, 64, 114});  // 0.898
  device->deliver(0, {0x90, 67, 0});    // an off for a key not held: nothing
  drain_midi_input(*app, LiveNoteFns{live_note_on, live_note_off});
  const auto& rec = std::get<RecordRecording>(app->record);
  ASSERT_EQ(rec.pending.size(), 2u);
  EXPECT_EQ(rec.pending[0].key, 60);
  EXPECT_FLOAT_EQ(rec.pending[0].velocity, 0.05f);
  EXPECT_EQ(rec.pending[1].key, 64);
  EXPECT_FLOAT_EQ(rec.pending[1].velocity, 114.0f / 127.0f);
  EXPECT_EQ(app->next_velocity, 0.8f);
  EXPECT_EQ(app->held_keys, (std::unordered_set<uint8_t>{60, 64}));
}

}  // namespace
}  // namespace quivertane
