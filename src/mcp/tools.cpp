#include "mcp/tools.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <string>

#include "app/app_ops.h"
#include "edit/clip_ops.h"
#include "edit/undo.h"
#include "engine/transport.h"
#include "mcp/case_properties.h"
#include "mcp/json_io.h"
#include "mcp/project_view.h"
#include "model/numeric.h"
#include "record/recording.h"

namespace quivertane {

namespace {

// Built by index: a JSON value can itself be made from a string, so the variant must be told.
ToolReply success(Json value) {
  return ToolReply{std::variant<Json, std::string>(std::in_place_index<0>, std::move(value))};
}
ToolReply failure(std::string text) {
  return ToolReply{std::variant<Json, std::string>(std::in_place_index<1>, std::move(text))};
}

// The argument `key`, or null when absent or when the arguments are not an object.
const Json* arg(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Result<size_t> index_arg(const Json& args, const char* key) {
  const Json* v = arg(args, key);
  if (!v || !v->is_number_unsigned()) return Error{std::string("missing integer argument '") + key + "'"};
  const uint64_t i = v->get<uint64_t>();
  return static_cast<size_t>(i);
}

const std::string& too_late_text() {
  static const std::string text = "must end by beat " + std::to_string(static_cast<long>(MAX_TOOL_BEAT)) +
                                  " (the longest song the assistant may make)";
  return text;
}

Json ok_true() { return Json{{"ok", true}}; }

// Whether the capital sigma between byte `before` and byte `after` ends a word, and so lowers
// to the final form: a cased letter before it and none after it, case-ignorable marks skipped.
bool sigma_ends_word(std::string_view text, size_t before, size_t after) {
  bool cased_before = false;
  for (size_t j = before; j > 0;) {
    size_t k = j - 1;
    while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    size_t at = k;
    const auto c = next_code_point(text, at);
    if (!c || !is_case_ignorable(*c)) {
      cased_before = c && is_cased(*c);
      break;
    }
    j = k;
  }
  if (!cased_before) return false;
  for (size_t i = after; i < text.size();) {
    const auto c = next_code_point(text, i);
    if (!c || !is_case_ignorable(*c)) return !(c && is_cased(*c));
  }
  return true;
}

ToolReply get_notes(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  const auto* notes = app.project.tracks[at->first].clips[at->second].notes();
  if (!notes) return failure("not a MIDI clip");
  return success(notes_to_json(*notes));
}

ToolReply list_instruments() {
  Json out = Json::array();
  for (const InstrumentInfo& info : INSTRUMENTS)
    out.push_back(Json{{"name", std::string(info.name)}, {"category", std::string(category_name(info.category))}});
  return success(std::move(out));
}

ToolReply set_tempo(AppState& app, const Json& args) {
  const auto bpm = number_arg(args, "bpm");
  if (!bpm) return failure("bpm required");
  const double v = std::min(std::max(*bpm, 40.0), 240.0);
  push_undo(app);
  const Beat beat = app.playhead;
  app.project.bpm = v;
  publish_project(app);
  if (app.audio_output.engine) seek_to_beats(*app.audio_output.engine, beat, v, app.project.sample_rate);
  return success(Json{{"bpm", v}});
}

ToolReply add_track(AppState& app, const Json& args) {
  const Json* text = arg(args, "instrument");
  if (!text || !text->is_string()) return failure("instrument required");
  const std::string lowered = unicode_lower(text->get_ref<const std::string&>());
  std::vector<InstrumentId> ids(INSTRUMENT_COUNT);
  for (int i = 0; i < INSTRUMENT_COUNT; ++i) ids[i] = static_cast<InstrumentId>(i);
  const auto id = find_instrument_containing(find_instrument_exact(ids, lowered), lowered);
  if (!id) return failure("unknown instrument '" + lowered + "', see list_instruments");
  add_track_with_instrument(app, *id);
  return success(Json{{"track", app.project.tracks.size() - 1}, {"instrument", std::string(instrument_name(*id))}});
}

ToolReply delete_track(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  // A count-in records onto the current track when it ends: once that track is gone, or another
  // track has moved into its place, the count-in must not go on to record there.
  if (*t <= app.current_track) cancel_count_in(app);
  remove_track(app, *t);
  return success(Json{{"deleted", *t}});
}

ToolReply add_midi_clip(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  if (app.project.tracks[*t].is_audio()) return failure("track is not an instrument track");
  const Beat start = std::max(number_arg(args, "start").value_or(0.0), 0.0);
  const Beat length = std::max(number_arg(args, "length").value_or(4.0), 0.25);
  const Json* name = arg(args, "name");
  if (!(start + length <= MAX_TOOL_BEAT)) return failure("clip " + too_late_text());
  push_undo(app);
  std::vector<Clip>& clips = app.project.tracks[*t].clips;
  clips.push_back(make_midi_clip(name && name->is_string() ? name->get<std::string>() : "Clip", start, length));
  const size_t index = clips.size() - 1;
  select_clip(app, *t, index);
  publish_project(app);
  return success(Json{{"track", *t}, {"clip", index}});
}

ToolReply add_notes(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  const auto [t, c] = *at;
  const Clip& clip = app.project.tracks[t].clips[c];
  if (!clip.is_midi()) return failure("not a MIDI clip");
  const Json* list = arg(args, "notes");
  if (!list || !list->is_array()) return failure("notes array required");
  std::vector<Note> added;
  added.reserve(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& e = (*list)[i];
    const std::string prefix = "note " + std::to_string(i) + ": ";
    const auto start = number_arg(e, "start");
    if (!start) return failure(prefix + "start required");
    const auto length = number_arg(e, "length");
    if (!length) return failure(prefix + "length required");
    const auto key = number_arg(e, "key");
    if (!key) return failure(prefix + "key required");
    Note n;
    n.start = std::max(*start, 0.0);
    n.length = std::max(*length, 0.0625);
    n.key = static_cast<uint8_t>(std::clamp(*key, 0.0, 127.0));
    n.velocity = static_cast<float>(std::clamp(number_arg(e, "velocity").value_or(0.8), 0.0, 1.0));
    if (!(clip.start + n.start + n.length <= MAX_TOOL_BEAT)) return failure(prefix + too_late_text());
    added.push_back(n);
  }
  push_undo(app);
  std::vector<Note>& notes = *app.project.tracks[t].clips[c].notes();
  notes.insert(notes.end(), added.begin(), added.end());
  fit_clip_to_notes(app.project.tracks, t, c);
  publish_project(app);
  return success(Json{{"added", added.size()}});
}

ToolReply delete_clip(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  push_undo(app);
  std::vector<Clip>& clips = app.project.tracks[at->first].clips;
  clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(at->second));
  repair_references(app);
  publish_project(app);
  return success(Json{{"deleted", at->second}});
}

ToolReply split_clip(AppState& app, const Json& args) {
  auto at = clip_arg(app.project.tracks, args);
  if (!at) return failure(at.error());
  const auto beat = number_arg(args, "beat");
  if (!beat) return failure("beat required");
  auto right = split_clip_at(app, at->first, at->second, *beat);
  if (!right) return failure(right.error());
  return success(Json{{"left", at->second}, {"right", *right}});
}

ToolReply set_track(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  push_undo(app);
  Track& track = app.project.tracks[*t];
  if (const auto v = number_arg(args, "volume")) track.volume = static_cast<float>(std::clamp(*v, 0.0, 1.0));
  if (const auto p = number_arg(args, "pan")) track.pan = static_cast<float>(std::clamp(*p, -1.0, 1.0));
  if (const Json* m = arg(args, "mute"); m && m->is_boolean()) track.mute = m->get<bool>();
  if (const Json* s = arg(args, "solo"); s && s->is_boolean()) track.solo = s->get<bool>();
  publish_project(app);
  return success(project_json(app));
}

ToolReply set_effect(AppState& app, const Json& args) {
  auto t = track_arg(args, app.project.tracks.size());
  if (!t) return failure(t.error());
  const Json* params = arg(args, "params");
  if (!params || !params->is_object()) return failure("params object required");
  EffectSettings settings = app.project.tracks[*t].effect_settings;
  for (auto it = params->begin(); it != params->end(); ++it) {
    double value;
    if (it->is_number()) value = it->get<double>();
    else if (it->is_boolean()) value = it->get<bool>() ? 1.0 : 0.0;
    else return failure("'" + it.key() + "' must be a number or boolean");
    if (!set_effect_param(settings, it.key(), value)) return failure("unknown effect parameter '" + it.key() + "'");
  }
  push_undo(app);
  app.project.tracks[*t].effect_settings = settings;
  publish_project(app);
  return success(ok_true());
}

ToolReply transport(AppState& app, const Json& args) {
  const Json* a = arg(args, "action");
  const std::string action = a && a->is_string() ? a->get<std::string>() : std::string();
  EngineShared* engine = app.audio_output.engine.get();
  const auto toggle = [&] { if (engine) toggle_playback(*engine); };
  const auto rewind = [&] {
    if (engine) seek_to_beats(*engine, 0.0, app.project.bpm, app.project.sample_rate);
    app.timeline_scroll = 0;
  };
  if (action == "play") {
    if (!app.playing) toggle();
  } else if (action == "pause") {
    if (app.playing) toggle();
  } else if (action == "stop") {
    if (app.playing) toggle();
    rewind();
  } else if (action == "rewind") {
    rewind();
  } else {
    return failure("unknown action '" + action + "'");
  }
  return success(ok_true());
}

}  // namespace

Result<size_t> track_arg(const Json& args, size_t track_count) {
  auto t = index_arg(args, "track");
  if (!t) return t;
  if (*t >= track_count)
    return Error{"track " + std::to_string(*t) + " does not exist (there are " + std::to_string(track_count) +
                 " tracks)"};
  return t;
}

Result<std::pair<size_t, size_t>> clip_arg(const std::vector<Track>& tracks, const Json& args) {
  auto t = track_arg(args, tracks.size());
  if (!t) return Error{t.error()};
  auto c = index_arg(args, "clip");
  if (!c) return Error{c.error()};
  if (*c >= tracks[*t].clips.size())
    return Error{"clip " + std::to_string(*c) + " does not exist on track " + std::to_string(*t)};
  return std::pair{*t, *c};
}

std::optional<double> number_arg(const Json& args, const char* key) {
  const Json* v = arg(args, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<InstrumentId> find_instrument_exact(const std::vector<InstrumentId>& ids, std::string_view lowered) {
  for (InstrumentId id : ids)
    if (id < INSTRUMENT_COUNT && unicode_lower(instrument_name(id)) == lowered) return id;
  return std::nullopt;
}

std::optional<InstrumentId> find_instrument_containing(std::optional<InstrumentId> exact, std::string_view lowered) {
  if (exact) return exact;
  for (int id = 0; id < INSTRUMENT_COUNT; ++id)
    if (unicode_lower(instrument_name(static_cast<InstrumentId>(id))).find(lowered) != std::string::npos)
      return static_cast<InstrumentId>(id);
  return std::nullopt;
}

std::string unicode_lower(std::string_view text) {
  // The C.UTF-8 locale carries the whole Unicode case table; the process locale stays untouched.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t from = i;
    const auto c = next_code_point(text, i);
    if (!c) {  // not reachable for parsed JSON text; kept byte for byte
      out.push_back(text[from]);
      i = from + 1;
      continue;
    }
    if (*c == 0x130) {  // capital I with dot: the one letter whose lower case is two characters
      out.append("i\xCC\x87");
    } else if (*c == 0x3A3) {  // capital sigma: the one letter whose lower case depends on its place
      out.append(sigma_ends_word(text, from, i) ? "\xCF\x82" : "\xCF\x83");
    } else if (*c < 0x80) {
      out.push_back(static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c));
    } else {
      append_utf8(out, utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(*c), utf8)) : *c);
    }
  }
  return out;
}

ToolReply call_tool(AppState& app, const std::string& name, const Json& args) {
  if (name == "get_project") return success(project_json(app));
  if (name == "list_instruments") return list_instruments();
  if (name == "get_notes") return get_notes(app, args);
  if (name == "set_tempo") return set_tempo(app, args);
  if (name == "add_track") return add_track(app, args);
  if (name == "delete_track") return delete_track(app, args);
  if (name == "add_midi_clip") return add_midi_clip(app, args);
  if (name == "add_notes") return add_notes(app, args);
  if (name == "delete_clip") return delete_clip(app, args);
  if (name == "split_clip") return split_clip(app, args);
  if (name == "set_track") return set_track(app, args);
  if (name == "set_effect") return set_effect(app, args);
  if (name == "transport") return transport(app, args);
  if (name == "undo") {
    undo(app);
    return success(ok_true());
  }
  if (name == "redo") {
    redo(app);
    return success(ok_true());
  }
  return failure("unknown tool '" + name + "'");
}

}  // namespace quivertane
