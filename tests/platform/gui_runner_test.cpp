#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <imgui.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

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

// What the second frame saw of the events injected in the first.
struct Injected {
  std::vector<KeyEvent> keys;
  std::vector<DroppedFile> dropped;
  bool toolkit_saw_key = false;
  bool text_field_seen_as_editing = false;
};

// Key and drop events go through the window's callbacks, as the window system would deliver
// them: ours queue them in order for the next frame, and the toolkit still sees the keys.
struct InjectingApp : GuiApp {
  std::shared_ptr<std::atomic<bool>> quit;
  Injected* out = nullptr;
  int frame = 0;
  char buffer[16] = "";
  void update(GuiContext& ctx) override {
    GLFWwindow* w = glfwGetCurrentContext();
    // A text field that takes the keyboard focus: the next frames report it as editing.
    ImGui::Begin("field");
    if (frame == 0) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##text", buffer, sizeof buffer);
    ImGui::End();
    if (frame == 0) {
      GLFWkeyfun key = glfwSetKeyCallback(w, nullptr);  // the toolkit's, chained to ours
      glfwSetKeyCallback(w, key);
      key(w, GLFW_KEY_A, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
      key(w, GLFW_KEY_A, 0, GLFW_REPEAT, GLFW_MOD_CONTROL);
      key(w, GLFW_KEY_A, 0, GLFW_RELEASE, 0);
      key(w, GLFW_KEY_SPACE, 0, GLFW_PRESS, GLFW_MOD_SHIFT | GLFW_MOD_ALT);
      key(w, GLFW_KEY_F1, 0, GLFW_PRESS, 0);
      GLFWdropfun drop = glfwSetDropCallback(w, nullptr);
      glfwSetDropCallback(w, drop);
      const char* paths[] = {"/tmp/a.wav", "/tmp/b.wav"};
      drop(w, 2, paths);
    } else if (frame == 1) {
      out->keys = ctx.input.keys;
      out->dropped = ctx.input.dropped;
      out->toolkit_saw_key = ImGui::GetIO().KeysDown[GLFW_KEY_SPACE];
    } else if (frame == 2) {
      // Nothing new happened: this frame's queue is empty again.
      if (!ctx.input.keys.empty() || !ctx.input.dropped.empty()) out->keys.clear();
      out->text_field_seen_as_editing = ctx.input.text_input_active;
      quit->store(true);
    }
    ++frame;
    ctx.repaint->request_repaint();
  }
};

TEST(GuiRunner, KeyEventsQueueInOrderAndDroppedFilesReachTheNextFrame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  Injected seen;
  WindowOptions options;
  options.title = "runner keys";
  options.width = 300;
  options.height = 200;
  const Status st = run_gui("runner-test", options, [&](GuiContext&) {
    auto app = std::make_unique<InjectingApp>();
    app->quit = probe.quit;
    app->out = &seen;
    return app;
  }, &probe);
  ASSERT_TRUE(st.ok()) << st.error();
  Modifiers ctrl, shift_alt, none;
  ctrl.ctrl = true;
  shift_alt.shift = shift_alt.alt = true;
  const std::vector<KeyEvent> want = {
      {Key::A, true, false, ctrl},
      {Key::A, true, true, ctrl},
      {Key::A, false, false, none},
      {Key::Space, true, false, shift_alt},
      {Key::F1, true, false, none},
  };
  EXPECT_EQ(seen.keys, want);
  ASSERT_EQ(seen.dropped.size(), 2u);
  EXPECT_EQ(seen.dropped[0].path, std::filesystem::path("/tmp/a.wav"));
  EXPECT_EQ(seen.dropped[1].path, std::filesystem::path("/tmp/b.wav"));
  EXPECT_TRUE(seen.toolkit_saw_key);
  EXPECT_TRUE(seen.text_field_seen_as_editing);
}

}  // namespace
}  // namespace quivertane
