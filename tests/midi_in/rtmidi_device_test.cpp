#include <gtest/gtest.h>

#include <RtMidi.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "state/app_state.h"
#include "midi_in/midi_input.h"
#include "platform/midi_device.h"
#include "support/needs.h"

namespace quivertane {
namespace {

using namespace std::chrono_literals;

// This machine has no ALSA sequencer: the layer must fall back to JACK (or list nothing)
// instead of letting the library's error escape.
TEST(RtMidiDevice, ListsAndRefusesWithoutThrowing) {
  MidiDevicePtr device = make_rtmidi_device();
  const auto ports = device->input_ports();
  Result<MidiConnectionPtr> opened = device->open_input(ports.size() + 3, "no such port", {});
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "invalid port");
}

// A JACK MIDI source made before we list is found by name, and its notes reach our callback.
TEST(RtMidiDevice, JackSourceDeliversNotes) {
  QUIVERTANE_NEEDS_JACK();
  RtMidiOut source(RtMidi::UNIX_JACK, "quivertane-test-source");
  source.openVirtualPort("keys");
  MidiInputState state;
  auto [tx, rx] = make_midi_channel();
  state.events_tx = tx;
  state.events_rx = std::move(rx);
  state.device = make_rtmidi_device();
  refresh_midi_inputs(state);
  std::string name;
  for (const std::string& n : state.port_names)
    if (n.find("quivertane-test-source") != std::string::npos) name = n;
  ASSERT_FALSE(name.empty()) << "the source is not listed";
  ASSERT_TRUE(connect_midi_input(state, name).ok());

  const std::vector<unsigned char> on = {0x90, 60, 127}, cc = {0xB0, 64, 127}, off = {0x80, 60, 0};
  // JACK passes any bytes on: damaged note messages reach the callback as they were sent.
  const std::vector<unsigned char> key_200 = {0x90, 0xC8, 0x7F}, velocity_255 = {0x90, 0x3C, 0xFF};
  std::vector<MidiInEvent> got;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  source.sendMessage(&on);  // JACK may take a period to wire the connection: resend until seen
  while (got.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    while (auto e = state.events_rx.try_recv()) got.push_back(*e);
    if (got.empty()) source.sendMessage(&on);
  }
  source.sendMessage(&cc);
  source.sendMessage(&key_200);
  source.sendMessage(&velocity_255);
  source.sendMessage(&off);
  // Until the release: Note Ons resent above may still arrive first, so a count says nothing.
  const auto released = [&] { return !got.empty() && got.back() == MidiInEvent(MidiNoteOff{60}); };
  while (!released() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    while (auto e = state.events_rx.try_recv()) got.push_back(*e);
  }
  ASSERT_TRUE(released()) << got.size() << " events and no release last";
  EXPECT_EQ(got.front(), MidiInEvent(MidiNoteOn{60, 1.0f}));
  for (const MidiInEvent& e : got)  // the resent Note Ons, then the release; nothing damaged
    EXPECT_TRUE(e == MidiInEvent(MidiNoteOn{60, 1.0f}) || e == MidiInEvent(MidiNoteOff{60}));
  state.connection.reset();  // closes the port and stops the callbacks
}

}  // namespace
}  // namespace quivertane
