#pragma once
// Checks shared by the tests that open streams on the fake audio device.
#include <gtest/gtest.h>

#include "platform/fake_audio_device.h"

namespace quivertane::test {

// With `error`: the open failed with exactly that text and no built stream is left running.
// Without: the open gave one stream and it plays.
inline void expect_open_result(const FakeAudioHost& host, const Result<AudioStreamPtr>& stream, const char* error) {
  if (error) {
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error(), error);
    for (const FakeStreamPtr& s : host.streams()) EXPECT_TRUE(s->dropped);
  } else {
    ASSERT_TRUE(stream.ok()) << stream.error();
    ASSERT_EQ(host.streams().size(), 1u);
    EXPECT_TRUE(host.streams()[0]->playing);
  }
}

// A device whose configuration cannot be read, and one on which no stream can be built.
inline FakeAudioSpec unreadable_config() {
  FakeAudioSpec s;
  s.config_error = "config unreadable";
  return s;
}
inline FakeAudioSpec unbuildable_stream() {
  FakeAudioSpec s;
  s.build_error = "cannot build";
  return s;
}

}  // namespace quivertane::test
