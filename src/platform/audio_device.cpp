/*
 * Builds an output stream on the device and starts it, passing back either step's error text; a
 * stream that fails to play is dropped, which stops it.
 */
#include "platform/audio_device.h"

namespace quivertane {

Result<AudioStreamPtr> start_output_stream(AudioDevice& device, const OutputConfig& config, AudioDataCallback data,
                                           AudioErrorCallback error) {
  Result<AudioStreamPtr> stream = device.build_output_stream(config, std::move(data), std::move(error));
  if (!stream) return Error{stream.error()};
  Status started = (*stream)->play();
  if (!started) return Error{started.error()};  // the built stream is dropped here
  return std::move(stream).value();
}

}  // namespace quivertane
