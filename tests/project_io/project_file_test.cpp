/*
 * Checks reading and writing of .quivra projects. A project is UTF-8 text: a header line, then one
 * tab-separated record per line (bpm, loop, track, clip, note, auto, fx). Each audio clip is saved
 * as its own WAV file next to the project and referenced by bare name. The reader ignores lines it
 * cannot place, fills in defaults for unparseable fields and pulls hostile values into range. It
 * fails only on a bad header, invalid UTF-8, a bad clip reference or an unreadable clip file.
 * Saves are atomic across all files, and saves and opens remove stale temporaries of the same
 * project.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "audio_io/wav_writer.h"
#include "model/demo_project.h"
#include "project_io/project_file.h"
#include "support/project_equality.h"
#include "support/golden.h"
#include "support/temp_dir.h"

namespace quivertane {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_text;
using test::TempDir;
using test::write_text;

// The header line build_project_text writes; the reader checks only its leading magic word.
const std::string HEAD = "QUIVERTANE\t1\n";

// Parses at 44100 Hz and records a test failure with the parser's message if it fails; the caller
// then gets an empty Project.
Project parse_ok(const std::string& text, const fs::path& folder = ".") {
  auto r = parse_project(text, folder, 44100);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.ok() ? *r : Project{};
}

// A project touching every line kind: loop, effects, automation, both clip kinds, odd names.
Project rich_project(float rate) {
  Project p = demo_project(rate);
  p.bpm = 120.5;
  p.loop_region = LoopRegion{2, 10.5, true};
  // The tab, CR and LF each become a space when written, so the reopened name is "Keys left
  // side".
  p.tracks[0].name = "Keys\tleft\r\nside";
  p.tracks[0].effect_settings.reverb.on = true;
  p.tracks[0].effect_settings.delay.time = 123.25f;
  // Two points share beat 4, so the order of equal beats must survive a round trip.
  p.tracks[1].automation_lanes.push_back({"volume", {{0, 0.25f}, {4, 1.0f}, {4, 0.5f}}});
  p.tracks[1].mute = true;
  p.tracks[1].pan = -0.35f;
  Track audio = new_track("Vox", AUDIO_TRACK, 3);
  // Both clips use one buffer, yet the save writes a separate file for each clip (audio0 and
  // audio1).
  AudioBuffer shared = make_audio_buffer({0.0f, 0.5f, -0.25f, 1e-20f});
  audio.clips.push_back(make_audio_clip("Take 1", 4, shared));
  audio.clips.push_back(make_audio_clip("Take 1 copy", 8.75, shared));
  audio.solo = true;
  p.tracks.push_back(audio);
  return p;
}

TEST(ProjectFile, DemoSongMatchesGoldenFile) {
  const std::string text = build_project_text(demo_project(44100), "demo");
  const fs::path golden = fs::path(QUIVERTANE_TEST_DATA) / "golden" / "demo.quivra";
  // QUIVERTANE_UPDATE_GOLDEN=1 rewrites the file after an intended format change.
  if (test::update_golden()) write_text(golden, text);
  EXPECT_EQ(text, read_text(golden));
}

TEST(ProjectFile, LineFormat) {
  Project p;
  p.bpm = 100;
  Track t = new_track("Lead", instruments::GRAND_PIANO, 0);
  t.volume = 0.8f;
  t.color_index = 11;
  t.clips.push_back(make_midi_clip("A\tB", 1.5, 4, {{0, 0.5, 1.0f, 200}}));
  p.tracks.push_back(t);
  // Track fields run instrument, colour, volume, pan, mute, solo, name. Note fields run start,
  // length, key, velocity. A key of 200 is written as stored, with no clamping. Default effect
  // settings produce no fx lines.
  EXPECT_EQ(build_project_text(p, "x"),
            HEAD + "bpm\t100\ntrack\tGrand Piano\t11\t0.8\t0\t0\t0\tLead\nclip\tmidi\t1.5\t4\tA B\nnote\t0\t0.5\t200\t1\n");
  // One changed knob writes all 19 effect lines, switches as 1 and 0.
  p.tracks[0].effect_settings.comp.on = true;
  const std::string text = build_project_text(p, "x");
  EXPECT_NE(text.find("fx\teq.on\t0\nfx\teq.low\t0\n"), std::string::npos);
  EXPECT_NE(text.find("fx\tcomp.on\t1\n"), std::string::npos);
  EXPECT_NE(text.find("fx\tdelay.feedback\t0.35\nfx\tdelay.mix\t0.25\nclip"), std::string::npos);
  // Each of tab, LF and CR becomes one space; trailing spaces are kept.
  EXPECT_EQ(clean_field("a\tb\nc\rd  "), "a b c d  ");
  EXPECT_EQ(project_stem("/x/song.quivra"), "song");
  // Only the final ".quivra" is removed, so inner dots stay.
  EXPECT_EQ(project_stem("/x/a.b.quivra"), "a.b");
  EXPECT_EQ(project_stem("/x/"), "project");
  // An invalid byte becomes U+FFFD (EF BF BD) and the tab a space, so the stem is usable as a
  // field and as a file name.
  EXPECT_EQ(project_stem("/x/bad\xFFna\tme.quivra"), "bad\xEF\xBF\xBDna me");
}

TEST(ProjectFile, SaveOpenSaveIsByteIdentical) {
  TempDir a("save-a"), b("save-b");
  const Project p = rich_project(48000);
  ASSERT_TRUE(save_project_files(p, a / "song.quivra").ok());
  const std::string text = read_text(a / "song.quivra");
  EXPECT_NE(text.find("clip\taudio\t4\tsong.audio0.wav\tTake 1\n"), std::string::npos);
  EXPECT_NE(text.find("clip\taudio\t8.75\tsong.audio1.wav\tTake 1 copy\n"), std::string::npos);

  auto opened = read_project_file(a / "song.quivra", 48000);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened->tracks[0].name, "Keys left  side");
  // Compares the decoded sample data of the reopened clip, not the buffer handles.
  EXPECT_EQ(**opened->tracks[3].clips[1].audio(), **p.tracks[3].clips[1].audio());
  ASSERT_TRUE(save_project_files(*opened, b / "song.quivra").ok());
  // A project that was read and saved again must give the same text, including the numbers'
  // shortest digits.
  EXPECT_EQ(read_text(b / "song.quivra"), text);
  for (const char* wav : {"song.audio0.wav", "song.audio1.wav"}) EXPECT_EQ(read_text(b / wav), read_text(a / wav));
  // Nothing but the three files: no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(a.path), fs::directory_iterator()), 3);

  // Opened at another rate, the clips are resampled on reading.
  auto at44 = read_project_file(a / "song.quivra", 44100);
  ASSERT_TRUE(at44.ok());
  EXPECT_EQ((*at44->tracks[3].clips[0].audio())->size(), 3u);  // trunc(4 / (48000 / 44100))
}

TEST(ProjectFile, ReaderRules) {
  // CR LF, magic followed by anything, a later bpm without a number.
  Project p = parse_ok("QUIVERTANEanything\r\nbpm\t120\r\nbpm\tfast\r\ntrack\tgrand piano\t3\t0.5\t0.25\t1\t0\tT\r\n");
  // The later bpm line has no number, and it resets the tempo to 100 instead of keeping 120.
  EXPECT_EQ(p.bpm, 100);
  ASSERT_EQ(p.tracks.size(), 1u);
  EXPECT_EQ(p.tracks[0].instrument, 0);  // not in the catalogue in that letter case
  EXPECT_EQ(p.tracks[0].color_index, 3u);
  EXPECT_TRUE(p.tracks[0].mute);
  EXPECT_EQ(p.tracks[0].name, "T");

  // A clip and note before any track are dropped, as are a note before the track's first clip,
  // extra track fields, a clip line with no fields and unknown line kinds.
  p = parse_ok(HEAD + "loop\t4\t4\t1\nclip\tmidi\t0\t4\tearly\nnote\t0\t1\t60\t1\n"
               "track\tSynth Bass\t0\t0.8\t0\t0\t0\tB\ttrailing\textra\n"
               "note\t0\t1\t60\t1\n"
               "clip\taudio\n"
               "clip\tmidi\t\t\tm\n"
               "note\t\tx\t+61\t\n"
               "auto\tvolume\t8\t0.1\nauto\tvolume\t2\t0.2\nauto\tvolume\t2\t0.3\nauto\tvolume\t-1\t0.3\n"
               "fx\tcomp.ratio\t0.5\nfx\tnope\t1\nfx\tdelay.time\tnan\n"
               "unknown\tline\n\n");
  // 4 to 4 is empty, so no loop region is kept.
  EXPECT_FALSE(p.loop_region.has_value());  // end not after start
  ASSERT_EQ(p.tracks.size(), 1u);
  const Track& t = p.tracks[0];
  EXPECT_EQ(t.instrument, 4);
  ASSERT_EQ(t.clips.size(), 1u);
  // Empty start and length fields give 0 and 4.
  EXPECT_EQ(t.clips[0].start, 0);
  EXPECT_EQ(t.clips[0].length, 4);
  ASSERT_EQ(t.clips[0].notes()->size(), 1u);
  // Unparseable start, length and velocity fall back to 0, 0.25 and 0.8; "+61" is accepted as a
  // key.
  EXPECT_EQ(t.clips[0].notes()->at(0), (Note{0, 0.25, 0.8f, 61}));
  ASSERT_EQ(t.automation_lanes.size(), 1u);
  EXPECT_EQ(t.automation_lanes[0].points,
            (std::vector<AutomationPoint>{{2, 0.2f}, {2, 0.3f}, {8, 0.1f}}));
  // A ratio below 1 is raised to 1; an unknown fx key is ignored and a NaN delay time gives 350.
  EXPECT_EQ(t.effect_settings.comp.ratio, 1.0f);
  EXPECT_EQ(t.effect_settings.delay.time, 350.0f);

  p = parse_ok(HEAD + "loop\t0\t8\t0\n");
  EXPECT_EQ(p.loop_region, (LoopRegion{0, 8, false}));

  // Only a CR before an LF belongs to the line end: a last line without LF keeps its CR.
  EXPECT_EQ(parse_ok(HEAD + "bpm\t120\r").bpm, 100);
  EXPECT_EQ(parse_ok(HEAD + "bpm\t120\r\n").bpm, 120);
}

TEST(ProjectFile, BackslashInTheProjectNameReopens) {
  // Outside the systems where it separates folders, a backslash is part of a file name, and
  // the clip files a save names after the project must be accepted when it is opened again.
  TempDir dir("backslash");
  const Project p = rich_project(44100);
  ASSERT_TRUE(save_project_files(p, dir / "my\\song.quivra").ok());
  EXPECT_NE(read_text(dir / "my\\song.quivra").find("\tmy\\song.audio1.wav\t"), std::string::npos);
  auto opened = read_project_file(dir / "my\\song.quivra", 44100);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(**opened->tracks[3].clips[1].audio(), **p.tracks[3].clips[1].audio());
}

// Each text is parsed directly, so these errors come from parse_project itself.
TEST(ProjectFile, OpenFailures) {
  TempDir dir("open-fail");
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"", "Not a Quivertane project"},
      {"QUIVERTAN\n", "Not a Quivertane project"},
      {"\xEF\xBB\xBFQUIVERTANE\t1\n", "Not a Quivertane project"},
      {HEAD + "track\taudio\t0\t1\t0\t0\t0\tA\nclip\taudio\t0\tmissing.wav\tA\n", "No such file or directory"},
      {HEAD + "track\taudio\t0\t1\t0\t0\t0\tA\nclip\tloop\t0\tbad.wav\tA\n", "Ill-formed WAVE file: no RIFF tag found"},
  };
  write_text(dir / "bad.wav", "RIFX0000WAVE");
  for (const auto& [text, error] : texts) {
    auto r = parse_project(text, dir.path, 44100);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), error);
  }
  // A clip file reference is a bare name in the project's folder, nothing else.
  write_text(dir / "sub.wav", "");
  // Absolute paths, ".." anywhere, "." and an empty name are refused before any file is opened,
  // even where the path would reach an existing file.
  for (const std::string ref : {"/etc/passwd", "../x.wav", "sub/../bad.wav", "..", ".", ""}) {
    auto r = parse_project(HEAD + "track\taudio\t0\t1\t0\t0\t0\tA\nclip\taudio\t0\t" + ref + "\tA\n", dir.path, 44100);
    ASSERT_FALSE(r.ok()) << ref;
    EXPECT_NE(r.error().find("is not a file name in the project's folder"), std::string::npos) << r.error();
  }
  write_text(dir / "latin1.quivra", HEAD + "track\tGrand Piano\t0\t1\t0\t0\t0\tCaf\xE9\n");
  auto r = read_project_file(dir / "latin1.quivra", 44100);
  ASSERT_FALSE(r.ok());
  // The UTF-8 check happens when the file is read, before any line is parsed.
  EXPECT_EQ(r.error(), "The file is not valid UTF-8 text");
}

TEST(ProjectFile, HostileValuesArePulledIntoRange) {
  const Project p = parse_ok(HEAD + "bpm\t0\n"
                             "track\tGrand Piano\t1000000000001\tnan\t-7\t0\t0\tA\n"
                             "auto\tvolume\t1e300\t9\nauto\tpan\t1\t-9\nauto\tother\t1\t9\n"
                             "clip\tmidi\t-5\tinf\tc\n"
                             "note\t-inf\t1e300\t255\tnan\nnote\tnan\tnan\t128\t-1\nnote\t1\t1\t60\t1e30\n"
                             "clip\tmidi\tnan\tnan\td\n");
  // bpm is held between 40 and 240, while NaN gives the default 100 instead of a bound.
  EXPECT_EQ(p.bpm, 40);
  EXPECT_EQ(parse_ok(HEAD + "bpm\t1e9\n").bpm, 240);
  EXPECT_EQ(parse_ok(HEAD + "bpm\tnan\n").bpm, 100);
  EXPECT_EQ(parse_ok(HEAD + "bpm\t-inf\n").bpm, 40);
  const Track& t = p.tracks[0];
  // The colour index wraps modulo 8 rather than clamping.
  EXPECT_EQ(t.color_index, 1000000000001u % 8);
  // A NaN volume gives 0.8, and a pan of -7 is clamped to -1.
  EXPECT_EQ(t.volume, 0.8f);
  EXPECT_EQ(t.pan, -1.0f);
  // Volume and pan automation are clamped in both beat and value; other lane names are left
  // unchecked.
  EXPECT_EQ(t.automation_lanes[0].points[0].beat, MAX_FILE_BEAT);
  EXPECT_EQ(t.automation_lanes[0].points[0].value, 1.0f);
  EXPECT_EQ(t.automation_lanes[1].points[0].value, -1.0f);
  EXPECT_EQ(t.automation_lanes[2].points[0].value, 9.0f);  // a lane nothing uses is left alone
  ASSERT_EQ(t.clips.size(), 2u);
  EXPECT_EQ(t.clips[0].start, 0);
  // A negative start becomes 0 and an infinite length becomes MAX_FILE_BEAT, but NaN start and
  // length give 0 and 4.
  EXPECT_EQ(t.clips[0].length, MAX_FILE_BEAT);
  EXPECT_EQ(t.clips[1].start, 0);
  EXPECT_EQ(t.clips[1].length, 4);
  const auto& n = *t.clips[0].notes();
  // Infinite or huge times are clamped, keys above 127 become 127, and velocities are held to
  // 0..1, with NaN giving 0.8.
  EXPECT_EQ(n[0], (Note{0, MAX_FILE_BEAT, 0.8f, 127}));
  EXPECT_EQ(n[1], (Note{0, 0.25, 0.0f, 127}));
  EXPECT_EQ(n[2], (Note{1, 1, 1.0f, 60}));
}

TEST(ProjectFile, FailedSaveKeepsThePreviousFiles) {
  TempDir dir("save-fail");
  Project p = rich_project(44100);
  ASSERT_TRUE(save_project_files(p, dir / "song.quivra").ok());
  const std::string text = read_text(dir / "song.quivra");
  const std::string wav0 = read_text(dir / "song.audio0.wav");

  // The second clip file cannot be put in place (a folder holds its name).
  fs::remove(dir / "song.audio1.wav");
  // A folder now holds the second clip's name, so renaming that clip's temporary file over it
  // fails.
  fs::create_directory(dir / "song.audio1.wav");
  p.bpm = 90;
  p.tracks[3].clips[0].content = AudioContent{make_audio_buffer({0.75f})};
  auto s = save_project_files(p, dir / "song.quivra");
  ASSERT_FALSE(s.ok());
  // The project file is put in place after its clip files, so it still holds the old text.
  EXPECT_EQ(read_text(dir / "song.quivra"), text);
  // Missing folder: nothing is written anywhere.
  EXPECT_FALSE(save_project_files(p, dir / "nope" / "song.quivra").ok());
  // A project path that is a folder, with the clip names of the saved song: the save fails
  // before any clip file is replaced.
  fs::create_directory(dir / "song.old");
  // The stem "song" gives the same clip names as the saved project; the project path is checked
  // before any of them is replaced.
  EXPECT_FALSE(save_project_files(p, dir / "song.old").ok());
  EXPECT_EQ(read_text(dir / "song.audio0.wav"), wav0);
  EXPECT_EQ(read_text(dir / "song.quivra"), text);
  // No temporary files are left behind.
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(ProjectFile, SavesAndOpensRemoveTheProjectsStaleTemporaries) {
  TempDir dir("stale");
  const Project p = rich_project(44100);
  ASSERT_TRUE(save_project_files(p, dir / "song.quivra").ok());
  const auto reference = read_project_file(dir / "song.quivra", 44100);
  ASSERT_TRUE(reference.ok()) << reference.error();
  const std::set<std::string> saved = names_in(dir.path);
  EXPECT_EQ(saved, (std::set<std::string>{"song.quivra", "song.audio0.wav", "song.audio1.wav"}));

  // What killed saves of this project leave, and names that only look alike.
  const std::vector<std::string> stale = {".song.quivra.0123456789ab.tmp", ".song.audio0.wav.abcdef012345.tmp",
                                          ".song.audio17.wav.000000000000.tmp"};
  // Each of these differs in one way: another project, no hex part, a non-numeric audio index, no
  // leading dot, uppercase hex, or a suffix after ".tmp". All must be kept.
  const std::set<std::string> others = {".other.quivra.0123456789ab.tmp", ".song.audio0.wav.tmp",
                                        ".song.audiox.wav.0123456789ab.tmp", "song.quivra.0123456789ab.tmp",
                                        ".song.quivra.0123456789AB.tmp", ".song.quivra.0123456789ab.tmp.bak"};
  const auto plant = [&] {
    for (const auto& n : stale) write_text(dir / n, "stale");
    for (const auto& n : others) write_text(dir / n, "other");
  };
  std::set<std::string> expected = saved;
  expected.insert(others.begin(), others.end());

  // An open keeps the clip files its project names: here a killed save's interim clip file.
  plant();
  fs::copy_file(dir / "song.audio1.wav", dir / ".song.audio1.wav.00000000beef.tmp");
  std::string text = read_text(dir / "song.quivra");
  // The project now references a killed save's temporary clip file, which the open must keep,
  // since removing it would break the project.
  text.replace(text.find("song.audio1.wav"), 15, ".song.audio1.wav.00000000beef.tmp");
  write_text(dir / "song.quivra", text);
  auto opened = read_project_file(dir / "song.quivra", 44100);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_TRUE(test::projects_equal(*opened, *reference));
  std::set<std::string> kept = expected;
  kept.insert(".song.audio1.wav.00000000beef.tmp");
  EXPECT_EQ(names_in(dir.path), kept);

  // A save leaves only the project's own names.
  plant();
  ASSERT_TRUE(save_project_files(*opened, dir / "song.quivra").ok());
  EXPECT_EQ(names_in(dir.path), expected);
  // A project without audio clips tidies too.
  plant();
  // Tidying runs even when no clip files are written.
  ASSERT_TRUE(save_project_files(demo_project(44100), dir / "song.quivra").ok());
  EXPECT_EQ(names_in(dir.path), expected);
}

TEST(ProjectFile, AllClipsShareOneDecodeBudget) {
  TempDir dir("budget");
  ASSERT_TRUE(write_wav_file(dir / "a.wav", WavSpec{1, 44100, true}, std::vector<float>(1000, 0.5f)).ok());
  std::string text = HEAD + "track\taudio\t0\t1\t0\t0\t0\tA\n";
  for (int i = 0; i < 3; ++i) text += "clip\taudio\t0\ta.wav\tA\n";
  // 3 clips of 1000 samples use 3000 samples of one shared budget; at 2999 the third clip goes
  // over, even though each clip alone fits.
  EXPECT_TRUE(parse_project(text, dir.path, 44100, 3000).ok());
  auto r = parse_project(text, dir.path, 44100, 2999);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), too_much_audio_text(2999, 44100));
}

}  // namespace
}  // namespace quivertane
