// Any bytes as a WAV file: the reader must return samples or an error text, never crash,
// overflow or ask for unbounded memory.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "audio_io/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read both without and with resampling; the output bound keeps each run small.
  for (float rate : {44100.0f, 22050.0f}) {
    auto r = quivertane::decode_wav_mono({data, size}, rate, uint64_t{1} << 22);
    if (r.ok() && r->size() > (uint64_t{1} << 22) + size) std::abort();
  }
  return 0;
}
