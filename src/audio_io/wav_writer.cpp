/*
 * Builds RIFF/WAVE headers for 16-bit integer or 32-bit float samples and writes sample lists to a
 * descriptor or a file. WavStreamWriter writes a header claiming zero data bytes at start. Its
 * append collects encoded samples in a 64 KiB buffer and flushes the buffer when it fills, and
 * finish flushes the rest and patches the two size fields in place with pwrite. The calls go start
 * (or create), any number of appends, then finish. A failed flush is remembered, so that finish
 * refuses to patch the sizes. write_wav_fd and write_wav_file run that sequence for one whole
 * list.
 */
#include "audio_io/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace quivertane {
namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_tag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Only two formats are written: 32-bit float or 16-bit integer.
uint16_t bits_of(const WavSpec& s) { return s.is_float ? 32 : 16; }
// Only 16-bit integer with one or two channels takes the 16-byte PCM fmt chunk; float or more
// channels take the 40-byte extensible form, so a header is 44 or 68 bytes.
bool short_form(const WavSpec& s) { return bits_of(s) <= 16 && s.channels <= 2; }
size_t header_size(const WavSpec& s) { return short_form(s) ? 44 : 68; }

Error system_error() { return Error{std::strerror(errno)}; }

// Writes all of `n` bytes at the descriptor's position.
Status write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return system_error();
    p += w;
    n -= static_cast<size_t>(w);
  }
  return ok_status();
}

// Overwrites four little-endian bytes at file offset `at` without moving the descriptor's
// position.
Status pwrite_u32(int fd, uint32_t v, off_t at) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  if (::pwrite(fd, b, 4, at) != 4) return system_error();
  return ok_status();
}

}  // namespace

// The RIFF size is the header size minus 8 plus data_bytes, for example 36 + data_bytes in the
// 44-byte form.
std::vector<uint8_t> wav_header(const WavSpec& spec, uint32_t data_bytes) {
  const uint16_t bits = bits_of(spec);
  const uint16_t bytes = static_cast<uint16_t>((bits + 7) / 8);
  // Block align from the frame's layout: dividing the byte rate by the rate fails for rate 0.
  const uint16_t block_align = static_cast<uint16_t>(spec.channels * bytes);
  const uint64_t byte_rate = uint64_t{block_align} * spec.sample_rate;
  const bool shrt = short_form(spec);
  std::vector<uint8_t> b;
  b.reserve(68);
  put_tag(b, "RIFF");
  put32(b, static_cast<uint32_t>(header_size(spec) - 8) + data_bytes);
  put_tag(b, "WAVE");
  put_tag(b, "fmt ");
  put32(b, shrt ? 16 : 40);
  put16(b, shrt ? 1 : 0xFFFE);
  put16(b, spec.channels);
  put32(b, spec.sample_rate);
  // Block align times a large rate can pass 32 bits; the field then holds UINT32_MAX rather than a
  // wrapped value.
  put32(b, static_cast<uint32_t>(std::min<uint64_t>(byte_rate, UINT32_MAX)));
  put16(b, block_align);
  put16(b, static_cast<uint16_t>(bytes * 8));
  if (!shrt) {
    put16(b, 22);
    put16(b, bits);
    // The mask sets one bit per channel, up to 18 bits: 6 channels give 0x3F, and 20 channels give
    // the 18 low bits.
    const unsigned mask_bits = std::min<unsigned>(spec.channels, 18);
    put32(b, mask_bits >= 32 ? UINT32_MAX : (uint32_t{1} << mask_bits) - 1);
    // The subformat GUID 0000000X-0000-0010-8000-00AA00389B71 in its stored byte order.
    const uint8_t guid[16] = {static_cast<uint8_t>(spec.is_float ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0,
                              0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guid, guid + 16);
  }
  put_tag(b, "data");
  put32(b, data_bytes);
  return b;
}

int16_t export_sample_value(float x) {
  // NaN fails x == x and becomes silence. Other values are clamped and scaled, so 0.5 gives 16383
  // (16383.5 truncated) and -1 gives -32767.
  if (!(x == x)) return 0;
  const float y = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(y);  // truncation toward zero
}

WavStreamWriter::WavStreamWriter(int fd, bool owned, const WavSpec& spec)
    : fd_(fd), owned_(owned), spec_(spec), header_bytes_(header_size(spec)), buf_(1 << 16) {}

WavStreamWriter::WavStreamWriter(WavStreamWriter&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), owned_(o.owned_), spec_(o.spec_), samples_(o.samples_),
      header_bytes_(o.header_bytes_), buf_(std::move(o.buf_)), fill_(o.fill_), failed_(std::move(o.failed_)) {}

WavStreamWriter::~WavStreamWriter() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

// finish patches offsets 4 and header_bytes_ - 4, so fd should be at the file's start here. The
// writer returned does not own fd.
Result<WavStreamWriter> WavStreamWriter::start(int fd, const WavSpec& spec) {
  if (spec.channels == 0) return Error{"A WAV file needs at least one channel."};
  const std::vector<uint8_t> header = wav_header(spec, 0);
  if (Status s = write_all(fd, header.data(), header.size()); !s) return Error{s.error()};
  return WavStreamWriter(fd, false, spec);
}

Result<WavStreamWriter> WavStreamWriter::create(const std::filesystem::path& path, const WavSpec& spec) {
  if (spec.channels == 0) return Error{"A WAV file needs at least one channel."};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_error();
  // On failure the writer never took ownership, so the descriptor is closed here. On success,
  // owned_ hands the closing to the writer.
  Result<WavStreamWriter> w = start(fd, spec);
  if (!w) {
    ::close(fd);
    return w;
  }
  w->owned_ = true;
  return w;
}

Status WavStreamWriter::flush() {
  Status s = write_all(fd_, buf_.data(), fill_);
  fill_ = 0;
  if (!s) failed_ = s.error();
  return s;
}

Status WavStreamWriter::append(std::span<const float> samples) {
  const uint64_t bytes_per_sample = spec_.is_float ? 4 : 2;
  // The RIFF size field must hold header and data; wrapping it would make a broken file.
  if ((samples_ + samples.size()) * bytes_per_sample > UINT32_MAX - (header_bytes_ - 8))
    return Error{"The audio is too long for a WAV file (more than 4 GiB)."};
  samples_ += samples.size();
  for (const float x : samples) {
    // Four bytes is the widest encoded sample, so each sample fits in the buffer once this check
    // passes.
    if (fill_ + 4 > buf_.size()) {
      if (Status s = flush(); !s) return s;
    }
    if (spec_.is_float) {
      std::memcpy(buf_.data() + fill_, &x, 4);
      fill_ += 4;
    } else {
      // The int16 goes through uint16 so its two bytes come out as little-endian two's complement,
      // so -1 is stored as FF FF.
      const uint16_t v = static_cast<uint16_t>(export_sample_value(x));
      buf_[fill_++] = static_cast<uint8_t>(v);
      buf_[fill_++] = static_cast<uint8_t>(v >> 8);
    }
  }
  return ok_status();
}

Status WavStreamWriter::finish() {
  // The lambda lets every outcome reach the closing step below, so an owned descriptor is closed
  // even when finishing fails.
  Status s = [&]() -> Status {
    // Sizes written after a lost write would make the file's start pass for the whole.
    if (failed_) return Error{*failed_};
    if (Status f = flush(); !f) return f;
    if (samples_ % spec_.channels != 0)
      return Error{"The number of samples written is not a multiple of the number of channels."};
    // The bound in append keeps this product within 32 bits, so the cast loses nothing.
    const uint32_t data32 = static_cast<uint32_t>(samples_ * (spec_.is_float ? 4 : 2));
    // Patches the RIFF size at offset 4 and the data size in the header's last four bytes, at
    // offset 40 or 64.
    if (Status w = pwrite_u32(fd_, static_cast<uint32_t>(header_bytes_ - 8) + data32, 4); !w) return w;
    return pwrite_u32(fd_, data32, static_cast<off_t>(header_bytes_ - 4));
  }();
  if (owned_ && fd_ >= 0) {
    const int fd = std::exchange(fd_, -1);
    // A close error is reported only when every earlier step succeeded; otherwise the earlier
    // error is returned.
    if (::close(fd) != 0 && s) return system_error();
  }
  return s;
}

Status write_wav_fd(int fd, const WavSpec& spec, std::span<const float> samples) {
  const uint64_t bytes_per_sample = spec.is_float ? 4 : 2;
  // Checked before the header goes out, so an over-long list writes nothing.
  if (spec.channels != 0 && uint64_t{samples.size()} * bytes_per_sample > UINT32_MAX - (header_size(spec) - 8))
    return Error{"The audio is too long for a WAV file (more than 4 GiB)."};
  Result<WavStreamWriter> w = WavStreamWriter::start(fd, spec);
  if (!w) return Error{w.error()};
  if (Status s = w->append(samples); !s) return s;
  return w->finish();
}

Status write_wav_file(const std::filesystem::path& path, const WavSpec& spec, std::span<const float> samples) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_error();
  Status s = write_wav_fd(fd, spec, samples);
  if (::close(fd) != 0 && s) return system_error();
  return s;
}

Status write_wav(const std::filesystem::path& path, std::span<const float> samples, uint32_t sample_rate) {
  // Stereo 16-bit integer, so the samples alternate left and right, and an odd count is refused by
  // finish.
  return write_wav_file(path, WavSpec{2, sample_rate, false}, samples);
}

Status write_clip_wav_fd(int fd, std::span<const float> samples, uint32_t sample_rate) {
  // Mono 32-bit float, which short_form sends to the extensible 68-byte header.
  return write_wav_fd(fd, WavSpec{1, sample_rate, true}, samples);
}

}  // namespace quivertane
