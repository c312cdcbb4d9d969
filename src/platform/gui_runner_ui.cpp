#include "platform/gui_runner.h"

#include <malloc.h>

#include <cmath>
#include <mutex>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "platform/frame_pacer.h"
#include "platform/frame_stats.h"
#include "platform/frame_skip.h"
#include "platform/pointer_buttons.h"
#include "platform/repaint_scheduler.h"
#include "platform/wake_relay.h"

#include <GL/gl.h>

namespace quivertane {
namespace {

// The window library may report errors from any thread that calls into it (the repaint
// wake-up, for one), so the last text is kept under a lock.
std::mutex g_error_mutex;
std::string g_last_glfw_error;

void on_glfw_error(int, const char* description) {
  std::lock_guard lock(g_error_mutex);
  g_last_glfw_error = description ? description : "unknown window system error";
}

std::string last_glfw_error(const char* fallback) {
  std::lock_guard lock(g_error_mutex);
  return g_last_glfw_error.empty() ? fallback : g_last_glfw_error;
}

// The measuring switch of the open window (null when off): the GUI thread's only.
std::unique_ptr<FrameStats> g_frame_stats;

Key key_from_glfw(int k) {
  if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (k - GLFW_KEY_A));
  if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (k - GLFW_KEY_0));
  if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (k - GLFW_KEY_F1));
  switch (k) {
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_INSERT: return Key::Insert;
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_DOWN: return Key::Down;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_MINUS: case GLFW_KEY_KP_SUBTRACT: return Key::Minus;
    case GLFW_KEY_EQUAL: case GLFW_KEY_KP_ADD: return Key::Equals;
    case GLFW_KEY_LEFT_BRACKET: return Key::LeftBracket;
    case GLFW_KEY_RIGHT_BRACKET: return Key::RightBracket;
    case GLFW_KEY_COMMA: return Key::Comma;
    case GLFW_KEY_PERIOD: return Key::Period;
    case GLFW_KEY_SLASH: return Key::Slash;
    case GLFW_KEY_SEMICOLON: return Key::Semicolon;
    case GLFW_KEY_APOSTROPHE: return Key::Apostrophe;
    case GLFW_KEY_BACKSLASH: return Key::Backslash;
    case GLFW_KEY_GRAVE_ACCENT: return Key::GraveAccent;
    default: return Key::Unknown;
  }
}

// What the window callbacks collect between two frames. Callbacks run on the GUI thread
// inside the event calls, so no lock is needed.
struct WindowInput {
  std::vector<KeyEvent> keys;
  std::vector<TextEvent> text;
  std::vector<DroppedFile> dropped;
  PointerButtons buttons;  // each button change with where the pointer was then
  bool last_key_repeat = false;  // a character follows the key event that typed it
  bool seen = true;  // any input since the last frame; the first frame is always drawn
  bool exposed = true;  // the window's picture was damaged or resized since the last frame
};

WindowInput& input_of(GLFWwindow* w) { return *static_cast<WindowInput*>(glfwGetWindowUserPointer(w)); }
void mark_input(GLFWwindow* w) { input_of(w).seen = true; }

void on_key(GLFWwindow* w, int key, int, int action, int mods) {
  KeyEvent e;
  e.key = key_from_glfw(key);
  e.pressed = action != GLFW_RELEASE;
  e.repeat = action == GLFW_REPEAT;
  e.mods.ctrl = (mods & GLFW_MOD_CONTROL) != 0;
  e.mods.shift = (mods & GLFW_MOD_SHIFT) != 0;
  e.mods.alt = (mods & GLFW_MOD_ALT) != 0;
  e.mods.super = (mods & GLFW_MOD_SUPER) != 0;
  input_of(w).keys.push_back(e);
  if (e.pressed) input_of(w).last_key_repeat = e.repeat;
  mark_input(w);
}
void on_drop(GLFWwindow* w, int count, const char** paths) {
  for (int i = 0; i < count; ++i) {
    DroppedFile f;
    if (paths[i] && *paths[i]) f.path = std::filesystem::path(paths[i]);
    input_of(w).dropped.push_back(std::move(f));
  }
  mark_input(w);
}
void on_char(GLFWwindow* w, unsigned int codepoint) {
  input_of(w).text.push_back({static_cast<char32_t>(codepoint), input_of(w).last_key_repeat});
  mark_input(w);
}
void on_mouse_button(GLFWwindow* w, int button, int action, int) {
  PointerButtons& buttons = input_of(w).buttons;
  // The window library asks the server where the pointer is now, which may already be past
  // this event; the moves it reports come in order with the buttons, so the last one is where
  // the pointer was. Only a press before any reported move needs the query.
  if (!buttons.position_known()) {
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    buttons.moved(x, y);
  }
  buttons.changed(button, action == GLFW_PRESS);
  mark_input(w);
}
void on_scroll(GLFWwindow* w, double, double) { mark_input(w); }
void on_cursor_pos(GLFWwindow* w, double x, double y) {
  input_of(w).buttons.moved(x, y);
  mark_input(w);
}
void on_cursor_enter(GLFWwindow* w, int) { mark_input(w); }
void on_focus(GLFWwindow* w, int) { mark_input(w); }
void on_size(GLFWwindow* w, int, int) {
  input_of(w).exposed = true;
  mark_input(w);
}
void on_refresh(GLFWwindow* w) {
  input_of(w).exposed = true;
  mark_input(w);
}

// Waits for input or until the next repaint deadline.
void wait_for_events(const RepaintScheduler& scheduler) {
  const auto wait = scheduler.wait_time(RepaintScheduler::Clock::now());
  if (!wait) {
    glfwWaitEvents();
    return;
  }
  const double seconds = std::chrono::duration<double>(*wait).count();
  if (seconds <= 0) {
    glfwPollEvents();
  } else {
    glfwWaitEventsTimeout(seconds);
  }
}

// The refresh rate of the display the window opens on, or 0 when the window system does not
// say (Xvfb reports 0).
int display_refresh_hz() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  return mode ? mode->refreshRate : 0;
}

// The toolkit's own cursor (text fields, window edges) where the frame asked for none.
CursorShape toolkit_shape(ImGuiMouseCursor c) {
  switch (c) {
    case ImGuiMouseCursor_TextInput: return CursorShape::IBeam;
    case ImGuiMouseCursor_ResizeEW: return CursorShape::ResizeHorizontal;
    case ImGuiMouseCursor_ResizeNS: return CursorShape::ResizeVertical;
    case ImGuiMouseCursor_Hand: return CursorShape::Hand;
    default: return CursorShape::Arrow;
  }
}

// The six standard shapes, made once; the runner shows one per frame.
struct Cursors {
  GLFWcursor* shapes[6] = {};
  int shown = -1;
  void create() {
    const int glfw[6] = {GLFW_ARROW_CURSOR, GLFW_IBEAM_CURSOR, GLFW_CROSSHAIR_CURSOR,
                         GLFW_HAND_CURSOR, GLFW_HRESIZE_CURSOR, GLFW_VRESIZE_CURSOR};
    for (int i = 0; i < 6; ++i) shapes[i] = glfwCreateStandardCursor(glfw[i]);
  }
  void show(GLFWwindow* w, CursorShape s) {
    const int i = static_cast<int>(s);
    if (i == shown) return;
    shown = i;
    glfwSetCursor(w, shapes[i]);
  }
  void destroy() {
    for (GLFWcursor*& c : shapes) {
      if (c) glfwDestroyCursor(c);
      c = nullptr;
    }
  }
};

// Hands the toolkit the next queued button change at the pointer's position of that moment,
// in place of what the backend read at the frame's start (the pointer's place now, and a press
// since the last frame as down); with none queued the backend's reading stands.
void feed_pointer(PointerButtons& buttons) {
  ImGuiIO& io = ImGui::GetIO();
  PointerState backend;
  backend.x = io.MousePos.x;
  backend.y = io.MousePos.y;
  for (int i = 0; i < PointerState::BUTTONS; ++i) backend.down[i] = io.MouseDown[i];
  const PointerState s = buttons.next_frame(backend);
  io.MousePos = ImVec2(s.x, s.y);
  for (int i = 0; i < PointerState::BUTTONS; ++i) io.MouseDown[i] = s.down[i];
}

// Lays out one frame; renders and swaps it only when `may_present` and its picture differs from
// the one on screen or the window system asks for it again. Returns whether it was presented.
bool draw_frame(GLFWwindow* window, GuiApp& app, GuiContext& ctx, Cursors& cursors, PresentedFrame& presented,
                PointerButtons& buttons, bool may_present, bool exposed) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  feed_pointer(buttons);
  ImGui::NewFrame();
  // Set by the new frame from the previous frame's widgets: a text field is being edited.
  ctx.input.text_input_active = ImGui::GetIO().WantTextInput;
  ctx.cursor.reset();
  app.update(ctx);
  cursors.show(window, ctx.cursor ? cursor_shape(*ctx.cursor) : toolkit_shape(ImGui::GetMouseCursor()));
  ImGui::Render();
  if (!may_present) return false;
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(window, &fw, &fh);
  // An unchanged frame (an assistant's read, the keep-alive frame of an idle window) costs its
  // layout only, not a software-rendered picture.
  if (!presented.needs_present(*ImGui::GetDrawData(), fw, fh, exposed)) return false;
  glViewport(0, 0, fw, fh);
  glClear(GL_COLOR_BUFFER_BIT);
  if (g_frame_stats) g_frame_stats->draws_begin();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (g_frame_stats) g_frame_stats->draws_end();
  glfwSwapBuffers(window);
  if (g_frame_stats) g_frame_stats->presented(fw, fh);
  return true;
}

// A frame drawn in software takes buffers of the window's size under the swap and frees them
// again; the C library would hand them back to the system at each free (an mmap of its own,
// or the heap's top trimmed) and the next frame faults every page in anew, about a thousand
// faults a frame at the first window size. Kept instead, up to 32 MiB a buffer (the library's
// largest threshold) and 64 MiB free at the heap's top, they are reused.
void keep_frame_memory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// The window, hidden until its size limits and icon are set so that it never appears without
// them, then shown with its OpenGL context current. On failure the window library is ended.
Result<GLFWwindow*> open_window(const std::string& app_name, const WindowOptions& options) {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) {
    return Error{last_glfw_error("the window system could not be initialised")};
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, app_name.c_str());
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window =
      glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!window) {
    std::string text = last_glfw_error("the window could not be created");
    glfwTerminate();
    return Error{text};
  }
  if (options.min_width > 0 || options.min_height > 0) {
    glfwSetWindowSizeLimits(window, options.min_width > 0 ? options.min_width : GLFW_DONT_CARE,
                            options.min_height > 0 ? options.min_height : GLFW_DONT_CARE,
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
  }
  if (!options.icon_rgba.empty() && options.icon_size > 0) {
    GLFWimage icon{options.icon_size, options.icon_size, const_cast<unsigned char*>(options.icon_rgba.data())};
    glfwSetWindowIcon(window, 1, &icon);
  }
  glfwShowWindow(window);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  // The toolkit's renderer never changes it: set once, it is every frame's clear.
  const auto& fill = options.background;
  const auto unit = [](uint8_t c) { return static_cast<float>(c) / UINT8_MAX; };
  glClearColor(unit(fill[0]), unit(fill[1]), unit(fill[2]), unit(UINT8_MAX));
  return window;
}

void close_window(GLFWwindow* window) {
  glfwDestroyWindow(window);
  glfwTerminate();
}

// The window's events into `input`. Ours are installed first: the toolkit's backend chains to
// callbacks already installed.
void collect_input(GLFWwindow* window, WindowInput& input) {
  glfwSetWindowUserPointer(window, &input);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetCursorEnterCallback(window, on_cursor_enter);
  glfwSetWindowFocusCallback(window, on_focus);
  glfwSetCursorPosCallback(window, on_cursor_pos);
  glfwSetDropCallback(window, on_drop);
  glfwSetWindowSizeCallback(window, on_size);
  glfwSetWindowRefreshCallback(window, on_refresh);
}

// The toolkit's context on the window, with its window and OpenGL backends; false, and no
// context left, when the renderer cannot start.
bool start_toolkit(GLFWwindow* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program persists nothing
  io.LogFilename = nullptr;
  // Keyboard navigation stays off: Space, Esc and the arrows belong to the song.
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
  // The frame's cursor kind is shown by us (the toolkit's backend knows no crosshair).
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 330")) {
    ImGui::DestroyContext();
    return false;
  }
  return true;
}

void stop_toolkit() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
}

// Frames until the window is closed or the probe says quit: one on input, on a repaint request
// that falls due and once more after input, each handed the input collected since the last.
// Input and a frame another thread asks for (an assistant's request, MIDI) run at once; the
// GUI's own next frame (playback, levels, a held key) waits out the rest of the display's
// period. No picture but input's reaches the display sooner than a period after the last one:
// a frame laid out sooner keeps its picture back, and one more frame shows it when the period
// ends.
void run_frames(GLFWwindow* window, WindowInput& input, GuiApp& app, GuiContext& ctx, Cursors& cursors,
                RepaintScheduler& scheduler, RunnerProbe* probe) {
  using Duration = RepaintScheduler::Clock::duration;
  PresentedFrame presented;
  FramePacer pacer(display_refresh_hz());
  uint64_t frame = 0;
  bool settle = false;  // one more frame after input, so hover and click results show
  bool held = false;    // the last frame's picture was kept back
  uint64_t outside_seen = scheduler.outside_count();
  while (!glfwWindowShouldClose(window) && !(probe && probe->quit && probe->quit->load())) {
    const auto now = RepaintScheduler::Clock::now();
    const bool outside = scheduler.outside_count() != outside_seen;
    if (!input.seen && !settle && !outside) {
      // Wait out the period, or until input or another thread's request comes.
      const auto wait = scheduler.wait_time(now);
      const bool asked = wait && *wait == Duration::zero();
      const Duration rest = held ? pacer.present_rest(now) : asked ? pacer.rest(now) : Duration::zero();
      if (rest > Duration::zero()) {
        glfwWaitEventsTimeout(std::chrono::duration<double>(rest).count());
        continue;
      }
    }
    const bool asked = scheduler.take_due(now) || outside;
    const bool had_input = std::exchange(input.seen, false);
    if (!asked && !had_input && !settle && !held) {
      wait_for_events(scheduler);
      continue;
    }
    const FrameCause cause = frame == 0 || asked ? FrameCause::Request
                             : had_input          ? FrameCause::Input
                             : settle             ? FrameCause::Settle
                                                  : FrameCause::Present;
    const bool may_present = had_input || settle || pacer.present_rest(now) == Duration::zero();
    settle = had_input;
    ctx.input.keys = std::move(input.keys);
    ctx.input.text = std::move(input.text);
    ctx.input.dropped = std::move(input.dropped);
    input.keys.clear();
    input.text.clear();
    input.dropped.clear();
    const auto started = RepaintScheduler::Clock::now();
    pacer.frame_started(started);
    // A request from another thread from here on may have come too late for this frame.
    outside_seen = scheduler.outside_count();
    const bool exposed = may_present && std::exchange(input.exposed, false);
    const bool shown = draw_frame(window, app, ctx, cursors, presented, input.buttons, may_present, exposed);
    if (shown) pacer.frame_presented(started);
    held = !may_present;
    if (probe && probe->after_frame) probe->after_frame(frame, cause);
    if (shown && probe && probe->after_present) probe->after_present(frame);
    ++frame;
    // Button changes still queued are input not yet drawn: the next frame comes at once.
    if (input.buttons.pending()) input.seen = true;
    glfwPollEvents();
  }
}

}  // namespace

Status run_gui(const std::string& app_name, const WindowOptions& options, const AppCreator& create,
               RunnerProbe* probe) {
  keep_frame_memory();
  Result<GLFWwindow*> opened = open_window(app_name, options);
  if (!opened.ok()) return Error{opened.error()};
  GLFWwindow* window = *opened;
  WindowInput input;
  collect_input(window, input);
  if (!start_toolkit(window)) {
    close_window(window);
    return Error{"the OpenGL renderer could not be initialised"};
  }

  // The empty event takes the window library's locks and writes to its connection, which the
  // MIDI callback must not wait on: its requests reach the window through the relay's thread.
  auto relay = std::make_shared<WakeRelay>([] { glfwPostEmptyEvent(); });
  auto scheduler = std::make_shared<RepaintScheduler>([relay] { relay->signal(); });
  GuiContext ctx;
  ctx.repaint = scheduler;
  ImGui::GetIO().UserData = &ctx;  // for set_frame_cursor
  Cursors cursors;
  cursors.create();
  std::unique_ptr<GuiApp> app = create(ctx);
  g_frame_stats = FrameStats::from_environment();

  run_frames(window, input, *app, ctx, cursors, *scheduler, probe);

  g_frame_stats.reset();
  app.reset();  // the application releases its parts before the window goes away
  scheduler->shut_down();
  relay->stop();  // no empty event after the window library has gone
  ImGui::GetIO().UserData = nullptr;
  cursors.destroy();
  stop_toolkit();
  close_window(window);
  return ok_status();
}

}  // namespace quivertane
