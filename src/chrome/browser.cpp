/*
 * Holds the instrument browser's rules apart from drawing: storing its state, normalising the
 * search text, filtering the catalogue into category sections, starring favourites and scrolling
 * the list during a drag. browser_sections walks each category with an InstrumentFilter. That
 * filter scans ids in ascending order and returns AUDIO_TRACK once it runs out, and only sections
 * with at least one match are kept.
 */
#include "chrome/browser.h"

#include <algorithm>
#include <cmath>

#include "text/unicode_lower.h"
#include "project_io/favourites.h"
#include "text/utf8.h"

namespace quivertane {

BrowserState load_browser_state(const WidgetStore& store) {
  return store.get_or(BROWSER_STATE_ID, BrowserState{});
}

void store_browser_state(WidgetStore& store, BrowserState state) { store.set(BROWSER_STATE_ID, std::move(state)); }

std::string browser_count_line() {
  return std::to_string(INSTRUMENT_COUNT) + " sounds \xC2\xB7 drag onto the timeline";
}

std::string search_key(std::string_view search) {
  // The field holds what the user typed; text that is not UTF-8 is matched as far as it is.
  const std::string text = utf8_lossy(search);
  return unicode_lower(utf8_trim_space(text));
}

bool instrument_passes(InstrumentId id, InstrumentCategory section, const FilterContext& filter) {
  const InstrumentCategory c = instrument_category(id);
  // An instrument is listed only under its own category.
  if (c != section) return false;
  if (filter.category_filter != ALL_CATEGORIES && filter.category_filter != c) return false;
  // Favourites are keyed by instrument name, not by id.
  if (filter.favourites_only && !filter.favourites.contains(std::string(instrument_name(id)))) return false;
  // An empty search key lets every remaining instrument pass.
  if (filter.key.empty()) return true;
  // The key may match anywhere in the lower-cased name, description or category name.
  for (std::string_view text : {instrument_name(id), instrument_description(id), category_name(c)})
    if (unicode_lower(text).find(filter.key) != std::string::npos) return true;
  return false;
}

InstrumentId InstrumentFilter::next() {
  while (next_id_ < INSTRUMENT_COUNT) {
    // The counter moves past each id it tests, so the next call resumes after the last one
    // returned.
    const auto id = static_cast<InstrumentId>(next_id_++);
    if (instrument_passes(id, section_, filter_)) return id;
  }
  // AUDIO_TRACK marks the end of the section, and browser_sections stops on it.
  return AUDIO_TRACK;
}

InstrumentFilter filter_instruments(InstrumentCategory section, const FilterContext& filter) {
  return InstrumentFilter(section, filter);
}

std::vector<BrowserSection> browser_sections(const FilterContext& filter) {
  std::vector<BrowserSection> out;
  for (InstrumentCategory c = 0; c < CATEGORY_COUNT; ++c) {
    BrowserSection s{c, {}};
    InstrumentFilter f = filter_instruments(c, filter);
    for (InstrumentId id = f.next(); id != AUDIO_TRACK; id = f.next()) s.ids.push_back(id);
    if (!s.ids.empty()) out.push_back(std::move(s));
  }
  return out;
}

std::string category_header_text(InstrumentCategory c) {
  // The catalogue's category names are plain ASCII, where capitals are one byte for one.
  std::string s(category_name(c));
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return s;
}

std::optional<InstrumentId> current_instrument(const AppState& app) {
  const Track* t = track_at(app.project, app.current_track);
  if (!t || t->is_audio()) return std::nullopt;
  return t->instrument;
}

void toggle_favourite(AppState& app, InstrumentId id) {
  if (id >= INSTRUMENT_COUNT) return;
  const std::string name(instrument_name(id));
  // erase returns how many it removed; zero means the instrument was not starred, so it is added.
  if (!app.favourites.erase(name)) app.favourites.insert(name);
  // The favourites file is rewritten on every toggle.
  save_favourites(app.favourites);
}

std::optional<float> drag_auto_scroll(Point p, const Rect& list, float offset, float wheel) {
  // Acts only while the pointer is within the list's width and no more than 40 px above or below
  // it.
  if (!(p.x >= list.min_x && p.x <= list.max_x && p.y >= list.min_y - 40 && p.y <= list.max_y + 40))
    return std::nullopt;
  float speed = 0;
  // Within 48 px of an edge, the speed grows linearly to full at the edge. Example: 12 px below
  // the top gives −(1 − 12/48) = −0.75, so the list moves 10.5 px up per frame; beyond the edge
  // the clamp keeps full speed.
  if (p.y < list.min_y + 48)
    speed = -(1 - std::clamp((p.y - list.min_y) / 48, 0.0f, 1.0f));
  else if (p.y > list.max_y - 48)
    speed = 1 - std::clamp((list.max_y - p.y) / 48, 0.0f, 1.0f);
  // The wheel is subtracted because a positive wheel moves content down, which lowers the offset.
  const float delta = 14 * speed - wheel;
  if (delta == 0) return std::nullopt;
  // The offset is kept at 0 or more; no upper bound is applied here.
  return std::max(offset + delta, 0.0f);
}

std::array<Point, 10> star_vertices(Point c) {
  std::array<Point, 10> v;
  for (int i = 0; i < 10; ++i) {
    const float a = static_cast<float>(i) * 36.0f * 3.14159265f / 180.0f;
    // Even corners lie on the outer radius 7.5, odd ones on the inner radius 3.375, in 36° steps.
    const float r = i % 2 == 0 ? 7.5f : 3.375f;
    // The angle is measured from straight up, with y negated because screen y grows downward.
    v[i] = {c.x + r * std::sin(a), c.y - r * std::cos(a)};
  }
  return v;
}

}  // namespace quivertane
