#pragma once
// The output device of a running JACK server, on JACK itself. RtAudio opens and closes a JACK
// client for every device count and device query (a dozen at start-up, each a round trip to
// the server that takes up to a second on a busy machine), so the system host talks to JACK
// directly: one client to find the server, which the first stream then keeps as its own.
#include "platform/audio_device.h"

namespace quivertane {

// The server's physical playback ports as one device (its rate, one channel per port), or null
// when no server runs or it has no playback port. Streams are clients named "Quivertane" (the
// server numbers a second one "Quivertane-01") with ports "outport 0", "outport 1", ...,
// connected to the playback ports in order.
AudioDevicePtr probe_jack_output_device();

}  // namespace quivertane
