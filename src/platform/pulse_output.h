#pragma once
// The default sink of a PulseAudio server, on libpulse itself. Through RtAudio a thread of the
// library's renders a buffer and then blocks in a write until the server takes it, with no say
// in how the queue is split between the stream and the sink; here the server asks for data and
// the stream's own thread renders exactly what it asked for, with the queue chosen below.
#include <cstdint>

#include "platform/audio_device.h"

namespace quivertane {

// The queue asked of the server for a stream, in frames. The server is asked to adjust the
// sink's latency to the stream's: `target` is the whole way from our write to the sink's
// output, `request` the least it asks for at a time.
struct PulseQueue {
  uint32_t target = 0;
  uint32_t request = 0;
};

// The queue a stream starts with at `rate` Hz: about 28 ms in all, a quarter of it asked for
// at a time.
PulseQueue initial_pulse_queue(uint32_t rate);
// The queue after the stream ran dry once more: 5 ms longer, up to 38 ms, the request still a
// quarter. A dry stream is the machine's sign that this queue does not hold on it.
PulseQueue grown_pulse_queue(PulseQueue queue, uint32_t rate);

// The server's default sink as one device (its rate and channel count), or null when no server
// answers (within 2 s) or it has no sink. Each stream is a client of its own named
// "Quivertane", on a thread of its own.
AudioDevicePtr probe_pulse_output_device();

}  // namespace quivertane
