#pragma once
// Hand-built WAV files for the reader tests: any header field can be set wrong on purpose.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quivertane::test {

struct WavFields {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint16_t block_align = 0;  // 0: channels x bits / 8
  uint32_t byte_rate = 0;    // 0: block_align x rate
  uint32_t fmt_len = 16;
  uint16_t ext_size = 22;    // written for fmt_len 18 (0 there unless set) and 40
  uint16_t valid_bits = 0;
  uint8_t sub_format = 1;    // extensible: 1 PCM, 3 float
  bool fmt_first = true;
  uint32_t data_len_override = 0xFFFFFFFF;  // announce another data length than given
};

inline void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void put_tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// A RIFF/WAVE file with the fields above and `data` as the data chunk's bytes.
inline std::vector<uint8_t> wav_bytes(WavFields f, const std::vector<uint8_t>& data) {
  const uint16_t align = f.block_align ? f.block_align : uint16_t(f.channels * f.bits / 8);
  const uint32_t byte_rate = f.byte_rate ? f.byte_rate : align * f.rate;
  std::vector<uint8_t> fmt;
  put16(fmt, f.tag);
  put16(fmt, f.channels);
  put32(fmt, f.rate);
  put32(fmt, byte_rate);
  put16(fmt, align);
  put16(fmt, f.bits);
  if (f.fmt_len >= 18) put16(fmt, f.fmt_len == 18 && f.ext_size == 22 ? 0 : f.ext_size);
  if (f.fmt_len >= 40) {
    put16(fmt, f.valid_bits);
    put32(fmt, 1);
    const uint8_t guid[16] = {f.sub_format, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), guid, guid + 16);
  }
  fmt.resize(f.fmt_len, 0);
  std::vector<uint8_t> body;
  put_tag(body, "WAVE");
  auto fmt_chunk = [&] {
    put_tag(body, "fmt ");
    put32(body, f.fmt_len);
    body.insert(body.end(), fmt.begin(), fmt.end());
  };
  if (f.fmt_first) fmt_chunk();
  put_tag(body, "data");
  put32(body, f.data_len_override != 0xFFFFFFFF ? f.data_len_override : uint32_t(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  if (!f.fmt_first) fmt_chunk();
  std::vector<uint8_t> out;
  put_tag(out, "RIFF");
  put32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline std::vector<uint8_t> le16_samples(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b;
  for (int16_t s : v) put16(b, uint16_t(s));
  return b;
}
inline std::vector<uint8_t> f32_samples(const std::vector<float>& v) {
  std::vector<uint8_t> b(v.size() * 4);
  if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
  return b;
}

}  // namespace quivertane::test
