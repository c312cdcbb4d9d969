#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "platform/gui_runner.h"
#include "support/needs.h"

namespace quivertane {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Draws a little, so every frame is a real one.
struct DrawingApp : GuiApp {
  void update(GuiContext&) override {
    ImGui::Begin("counter");
    ImGui::Text("%d", ImGui::GetFrameCount());
    ImGui::End();
  }
};

// A small window of its own for a test.
WindowOptions small_window(const char* title) {
  WindowOptions options;
  options.title = title;
  options.width = 300;
  options.height = 200;
  return options;
}

struct ShownFrame {
  Clock::time_point at;
  FrameCause cause;
};

// A real window on the test display: frames come only on input or on request. Other test
// windows on the same display may send ours focus and pointer events, so frames are told
// apart by what caused them.
TEST(GuiRunner, IdleWindowDrawsNothingAndRequestsDrawOneFrameEach) {
  QUIVERTANE_NEEDS_DISPLAY();
  std::mutex mutex;
  std::vector<ShownFrame> frames;
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  probe.after_frame = [&](uint64_t, FrameCause cause) {
    std::lock_guard lock(mutex);
    frames.push_back({Clock::now(), cause});
  };
  // Frames of a cause between two times.
  auto count = [&](Clock::time_point from, Clock::time_point to, FrameCause cause) {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (const ShownFrame& f : frames) n += f.at >= from && f.at < to && f.cause == cause;
    return n;
  };
  Clock::time_point idle_from{}, idle_to{}, asked_now{}, asked_later{}, end{};
  std::thread driver;
  WindowOptions options;
  options.title = "runner test";
  options.width = 400;
  options.height = 300;
  const Status st = run_gui("runner-test", options, [&](GuiContext& ctx) {
    driver = std::thread([&, repaint = ctx.repaint] {
      // Waits until a requested frame was shown after `since` (a busy machine may take a second
      // or more over one), then as long again for a second one that should not come.
      const auto shown_after = [&](Clock::time_point since) {
        const Clock::time_point asked = Clock::now();
        for (const auto give_up = asked + 10s; Clock::now() < give_up;) {
          if (count(since, Clock::time_point::max(), FrameCause::Request) > 0) break;
          std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(std::max<Clock::duration>(Clock::now() - asked, 100ms));
      };
      // The window's own first events settle after its first frame.
      shown_after(Clock::time_point::min());
      std::this_thread::sleep_for(300ms);
      idle_from = Clock::now();
      std::this_thread::sleep_for(600ms);
      idle_to = asked_now = Clock::now();
      repaint->request_repaint();  // from another thread: one frame
      shown_after(asked_now);
      asked_later = Clock::now();
      repaint->request_repaint_after(150ms);  // a frame after the delay, not before
      shown_after(asked_later);
      end = Clock::now();
      probe.quit->store(true);
      repaint->request_repaint();
    });
    return std::make_unique<DrawingApp>();
  }, &probe);
  driver.join();
  ASSERT_TRUE(st.ok()) << st.error();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().cause, FrameCause::Request);  // the first frame needs no input
  // Idle: nothing asked for a frame, so none was drawn but for input.
  EXPECT_EQ(count(idle_from, idle_to, FrameCause::Request), 0u);
  EXPECT_LE(count(idle_from, idle_to, FrameCause::Settle), count(idle_from, idle_to, FrameCause::Input));
  EXPECT_EQ(count(asked_now, asked_later, FrameCause::Request), 1u);
  EXPECT_EQ(count(asked_later, asked_later + 140ms, FrameCause::Request), 0u);
  EXPECT_EQ(count(asked_later + 140ms, end, FrameCause::Request), 1u);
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
  QUIVERTANE_NEEDS_DISPLAY();
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  Injected seen;
  const Status st = run_gui("runner-test", small_window("runner keys"), [&](GuiContext&) {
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

// What the click test saw.
struct ClickSeen {
  int injected_in = -1;  // the frame during which the click was made
  int clicked_in = -1;   // the frame in which the button reported its click
  int clicks = 0;
  int xdotool_status = -1;
  ImVec2 away;             // where the pointer was moved after the click
  ImVec2 pointer_at_end;   // where the toolkit saw it in the last frame
  bool down_at_end = true;
};

// A button that the window system clicks while a frame is held back: in one frame xdotool moves
// the pointer onto it, clicks and moves the pointer away, and a pointer query (a round trip to
// the server, answered after every event it sent before) makes sure all of it waits together
// for the next frame, as when a user clicks and moves on during a slow frame.
struct ClickAndAwayApp : GuiApp {
  std::shared_ptr<std::atomic<bool>> quit;
  ClickSeen* out = nullptr;
  int frame = 0;
  void update(GuiContext& ctx) override {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("target", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::SetCursorPos(ImVec2(30, 30));
    if (ImGui::Button("hit", ImVec2(100, 50))) {
      ++out->clicks;
      out->clicked_in = frame;
    }
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    ImGui::End();
    GLFWwindow* w = glfwGetCurrentContext();
    if (frame == 5) {  // the window is on the screen by now
      int wx = 0, wy = 0;
      glfwGetWindowPos(w, &wx, &wy);
      out->away = ImVec2(250, 170);
      const std::string command = "xdotool mousemove " + std::to_string(wx + static_cast<int>((lo.x + hi.x) / 2)) +
                                  " " + std::to_string(wy + static_cast<int>((lo.y + hi.y) / 2)) +
                                  " click 1 mousemove " + std::to_string(wx + 250) + " " + std::to_string(wy + 170) +
                                  " getmouselocation >/dev/null";
      out->xdotool_status = std::system(command.c_str());
      double x = 0, y = 0;
      glfwGetCursorPos(w, &x, &y);
      out->injected_in = frame;
    }
    if (out->injected_in >= 0 && frame >= out->injected_in + 6) {
      out->pointer_at_end = ImGui::GetIO().MousePos;
      out->down_at_end = ImGui::GetIO().MouseDown[0];
      quit->store(true);
    }
    ++frame;
    ctx.repaint->request_repaint();
  }
};

// The toolkit's backend reads the pointer when a frame starts: on its own it would see that
// click as a press at the place the pointer moved on to. The runner hands it the press and the
// release, one frame each, where they happened, and the button takes its click.
TEST(GuiRunner, AClickAndAMoveAwayDuringOneFrameLandOnTheClickedButton) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  ClickSeen seen;
  const Status st = run_gui("runner-test", small_window("runner click"), [&](GuiContext&) {
    auto app = std::make_unique<ClickAndAwayApp>();
    app->quit = probe.quit;
    app->out = &seen;
    return app;
  }, &probe);
  ASSERT_TRUE(st.ok()) << st.error();
  ASSERT_EQ(seen.xdotool_status, 0);
  EXPECT_EQ(seen.clicks, 1);
  EXPECT_EQ(seen.clicked_in, seen.injected_in + 2);  // pressed in the next frame, released in the one after
  // Then the backend's reading again: the pointer where it went, the button up.
  EXPECT_EQ(seen.pointer_at_end.x, seen.away.x);
  EXPECT_EQ(seen.pointer_at_end.y, seen.away.y);
  EXPECT_FALSE(seen.down_at_end);
}

// Asks for a frame in every frame; from frame `inject_from` on, every third frame the pointer
// moves, as the window system would report it to the runner, so that the next frame is input's
// (and the one after it the settling frame). Ends at frame `last`. Phases counted in frames, not
// seconds, hold on a busy machine, where the window's first frames may take a second or more.
struct BusyApp : GuiApp {
  std::mutex* mutex = nullptr;
  std::vector<Clock::time_point>* starts = nullptr;
  size_t* first_injected = nullptr;
  std::shared_ptr<std::atomic<bool>> quit;
  size_t inject_from = 0, last = 0;
  void update(GuiContext& ctx) override {
    const Clock::time_point now = Clock::now();
    size_t frame = 0;
    {
      std::lock_guard lock(*mutex);
      frame = starts->size();
      starts->push_back(now);
    }
    ImGui::Begin("counter");
    ImGui::Text("%zu", frame);
    ImGui::End();
    if (frame >= inject_from && frame % 3 == 0) {
      if (*first_injected == 0) *first_injected = frame;
      GLFWwindow* w = glfwGetCurrentContext();
      GLFWcursorposfun moved = glfwSetCursorPosCallback(w, nullptr);
      glfwSetCursorPosCallback(w, moved);
      if (moved) moved(w, 10.0 + static_cast<double>(frame % 50), 10.0);
    }
    if (frame >= last) quit->store(true);
    ctx.repaint->request_repaint();
  }
};

double median_ms(std::vector<Clock::duration> v) {
  if (v.empty()) return -1;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return std::chrono::duration<double, std::milli>(v[v.size() / 2]).count();
}

// Xvfb's swap does not wait for a display (nor does it tell a refresh rate): frame after frame
// asked for still come at most 60 a second, each after the rest of its frame's time, while a
// frame that input causes is drawn at once.
TEST(GuiRunner, RequestedFramesComeAtTheRefreshRateAndInputAtOnce) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  std::mutex mutex;
  std::vector<Clock::time_point> starts, ends;
  size_t first_injected = 0;
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  probe.after_frame = [&](uint64_t, FrameCause) {
    std::lock_guard lock(mutex);
    ends.push_back(Clock::now());
  };
  const Status st = run_gui("runner-test", small_window("runner pace"), [&](GuiContext&) {
    auto app = std::make_unique<BusyApp>();
    app->mutex = &mutex;
    app->starts = &starts;
    app->first_injected = &first_injected;
    app->quit = probe.quit;
    app->inject_from = 120;
    app->last = 210;
    return app;
  }, &probe);
  ASSERT_TRUE(st.ok()) << st.error();
  ASSERT_GT(first_injected, 0u);
  // Requests alone, from the tenth frame (the first ones set the toolkit up): the most frames
  // that start within one second, and they keep coming (at 60 a second they take 1.8 s).
  size_t most_in_second = 0;
  for (size_t i = 10, j = 10; i < first_injected; ++i) {
    while (j < first_injected && starts[j] - starts[i] < 1s) ++j;
    most_in_second = std::max(most_in_second, j - i);
  }
  EXPECT_LE(most_in_second, 62u);
  EXPECT_LT(starts[first_injected] - starts[10], 10s);
  // With input: how long each frame waited after the one before it ended.
  std::vector<Clock::duration> after_request, after_input;
  for (size_t i = first_injected + 1; i < ends.size(); ++i) {
    const Clock::duration gap = starts[i] - ends[i - 1];
    if (i % 3 == 1) after_input.push_back(gap);  // the pointer moved in frame i - 1
    if (i % 3 == 0) after_request.push_back(gap);  // after the settling frame: requests alone
  }
  ASSERT_GE(after_input.size(), 10u);
  EXPECT_LT(median_ms(after_input), 4.0);
  EXPECT_GT(median_ms(after_request), 8.0);
}

// Asks for a frame in every frame, as while a song plays; with `changing`, each frame's picture
// differs from the last (a counter), so that every frame would reach the display.
struct AskingApp : GuiApp {
  bool changing = true;
  std::atomic<int64_t>* asked_at = nullptr;  // when the driver's last request went out (ns), 0: none
  std::mutex* mutex = nullptr;
  std::vector<Clock::duration>* waited = nullptr;  // from each request to the frame that took it
  std::vector<Clock::time_point>* starts = nullptr;
  void update(GuiContext& ctx) override {
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard lock(*mutex);
      starts->push_back(now);
      if (const int64_t at = asked_at ? asked_at->exchange(0) : 0)
        waited->push_back(now - Clock::time_point(Clock::duration(at)));
    }
    ImGui::Begin("counter");
    ImGui::Text("%d", changing ? ImGui::GetFrameCount() : 0);
    ImGui::End();
    ctx.repaint->request_repaint();
  }
};

// The most of `times` in any one second.
size_t most_in_a_second(const std::vector<Clock::time_point>& times) {
  size_t most = 0;
  for (size_t i = 0, j = 0; i < times.size(); ++i) {
    while (times[i] - times[j] >= 1s) ++j;
    most = std::max(most, i - j + 1);
  }
  return most;
}

// An assistant's requests while the song plays: each runs in a frame at once instead of after
// the rest of the period, as many a second as come, while pictures still reach the display at
// most at the refresh rate (Xvfb's swap waits for nothing) and keep coming.
TEST(GuiRunner, AnotherThreadsRequestRunsAtOnceWhilePicturesKeepTheRefreshRate) {
  QUIVERTANE_NEEDS_DISPLAY();
  std::mutex mutex;
  std::vector<Clock::duration> waited;
  std::vector<Clock::time_point> starts, presents;
  std::atomic<int64_t> asked_at{0};
  Clock::time_point burst_from{}, burst_to{};
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  probe.after_present = [&](uint64_t) {
    std::lock_guard lock(mutex);
    presents.push_back(Clock::now());
  };
  std::thread driver;
  const Status st = run_gui("runner-test", small_window("runner requests"), [&](GuiContext& ctx) {
    driver = std::thread([&, repaint = ctx.repaint] {
      std::this_thread::sleep_for(500ms);
      burst_from = Clock::now();
      while (Clock::now() - burst_from < 1500ms) {
        asked_at.store(Clock::now().time_since_epoch().count());
        repaint->request_repaint();
        // The reply comes back, and the assistant sends its next request a little later.
        for (const auto give_up = Clock::now() + 1s; asked_at.load() != 0 && Clock::now() < give_up;)
          std::this_thread::sleep_for(50us);
        std::this_thread::sleep_for(1ms);
      }
      burst_to = Clock::now();
      probe.quit->store(true);
      repaint->request_repaint();
    });
    auto app = std::make_unique<AskingApp>();
    app->asked_at = &asked_at;
    app->mutex = &mutex;
    app->waited = &waited;
    app->starts = &starts;
    return app;
  }, &probe);
  driver.join();
  ASSERT_TRUE(st.ok()) << st.error();
  ASSERT_GE(waited.size(), 100u);
  // The rest of a period would be 8 ms on the median.
  EXPECT_LT(median_ms(waited), 4.0);
  std::vector<Clock::time_point> shown;
  for (const Clock::time_point& t : presents) if (t >= burst_from && t < burst_to) shown.push_back(t);
  EXPECT_LE(most_in_a_second(shown), 62u);
  EXPECT_GE(shown.size(), 30u);
}

// Frames asked for in every frame that change nothing on the screen (a held key while stopped)
// still wait out the period: they are laid out no faster than the refresh rate.
TEST(GuiRunner, FramesThatPresentNothingStillComeAtTheRefreshRate) {
  QUIVERTANE_NEEDS_DISPLAY();
  std::mutex mutex;
  std::vector<Clock::duration> waited;
  std::vector<Clock::time_point> starts;
  RunnerProbe probe;
  probe.quit = std::make_shared<std::atomic<bool>>(false);
  std::thread driver;
  const Status st = run_gui("runner-test", small_window("runner unchanged"), [&](GuiContext& ctx) {
    driver = std::thread([&, repaint = ctx.repaint] {
      std::this_thread::sleep_for(1500ms);
      probe.quit->store(true);
      repaint->request_repaint();
    });
    auto app = std::make_unique<AskingApp>();
    app->changing = false;
    app->mutex = &mutex;
    app->waited = &waited;
    app->starts = &starts;
    return app;
  }, &probe);
  driver.join();
  ASSERT_TRUE(st.ok()) << st.error();
  std::vector<Clock::time_point> later;
  for (const Clock::time_point& t : starts) if (t >= starts.front() + 300ms) later.push_back(t);
  EXPECT_LE(most_in_a_second(later), 62u);
  EXPECT_GE(later.size(), 20u);
}

}  // namespace
}  // namespace quivertane
