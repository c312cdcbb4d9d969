#include "audio_io/wav_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "audio_io/regular_file.h"
#include "model/numeric.h"

namespace quivertane {
namespace {

// A forward-only byte stream: the file through a buffer, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes; fewer only at the end of the input or after a system error.
  virtual size_t read(uint8_t* dst, size_t n) = 0;
  // Skips n bytes; false when the input ends first.
  virtual bool skip(uint64_t n) = 0;
  // Bytes still ahead (only used to bound reservations).
  virtual uint64_t remaining() const = 0;
  // The system's text for a failed read; empty after a plain end of input.
  std::string error;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t read(uint8_t* dst, size_t n) override {
    const size_t k = std::min(n, bytes_.size() - pos_);
    if (k) std::memcpy(dst, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  bool skip(uint64_t n) override {
    if (n > bytes_.size() - pos_) {
      pos_ = bytes_.size();
      return false;
    }
    pos_ += static_cast<size_t>(n);
    return true;
  }
  uint64_t remaining() const override { return bytes_.size() - pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class FileSource final : public ByteSource {
 public:
  // A regular file of `size` bytes; the descriptor is closed with the source.
  FileSource(int fd, uint64_t size) : fd_(fd), left_(size), buf_(1 << 16) {}
  ~FileSource() override { ::close(fd_); }
  size_t read(uint8_t* dst, size_t n) override {
    size_t done = 0;
    while (done < n) {
      if (head_ == tail_ && !fill()) break;
      const size_t k = std::min(n - done, tail_ - head_);
      std::memcpy(dst + done, buf_.data() + head_, k);
      head_ += k;
      done += k;
    }
    return done;
  }
  bool skip(uint64_t n) override {
    const uint64_t buffered = tail_ - head_;
    if (n <= buffered) {
      head_ += static_cast<size_t>(n);
      return true;
    }
    n -= buffered;
    head_ = tail_ = 0;
    if (n > left_) {
      left_ = 0;
      return false;
    }
    if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0) {
      error = std::strerror(errno);
      return false;
    }
    left_ -= n;
    return true;
  }
  uint64_t remaining() const override { return left_ + (tail_ - head_); }

 private:
  bool fill() {
    if (!error.empty()) return false;
    for (;;) {
      const ssize_t r = ::read(fd_, buf_.data(), buf_.size());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) error = std::strerror(errno);
      if (r <= 0) return false;
      head_ = 0;
      tail_ = static_cast<size_t>(r);
      left_ -= std::min<uint64_t>(left_, tail_);
      return true;
    }
  }
  int fd_;
  uint64_t left_;  // bytes of the file not yet in the buffer
  std::vector<uint8_t> buf_;
  size_t head_ = 0, tail_ = 0;
};

enum class SampleKind { Int, Float };

struct WavHeader {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;        // bits per sample (the valid bits of an extensible header)
  uint16_t sample_bytes = 0;  // block align / channels
  SampleKind kind = SampleKind::Int;
  uint64_t sample_count = 0;  // as the data chunk announces it
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

Error ill_formed(const char* detail) { return Error{std::string("Ill-formed WAVE file: ") + detail}; }
Error unsupported() { return Error{"The wave format of the file is not supported."}; }

// Reads exactly n bytes or fails with the text of a short header.
bool read_exact(ByteSource& src, uint8_t* dst, size_t n) { return src.read(dst, n) == n; }
Error short_read(const ByteSource& src) {
  return Error{src.error.empty() ? "Failed to read enough bytes." : src.error};
}

constexpr uint8_t GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The "fmt " chunk of `len` bytes, whose 8-byte chunk header has been read.
Result<WavHeader> read_fmt(ByteSource& src, uint32_t len) {
  if (len < 16) return ill_formed("invalid fmt chunk size");
  uint8_t b[16];
  if (!read_exact(src, b, 16)) return short_read(src);
  const uint16_t tag = le16(b);
  WavHeader h;
  h.channels = le16(b + 2);
  h.sample_rate = le32(b + 4);
  const uint32_t byte_rate = le32(b + 8);
  const uint16_t block_align = le16(b + 12);
  h.bits = le16(b + 14);
  uint32_t rest = len - 16;  // bytes of the chunk still unread

  auto read_ext_size = [&](uint16_t& size) -> Status {
    uint8_t e[2];
    if (!read_exact(src, e, 2)) return short_read(src);
    rest -= 2;
    size = le16(e);
    return ok_status();
  };

  if (tag == 1) {
    if (len != 16 && len != 18 && len != 40) return ill_formed("unexpected fmt chunk size");
    if (len != 16 && h.bits != 8 && h.bits != 16 && h.bits != 24)
      return ill_formed("bits per sample is not 8 or 16");
    h.kind = SampleKind::Int;
  } else if (tag == 3) {
    if (len != 16 && len != 18) return ill_formed("unexpected fmt chunk size");
    if (len == 18) {
      uint16_t ext = 0;
      if (Status s = read_ext_size(ext); !s) return Error{s.error()};
      if (ext != 0) return ill_formed("unexpected WAVEFORMATEX size");
    }
    if (h.bits != 32) return ill_formed("bits per sample is not 32");
    h.kind = SampleKind::Float;
  } else if (tag == 0xFFFE) {
    if (len != 40) return ill_formed("unexpected fmt chunk size");
    uint16_t ext = 0;
    if (Status s = read_ext_size(ext); !s) return Error{s.error()};
    if (ext != 22) return ill_formed("unexpected WAVEFORMATEXTENSIBLE size");
    uint8_t e[22];
    if (!read_exact(src, e, 22)) return short_read(src);
    rest -= 22;
    const uint16_t valid_bits = le16(e);
    const uint8_t* guid = e + 6;
    if (std::memcmp(guid + 2, GUID_TAIL, sizeof GUID_TAIL) != 0 || guid[1] != 0) return unsupported();
    if (guid[0] == 1) {
      h.kind = SampleKind::Int;
    } else if (guid[0] == 3) {
      h.kind = SampleKind::Float;
    } else {
      return unsupported();
    }
    if (valid_bits != 0) h.bits = valid_bits;
  } else {
    return unsupported();
  }

  if (h.channels == 0) return ill_formed("file contains zero channels");
  h.sample_bytes = static_cast<uint16_t>(block_align / h.channels);
  if (h.bits > 8u * h.sample_bytes) return ill_formed("sample bits exceeds size of sample");
  if (uint64_t{byte_rate} != uint64_t{block_align} * h.sample_rate) return ill_formed("inconsistent fmt chunk");
  if (h.bits % 8 != 0) return ill_formed("bits per sample is not a multiple of 8");
  if (h.bits == 0) return ill_formed("bits per sample is 0");
  if (rest && !src.skip(rest)) return short_read(src);
  return h;
}

// Everything up to the first sample of the "data" chunk.
Result<WavHeader> read_header(ByteSource& src) {
  uint8_t b[8];
  if (!read_exact(src, b, 4)) return short_read(src);
  if (std::memcmp(b, "RIFF", 4) != 0) return ill_formed("no RIFF tag found");
  if (!read_exact(src, b, 8)) return short_read(src);
  if (std::memcmp(b + 4, "WAVE", 4) != 0) return ill_formed("no WAVE tag found");
  std::optional<WavHeader> fmt;
  for (;;) {
    if (!read_exact(src, b, 8)) return short_read(src);
    const uint32_t len = le32(b + 4);
    if (std::memcmp(b, "fmt ", 4) == 0) {
      auto h = read_fmt(src, len);
      if (!h) return h;
      fmt = *h;
      if ((len & 1u) && !src.skip(1)) return short_read(src);
    } else if (std::memcmp(b, "data", 4) == 0) {
      if (!fmt) return ill_formed("missing fmt chunk");
      if (len % fmt->sample_bytes != 0) return ill_formed("data chunk length is not a multiple of sample size");
      fmt->sample_count = len / fmt->sample_bytes;
      if (fmt->sample_count % fmt->channels != 0) return ill_formed("invalid data chunk length");
      return *fmt;
    } else {
      // Other chunks carry nothing we use; RIFF pads odd-sized chunks to an even length.
      if (!src.skip(uint64_t{len} + (len & 1u))) return short_read(src);
    }
  }
}

// Whether samples of this width and container can be decoded at all.
bool usable_layout(const WavHeader& h) {
  if (h.kind == SampleKind::Float) return h.bits == 32 && h.sample_bytes == 4;
  switch (h.bits) {
    case 8: return h.sample_bytes == 1;
    case 16: return h.sample_bytes == 2;
    case 24: return h.sample_bytes == 3 || h.sample_bytes == 4;
    case 32: return h.sample_bytes == 4;
    default: return false;
  }
}

// Decodes one sample of a usable layout into its float value.
template <SampleKind K, int BITS, int BYTES>
inline float decode_one(const uint8_t* p) {
  if constexpr (K == SampleKind::Float) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  } else {
    int32_t v;
    if constexpr (BITS == 8) {
      v = int32_t{p[0]} - 128;
    } else if constexpr (BITS == 16) {
      v = static_cast<int16_t>(le16(p));
    } else if constexpr (BITS == 24) {
      v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24)) >> 8;
    } else {
      v = static_cast<int32_t>(le32(p));
    }
    constexpr float scale = static_cast<float>(int64_t{1} << (BITS - 1));
    return static_cast<float>(v) / scale;
  }
}

// Reads every sample that is there (up to the announced count) and mixes each frame to
// mono: the frame's sum, added in file order from -0, divided by the channel count. A last
// frame cut short by the end of the file is divided by the full count too.
template <SampleKind K, int BITS, int BYTES>
void decode_mono(ByteSource& src, const WavHeader& h, std::vector<float>& mono) {
  const uint32_t c = h.channels;
  const float cf = static_cast<float>(c);
  std::vector<uint8_t> buf(size_t{(1 << 16) / BYTES} * BYTES);
  uint64_t left = h.sample_count;
  float acc = -0.0f;
  uint32_t in_frame = 0;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.size() / BYTES)) * BYTES;
    const size_t got = src.read(buf.data(), want);
    const size_t n = got / BYTES;
    for (size_t i = 0; i < n; ++i) {
      acc += decode_one<K, BITS, BYTES>(buf.data() + i * BYTES);
      if (++in_frame == c) {
        mono.push_back(acc / cf);
        acc = -0.0f;
        in_frame = 0;
      }
    }
    left -= n;
    if (got < want) break;  // the file ends before its announced length
  }
  if (in_frame) mono.push_back(acc / cf);
}

void decode_any(ByteSource& src, const WavHeader& h, std::vector<float>& mono) {
  if (h.kind == SampleKind::Float) return decode_mono<SampleKind::Float, 32, 4>(src, h, mono);
  switch (h.bits * 8 + h.sample_bytes) {
    case 8 * 8 + 1: return decode_mono<SampleKind::Int, 8, 1>(src, h, mono);
    case 16 * 8 + 2: return decode_mono<SampleKind::Int, 16, 2>(src, h, mono);
    case 24 * 8 + 3: return decode_mono<SampleKind::Int, 24, 3>(src, h, mono);
    case 24 * 8 + 4: return decode_mono<SampleKind::Int, 24, 4>(src, h, mono);
    default: return decode_mono<SampleKind::Int, 32, 4>(src, h, mono);
  }
}

// Linear interpolation at the ratio of the two rates (a 32-bit quotient). Positions are
// 64-bit: 32-bit positions stop advancing between samples once files pass a few minutes.
std::vector<float> resample(const std::vector<float>& mono, float ratio, uint64_t out_len) {
  std::vector<float> out(static_cast<size_t>(out_len));
  const uint64_t n = mono.size();
  const double r = ratio;
  for (uint64_t i = 0; i < out_len; ++i) {
    const double p = static_cast<double>(i) * r;
    const uint64_t k = static_cast<uint64_t>(p);
    if (k >= n) {
      out[i] = mono[n - 1];
      continue;
    }
    const float f = static_cast<float>(p - static_cast<double>(k));
    const float a = mono[k];
    const float b = mono[std::min(k + 1, n - 1)];
    out[i] = a * (1.0f - f) + b * f;
  }
  return out;
}

Result<std::vector<float>> decode(ByteSource& src, float rate, uint64_t budget) {
  auto header = read_header(src);
  if (!header) return Error{header.error()};
  const WavHeader& h = *header;
  if (h.sample_rate == 0) return Error{"The file's sample rate is 0 Hz."};
  std::vector<float> mono;
  if (!usable_layout(h)) return mono;  // no sample decodes: an empty clip, not an error
  // What the file can hold, not what the header claims, decides the lengths.
  const uint64_t present = std::min(h.sample_count, src.remaining() / h.sample_bytes);
  const uint64_t frames = present / h.channels + (present % h.channels != 0);
  const float from = static_cast<float>(h.sample_rate);
  const bool resampling = frames > 0 && !(std::fabs(from - rate) < 1.0f);
  const float ratio = from / rate;
  const auto resampled_length = [ratio](uint64_t n) {
    return saturating_cast<uint64_t>(static_cast<float>(n) / ratio);
  };
  if (frames > budget || (resampling && resampled_length(frames) > budget))
    return Error{too_much_audio_text(budget, rate)};
  mono.reserve(static_cast<size_t>(frames));
  decode_any(src, h, mono);
  if (!resampling || mono.empty()) return mono;
  return resample(mono, ratio, resampled_length(mono.size()));
}

}  // namespace

std::string too_much_audio_text(uint64_t budget, float rate) {
  const double minutes = rate >= 1 ? static_cast<double>(budget) / rate / 60.0 : 0.0;
  return "Too much audio to load: more than " + std::to_string(static_cast<uint64_t>(minutes)) + " minutes at " +
         std::to_string(saturating_cast<uint64_t>(rate)) + " Hz in all";
}

Result<std::vector<float>> load_wav_mono(const std::filesystem::path& path, float rate, uint64_t budget) {
  auto file = open_regular_file(path);
  if (!file) return Error{file.error()};
  const uint64_t size = file->size();
  FileSource src(file->release(), size);
  return catch_out_of_memory([&] { return decode(src, rate, budget); });
}

Result<std::vector<float>> decode_wav_mono(std::span<const uint8_t> bytes, float rate, uint64_t budget) {
  MemorySource src(bytes);
  return catch_out_of_memory([&] { return decode(src, rate, budget); });
}

}  // namespace quivertane
