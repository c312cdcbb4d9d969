#pragma once
// The instrument browser's state and rules: search and category filters, the sections of the
// list, favourite stars and the list's scrolling during a drag. Drawing is in browser_ui.cpp.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.h"
#include "model/instruments.h"
#include "platform/rect.h"
#include "project_io/favourites.h"
#include "platform/widget_store.h"

namespace quivertane {

inline constexpr uint8_t ALL_CATEGORIES = 255;

// The browser's interface state, kept in the temporary storage for the whole run.
struct BrowserState {
  std::string search;                  // as typed
  std::optional<float> pending_scroll; // list offset to apply at the next frame
  bool favourites_only = false;
  uint8_t category_filter = ALL_CATEGORIES;  // a category 0..8, or all
};

inline constexpr WidgetId BROWSER_STATE_ID = widget_id("chrome.browser.state");

// The stored state, or the defaults before the first store.
BrowserState load_browser_state(const WidgetStore& store);
void store_browser_state(WidgetStore& store, BrowserState state);

// The short labels of the category chips, by category.
inline constexpr std::array<const char*, CATEGORY_COUNT> CATEGORY_CHIP_LABELS{
    "Keys", "Organs", "Leads", "Basses", "Plucked", "Pads", "Mallets", "Brass", "Drums"};
inline constexpr const char* FAVOURITES_CHIP = "\xE2\x98\x85 Favourites";  // "★ Favourites"
inline constexpr const char* NO_FAVOURITES_TEXT = "No favourites yet - click the star on an instrument";
inline constexpr const char* NOTHING_FOUND_TEXT = "No instrument found";

// The line under the title; always counts the whole catalogue.
std::string browser_count_line();

// The search text trimmed of Unicode white space and fully lower-cased.
std::string search_key(std::string_view search);

// What one frame's list is filtered by.
struct FilterContext {
  uint8_t category_filter = ALL_CATEGORIES;
  bool favourites_only = false;
  FavouriteSet favourites;  // a snapshot taken before the list is drawn
  std::string key;          // from search_key
};

// Whether instrument `id` is listed in the section of category `section`.
bool instrument_passes(InstrumentId id, InstrumentCategory section, const FilterContext& filter);

// The ids of one section that pass, ascending; next() gives 255 when the section is exhausted.
class InstrumentFilter {
 public:
  InstrumentFilter(InstrumentCategory section, const FilterContext& filter) : section_(section), filter_(filter) {}
  InstrumentId next();

 private:
  InstrumentCategory section_;
  const FilterContext& filter_;
  int next_id_ = 0;
};
InstrumentFilter filter_instruments(InstrumentCategory section, const FilterContext& filter);

// One non-empty section of the list.
struct BrowserSection {
  InstrumentCategory category = 0;
  std::vector<InstrumentId> ids;
  bool operator==(const BrowserSection&) const = default;
};
// The sections with at least one passing instrument, by category.
std::vector<BrowserSection> browser_sections(const FilterContext& filter);

// The text of a section header: the category's full name in capitals.
std::string category_header_text(InstrumentCategory c);

// The instrument of the current track, whose row is tinted; none for an audio track or no track.
std::optional<InstrumentId> current_instrument(const AppState& app);

// Stars or unstars instrument `id` and rewrites the favourites file.
void toggle_favourite(AppState& app, InstrumentId id);

// The list offset to apply next frame while dragging with the pointer at `pointer` near a list
// showing `list` at offset `offset`, with this frame's wheel `wheel` (positive moves content
// down); none when the list stays.
std::optional<float> drag_auto_scroll(Point pointer, const Rect& list, float offset, float wheel);

// The ten corners of the star centred at `c`, the first point straight up.
std::array<Point, 10> star_vertices(Point c);

}  // namespace quivertane
