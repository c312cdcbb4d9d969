#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/stream_loss.h"

namespace quivertane {
namespace {

TEST(StreamLoss, TheFirstFailureIsTakenOnce) {
  StreamLoss loss;
  EXPECT_FALSE(loss.take());
  loss.report("server gone");
  loss.report("a second failure of the same stream");
  EXPECT_EQ(loss.take(), "server gone");
  EXPECT_FALSE(loss.take());
  loss.report("after it was taken");
  EXPECT_FALSE(loss.take());
}

TEST(StreamLoss, ALongTextIsCutAtACharacterBoundary) {
  const size_t room = StreamLoss::TEXT_ROOM;
  struct Case { std::string text; std::string kept; };
  const Case cases[] = {
      {std::string(room, 'x'), std::string(room, 'x')},
      {std::string(room, 'x') + "yz", std::string(room, 'x')},
      // A two-byte character across the end of the room is left out whole.
      {std::string(room - 1, 'x') + "\xC3\xA9" + "tail", std::string(room - 1, 'x')},
      {"", ""},
  };
  for (const Case& c : cases) {
    StreamLoss loss;
    loss.report(c.text);
    EXPECT_EQ(loss.take(), c.kept) << c.text.size();
  }
}

// The GUI thread takes while the reports are still being made: what it gets is one whole text.
TEST(StreamLoss, FailuresFromManyThreadsLeaveOneWholeText) {
  for (int round = 0; round < 50; ++round) {
    StreamLoss loss;
    std::vector<std::string> texts;
    for (char c = 'a'; c < 'i'; ++c) texts.emplace_back(400, c);
    std::vector<std::thread> threads;
    for (const std::string& t : texts) threads.emplace_back([&loss, &t] { loss.report(t); });
    std::optional<std::string> text;
    while (!text) text = loss.take();
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(loss.take());
    ASSERT_EQ(text->size(), 400u);
    EXPECT_EQ(*text, std::string(400, text->front()));
  }
}

}  // namespace
}  // namespace quivertane
