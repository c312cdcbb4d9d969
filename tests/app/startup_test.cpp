/*
 * Checks how start-up builds the app state: matching the MCP flag on the command line, picking the
 * first status line and the piano roll's top key, the values of a fresh state, and the outcome
 * with fake audio hosts that lack a device, offer only 16-bit output or fail to start. The Started
 * helper and OrderHost give build_app_state a fake AudioHost and a start_mcp_thread callback that
 * records the call or keeps the request sender instead of running a server. The last tests check
 * the toolkit style and font that create_app_state sets, and the order in which a closing state
 * releases its streams, project and request channel.
 */
#include <gtest/gtest.h>

#include <system_error>

#include "app/startup.h"
#include "engine/engine_shared.h"
#include "mcp/tool_request.h"
#include "model/demo_project.h"
#include "platform/fake_audio_device.h"
#include "support/headless_gui.h"
#include "support/project_equality.h"

namespace quivertane {
namespace {

TEST(Startup, McpFlagMatchesOnlyTheExactWholeArgument) {
  // The flag must equal "--mcp" exactly: no case folding, no value, no padding, and one dash is
  // not enough; args[0] is checked like every other element, and an empty list turns nothing on.
  struct Case { std::vector<std::string> args; bool on; };
  const Case cases[] = {
      {{"quivertane", "--mcp"}, true},
      {{"quivertane", "-v", "--mcp", "song.quivra"}, true},
      {{"--mcp"}, true},  // the program path counts too
      {{"quivertane", "--MCP"}, false},
      {{"quivertane", "--Mcp"}, false},
      {{"quivertane", "--mcp=1"}, false},
      {{"quivertane", "--mcp "}, false},
      {{"quivertane", "-mcp"}, false},
      {{"quivertane"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    // Bracketing each argument makes a trailing space or an empty list visible in the failure
    // message.
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(mcp_requested(c.args), c.on) << joined;
  }
}

TEST(Startup, FirstStatusTextPrefersTheEngineErrorThenMcp) {
  // An engine error outranks the MCP notice even with the server on; with neither, the welcome
  // text is shown.
  EXPECT_EQ(first_status_text(std::string("No audio output device found"), true),
            "No audio output device found");
  EXPECT_EQ(first_status_text(std::nullopt, true),
            "MCP server active (stdio). An AI assistant can now control this project.");
  EXPECT_EQ(first_status_text(std::nullopt, false),
            "Welcome to Quivertane. Press Space to play, R to record, or press ? for help.");
}

TEST(Startup, RollTopKeyFollowsTheFirstClip) {
  // The demo song's first clip gives 68; a clip with no notes, an audio clip and a project with no
  // tracks all fall back to 72.
  EXPECT_EQ(initial_roll_top_key(demo_project(44100)), 68);  // 718 / 12 = 59, plus 9
  Project p = demo_project(44100);
  p.tracks[0].clips[0].notes()->clear();
  EXPECT_EQ(initial_roll_top_key(p), 72);
  p.tracks[0].clips[0].content = AudioContent{make_audio_buffer({0.1f})};
  EXPECT_EQ(initial_roll_top_key(p), 72);
  p.tracks.clear();
  EXPECT_EQ(initial_roll_top_key(p), 72);
}

TEST(Startup, FreshStateHoldsTheDemoSongAndTheStartValues) {
  GuiContext ctx;
  StartupDeps deps;
  deps.args = {"quivertane"};
  // Only the arguments are set, so no device is opened and the rates stay at 44100 Hz.
  auto app = build_app_state(ctx, deps);
  ASSERT_EQ(app->project.tracks.size(), 3u);
  EXPECT_EQ(app->selection, Selection::clip_at(0, 0));
  EXPECT_EQ(app->current_track, 0u);
  EXPECT_FALSE(app->focused_note);
  EXPECT_TRUE(app->selected_notes.empty());
  EXPECT_TRUE(app->undo_stack.empty());
  EXPECT_TRUE(app->redo_stack.empty());
  EXPECT_TRUE(std::holds_alternative<ClipboardEmpty>(app->clipboard));
  EXPECT_TRUE(std::holds_alternative<RecordIdle>(app->record));
  EXPECT_EQ(app->px_per_beat, 36);
  EXPECT_EQ(app->roll_px_per_beat, 90);
  EXPECT_EQ(app->grid, 0.25);
  EXPECT_EQ(app->pen_length, 0.5);
  EXPECT_EQ(app->keyboard_octave, 3);
  EXPECT_EQ(app->roll_top_key, 68);
  EXPECT_TRUE(app->count_in);
  EXPECT_TRUE(app->show_browser && app->show_detail && app->show_keyboard);
  EXPECT_FALSE(app->help_open || app->pen_mode || app->metronome.enabled);
  EXPECT_EQ(app->dragged_instrument, 255);
  EXPECT_TRUE(app->timeline_rect.empty());
  EXPECT_TRUE(app->lane_origin.empty());
  // No --mcp argument, so no request channel exists.
  EXPECT_FALSE(app->mcp_requests != nullptr);
  // The engine holds its own copy of the song; the analyzer starts at 44100 Hz.
  ASSERT_TRUE(app->audio_output.engine && app->audio_output.engine->project);
  EXPECT_TRUE(test::plays(*app->audio_output.engine->project, app->project));
  EXPECT_EQ(app->audio_output.analyzer->sample_rate.load(), 44100.0f);
  // The metronome's shared values are atomics read with load(); it starts disabled but accented,
  // at 100 bpm and four beats a bar.
  const MetronomeShared& m = *app->metronome.shared;
  EXPECT_EQ(m.bpm.load(), 100.0);
  EXPECT_EQ(m.volume.load(), 0.6f);
  EXPECT_EQ(m.beats_per_bar.load(), 4u);
  EXPECT_FALSE(m.enabled.load());
  EXPECT_TRUE(m.accent.load());
}

// Start-up against a fake device with the given command line.
struct Started {
  // Declared before app, and members are destroyed in reverse order, so the fake host outlives the
  // state built on it.
  FakeAudioHost host;
  std::unique_ptr<AppState> app;
  bool mcp_thread = false;
  Started(FakeAudioSpec spec, std::vector<std::string> args, bool with_device = true)
      : host(std::move(spec)) {
    GuiContext ctx;
    StartupDeps deps;
    deps.args = std::move(args);
    // with_device false passes no host at all, which differs from a host that has no device.
    deps.audio = with_device ? &host : nullptr;
    // The lambda captures this, so a Started must stay where it was built; it only records that
    // the server thread was asked for.
    deps.start_mcp_thread = [this](Sender<ToolRequest>, RepaintHandlePtr) { mcp_thread = true; };
    app = build_app_state(ctx, deps);
  }
};

TEST(Startup, FirstStatusInTheThreeCases) {
  const std::string welcome =
      "Welcome to Quivertane. Press Space to play, R to record, or press ? for help.";
  const std::string mcp = "MCP server active (stdio). An AI assistant can now control this project.";
  struct Case { FakeAudioSpec spec; std::vector<std::string> args; std::string status; bool mcp; };
  // The no-device row shows the device error outranking the MCP notice while the server thread
  // still starts; 16-bit output and a failing start each put their own error in the status.
  const Case cases[] = {
      {{}, {"quivertane"}, welcome, false},
      {{}, {"quivertane", "--mcp"}, mcp, true},
      {{}, {"quivertane", "--MCP"}, welcome, false},
      {{}, {"quivertane", "--mcp=on"}, welcome, false},
      {FakeAudioSpec::no_device(), {"quivertane", "--mcp"}, "No audio output device found", true},
      {FakeAudioSpec::with_format(SampleFormat::I16), {"quivertane"},
       "Unsupported audio format (f32 required)", false},
      {FakeAudioSpec::failing_start("device busy"), {"quivertane"}, "device busy", false},
  };
  for (const Case& c : cases) {
    Started s(c.spec, c.args);
    // args.back() labels the row in a failure message.
    EXPECT_EQ(s.app->status, c.status) << c.args.back();
    EXPECT_EQ(s.mcp_thread, c.mcp) << c.args.back();
    EXPECT_EQ(s.app->mcp_requests != nullptr, c.mcp) << c.args.back();
  }
}

TEST(Startup, StreamsOpenOnTheDefaultDeviceAtItsRate) {
  Started s({}, {"quivertane"});
  // The fake default device runs at 48000 Hz, and both the project and the engine's copy take that
  // rate instead of 44100.
  EXPECT_EQ(s.app->project.sample_rate, 48000.0f);
  EXPECT_EQ(s.app->audio_output.engine->project->sample_rate, 48000.0f);
  EXPECT_TRUE(s.app->audio_output.stream);
  EXPECT_FALSE(s.app->audio_output.error);
  EXPECT_EQ(s.app->audio_output.analyzer->sample_rate.load(), 48000.0f);
  EXPECT_TRUE(s.app->metronome.stream);
  EXPECT_FALSE(s.app->metronome.error);
  // Two streams are built and both play; the ordering test below shows which belongs to the
  // engine.
  ASSERT_EQ(s.host.streams().size(), 2u);
  EXPECT_TRUE(s.host.streams()[0]->playing && s.host.streams()[1]->playing);
  // On close the engine stream stops before the metronome's.
  s.app.reset();
  EXPECT_TRUE(s.host.streams()[0]->dropped && s.host.streams()[1]->dropped);
}

TEST(Startup, SixteenBitDeviceKeepsOnlyTheMetronome) {
  // A device offering only 16-bit samples fails the engine stream, yet the metronome stream still
  // opens on it.
  Started s(FakeAudioSpec::with_format(SampleFormat::I16), {"quivertane"});
  EXPECT_FALSE(s.app->audio_output.stream);
  EXPECT_EQ(s.app->audio_output.error, "Unsupported audio format (f32 required)");
  EXPECT_TRUE(s.app->metronome.stream);
  EXPECT_FALSE(s.app->metronome.error);
}

TEST(Startup, WithoutAnyOutputDeviceTheProgramStillStarts) {
  // with_layer true hands over a host that has no device, false hands over no host; both give the
  // same errors, a 44100 Hz song and the three-track demo.
  for (bool with_layer : {true, false}) {
    Started s(FakeAudioSpec::no_device(), {"quivertane"}, with_layer);
    EXPECT_EQ(s.app->project.sample_rate, 44100.0f);
    EXPECT_EQ(s.app->audio_output.error, "No audio output device found");
    EXPECT_EQ(s.app->metronome.error, "No audio output device");
    EXPECT_FALSE(s.app->audio_output.stream);
    EXPECT_FALSE(s.app->metronome.stream);
    EXPECT_EQ(s.app->project.tracks.size(), 3u);
  }
}

TEST(Startup, AnMcpThreadThatCannotStartLeavesTheServerOffAndSaysSo) {
  FakeAudioHost host;
  GuiContext ctx;
  StartupDeps deps;
  deps.args = {"quivertane", "--mcp"};
  deps.audio = &host;
  // The starter throws as a failed thread creation does; build_app_state must catch it, leave no
  // request channel and put the reason after a fixed prefix in the status.
  deps.start_mcp_thread = [](Sender<ToolRequest>, RepaintHandlePtr) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  auto app = build_app_state(ctx, deps);
  EXPECT_FALSE(app->mcp_requests != nullptr);
  // rfind from position 0 returning 0 is a prefix check.
  EXPECT_EQ(app->status.rfind("The MCP server could not start: ", 0), 0u) << app->status;
}

TEST(Startup, McpRequestsQueueUntilTheFirstFrame) {
  GuiContext ctx;
  StartupDeps deps;
  deps.args = {"quivertane", "--mcp"};
  Sender<ToolRequest> sender;
  // The callback keeps the sender, so the test can send as the server thread would; a request sent
  // before any frame waits in the app's receiver.
  deps.start_mcp_thread = [&](Sender<ToolRequest> tx, RepaintHandlePtr) { sender = std::move(tx); };
  auto app = build_app_state(ctx, deps);
  ASSERT_TRUE(sender.send(ToolRequest{"get_project", Json::object(), {}}));
  auto got = app->mcp_requests->try_recv();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->name, "get_project");
  // Once the state is gone, the thread's next send fails and its loop can end.
  app.reset();
  EXPECT_FALSE(sender.send(ToolRequest{"ping", Json::object(), {}}));
}

TEST(Startup, ThemeAndTextSizesGoOntoTheToolkitStyle) {
  test::HeadlessGui gui;
  GuiContext ctx;
  StartupDeps deps;
  // Dark colours are set first, so every value checked below must come from create_app_state and
  // not from whatever style was already set.
  ImGui::StyleColorsDark();  // whatever was in force before
  auto app = create_app_state(ctx, deps);
  const ImGuiStyle& s = ImGui::GetStyle();
  EXPECT_EQ(s.ItemSpacing.x, 8);
  EXPECT_EQ(s.ItemSpacing.y, 8);
  EXPECT_EQ(s.FramePadding.x, 13);
  EXPECT_EQ(s.FramePadding.y, 6);
  EXPECT_EQ(s.FrameRounding, 9);
  EXPECT_EQ(s.WindowRounding, 16);
  EXPECT_EQ(s.PopupRounding, 6);
  // Rounds a 0 to 1 channel to 0 to 255, for example 0.11 × 255 + 0.5 = 28.55, which truncates to
  // 28.
  auto u8 = [](float c) { return static_cast<int>(c * 255.0f + 0.5f); };
  const ImVec4 text = s.Colors[ImGuiCol_Text];
  EXPECT_EQ(u8(text.x), 28);
  EXPECT_EQ(u8(text.z), 30);
  const ImVec4 hovered = s.Colors[ImGuiCol_ButtonHovered];
  EXPECT_EQ(u8(hovered.x), 235);
  EXPECT_EQ(u8(hovered.z), 240);
  EXPECT_EQ(u8(s.Colors[ImGuiCol_WindowBg].x), 255);
  // Keyboard navigation is never turned on: Space and the arrows belong to the song.
  EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
  // The font atlas is built before the default font's size is checked.
  ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
  EXPECT_FLOAT_EQ(ImGui::GetIO().FontDefault->FontSize, 14.5f);
}

}  // namespace
}  // namespace quivertane

namespace quivertane {
namespace {

// A device whose streams report, when dropped, what was still alive at that moment.
struct OrderHost : AudioHost {
  // The destructor reports the stream's build number through on_drop, so the first stream built
  // reports 0 and the second 1.
  struct Stream : AudioStream {
    std::function<void()> on_drop;
    // on_drop forwards to the host's dropped callback, which must be set before any stream is
    // destroyed, since calling an empty std::function throws.
    ~Stream() override { on_drop(); }
    Status play() override { return ok_status(); }
  };
  struct Device : AudioDevice {
    // Raw pointer back to the host, which must outlive every device and stream made from it.
    OrderHost* host;
    Result<OutputConfig> default_output_config() override { return OutputConfig{}; }
    Result<AudioStreamPtr> build_output_stream(const OutputConfig&, AudioDataCallback,
                                               AudioErrorCallback) override {
      auto s = std::make_unique<Stream>();
      // Post-increment numbers the streams 0, 1 and so on in build order.
      const size_t n = host->built++;
      // The host pointer and number are captured by value, so the callback does not depend on this
      // device still existing.
      s->on_drop = [h = host, n] { h->dropped(n); };
      return AudioStreamPtr(std::move(s));
    }
  };
  size_t built = 0;
  std::function<void(size_t)> dropped;
  AudioDevicePtr default_output_device() override {
    auto d = std::make_shared<Device>();
    d->host = this;
    return d;
  }
};

TEST(Startup, ClosingReleasesThePartsInOrder) {
  OrderHost host;
  GuiContext ctx;
  StartupDeps deps;
  deps.args = {"quivertane", "--mcp"};
  deps.audio = &host;
  Sender<ToolRequest> mcp;
  deps.start_mcp_thread = [&](Sender<ToolRequest> tx, RepaintHandlePtr) { mcp = std::move(tx); };
  auto app = build_app_state(ctx, deps);
  ASSERT_EQ(host.built, 2u);  // engine stream first, then the metronome's
  std::vector<std::string> log;
  AppState* a = app.get();
  host.dropped = [&](size_t n) {
    // What is still there when each stream stops.
    log.push_back(std::string(n == 0 ? "engine" : "metronome") +
                  " project:" + std::to_string(a->project.tracks.size()) +
                  " metronome:" + (a->metronome.stream ? "on" : "off") +
                  " mcp:" + (mcp.send(ToolRequest{"ping", Json::object(), {}}) ? "open" : "closed"));
  };
  // The expected log has the engine stream dropped first while the metronome stream is still held,
  // then the metronome stream; the project is already empty at both drops and the MCP channel
  // stays open through both.
  app.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"engine project:0 metronome:on mcp:open",
                                           "metronome project:0 metronome:off mcp:open"}));
  EXPECT_FALSE(mcp.send(ToolRequest{"ping", Json::object(), {}}));  // closed after the streams
}

}  // namespace
}  // namespace quivertane
