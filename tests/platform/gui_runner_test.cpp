#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <imgui.h>

#include "platform/gui_runner.h"

namespace quivertane {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Counts frames and notes when each one ran.
struct CountingApp : GuiApp {
  std::mutex* mutex;
  std::vector<Clock::time_point>* frames;
  void update(GuiContext&) override {
    std::lock_guard lock(*mutex);
    frames->push_back(Clock::now());
    ImGui::Begin("counter");
    ImGui::Text("%zu", frames->size());
    ImGui::End();
  }
};

// A real window on the test display: frames come only on input or on request.
TEST(GuiRunner, IdleWindowDrawsNothingAndRequestsDrawOneFrameEach) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  std::mutex mutex;
  std::vector<Clock::time_point> frames;
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  size_t idle_frames = 99, after_now = 0;
  Clock::time_point delayed_at{}, asked_at{};
  std::thread driver;
  WindowOptions options;
  options.title = "runner test";
  options.width = 400;
  options.height = 300;
  const Status st = run_gui("runner-test", options, [&](GuiContext& ctx) {
    driver = std::thread([&, repaint = ctx.repaint] {
      auto count = [&] { std::lock_guard lock(mutex); return frames.size(); };
      std::this_thread::sleep_for(400ms);  // the window's own first events settle
      const size_t settled = count();
      std::this_thread::sleep_for(600ms);
      idle_frames = count() - settled;
      // One request from another thread: one frame.
      const size_t before = count();
      repaint->request_repaint();
      std::this_thread::sleep_for(200ms);
      after_now = count() - before;
      // A delayed request: a frame after the delay, not before.
      asked_at = Clock::now();
      const size_t before_delayed = count();
      repaint->request_repaint_after(150ms);
      std::this_thread::sleep_for(400ms);
      {
        std::lock_guard lock(mutex);
        if (frames.size() > before_delayed) delayed_at = frames[before_delayed];
      }
      probe.quit->store(true);
      repaint->request_repaint();
    });
    auto app = std::make_unique<CountingApp>();
    app->mutex = &mutex;
    app->frames = &frames;
    return app;
  }, &probe);
  driver.join();
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_FALSE(frames.empty());
  EXPECT_EQ(idle_frames, 0u);
  EXPECT_EQ(after_now, 1u);
  ASSERT_NE(delayed_at, Clock::time_point{});
  EXPECT_GE(delayed_at - asked_at, 140ms);
  EXPECT_LT(delayed_at - asked_at, 350ms);
}

TEST(GuiRunner, NoDisplayIsAnErrorNotACrash) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  WindowOptions options;
  options.title = "no display";
  bool created = false;
  const Status st = run_gui("runner-test", options, [&](GuiContext&) -> std::unique_ptr<GuiApp> {
    created = true;
    return nullptr;
  });
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find("DISPLAY"), std::string::npos) << st.error();
  EXPECT_FALSE(created);
}

}  // namespace
}  // namespace quivertane
