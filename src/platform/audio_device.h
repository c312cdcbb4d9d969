#pragma once
// The audio device layer: the default output device and output streams.
#include <memory>

namespace quivertane {

// A running output stream; dropping it stops the stream and waits for its thread.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
};
using AudioStreamPtr = std::unique_ptr<AudioStream>;

}  // namespace quivertane
