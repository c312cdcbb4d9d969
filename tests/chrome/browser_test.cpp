/*
 * Tests the instrument browser's pure parts, apart from its frames. These cover filtering the
 * catalogue into category sections by search text, category and favourites, and the exact bytes of
 * its labels. They also cover the browser state kept in a widget store and which instrument is
 * highlighted. The rest are the favourites file rewritten on each star toggle, the scroll offsets
 * of a drag held near the list edges, and the star's corner geometry. listing turns sections into
 * header-and-names pairs so whole results compare in one check.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "chrome/browser.h"
#include "project_io/favourites.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace quivertane {
namespace {

using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The list as the user reads it: section headers with their rows.
Listing listing(const FilterContext& f) {
  Listing out;
  // Sections without a matching row are not produced, so a search that matches nothing gives an
  // empty listing.
  for (const BrowserSection& s : browser_sections(f)) {
    std::vector<std::string> names;
    for (InstrumentId id : s.ids) names.emplace_back(instrument_name(id));
    out.emplace_back(category_header_text(s.category), names);
  }
  return out;
}

// Search text is trimmed of spaces, tabs and a no-break space and matched without case, against
// names and also the category name ("Percussion"). Favourites match names exactly, so "grand
// piano" and unknown names select nothing. Favourites-only with no favourites lists nothing.
TEST(BrowserFilter, SearchCategoryAndFavouritesTogether) {
  const struct {
    const char* search;
    uint8_t category;
    bool favourites_only;
    FavouriteSet favourites;
    Listing want;
  } cases[] = {
      {"pad", ALL_CATEGORIES, false, {}, {{"PADS & STRINGS", {"Strings Pad", "Warm Pad", "Choir Ahh"}}}},
      {"  PIANO \t", ALL_CATEGORIES, false, {}, {{"KEYS", {"Grand Piano", "Electric Piano"}}}},
      {"808", ALL_CATEGORIES, false, {},
       {{"BASSES", {"808 Bass"}}, {"DRUMS & PERCUSSION", {"808 Kit", "Trap Kit"}}}},
      {"\xC2\xA0" "Percussion", ALL_CATEGORIES, false, {},  // no-break space trimmed; category name
       {{"DRUMS & PERCUSSION", {"Drum Kit", "808 Kit", "Trap Kit", "Reggaeton Kit", "Latin Percussion"}}}},
      {"nothing like it", ALL_CATEGORIES, false, {}, {}},
      {"", 3, false, {}, {{"BASSES", {"Synth Bass", "Sub Bass", "Acid Bass", "808 Bass", "Fingered Bass"}}}},
      {"808", 8, false, {}, {{"DRUMS & PERCUSSION", {"808 Kit", "Trap Kit"}}}},
      {"", ALL_CATEGORIES, true, {}, {}},
      {"", ALL_CATEGORIES, true, {"Synth Bass", "grand piano", "No Such", "808 Kit"},
       {{"BASSES", {"Synth Bass"}}, {"DRUMS & PERCUSSION", {"808 Kit"}}}},
      {"", 8, true, {"Synth Bass", "808 Kit"}, {{"DRUMS & PERCUSSION", {"808 Kit"}}}},
      {"bass", ALL_CATEGORIES, true, {"Synth Bass", "Grand Piano"}, {{"BASSES", {"Synth Bass"}}}},
      {"\xFF" "bell", ALL_CATEGORIES, false, {}, {}},  // a broken byte is kept as a character
  };
  for (const auto& c : cases) {
    // The search string is turned into a key once, and filtering uses that key.
    const FilterContext f{c.category, c.favourites_only, c.favourites, search_key(c.search)};
    EXPECT_EQ(listing(f), c.want) << c.search << " / " << int(c.category);
  }
}

TEST(BrowserFilter, WithoutFiltersNineSectionsInCatalogueOrder) {
  const Listing all = listing(FilterContext{});
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(all[0], (Listing::value_type{"KEYS", {"Grand Piano", "Electric Piano", "Clavinet", "Harpsichord"}}));
  EXPECT_EQ(all[8].first, "DRUMS & PERCUSSION");
  size_t rows = 0;
  for (const auto& s : all) rows += s.second.size();
  // Nine sections hold 33 instruments in all.
  EXPECT_EQ(rows, 33u);
  // The section iterator ends with 255 and stays there.
  const FilterContext f;
  // Category 0 yields its ids in catalogue order, then AUDIO_TRACK on every further call.
  InstrumentFilter keys = filter_instruments(0, f);
  for (InstrumentId want : {0, 1, 8, 9}) EXPECT_EQ(keys.next(), want);
  EXPECT_EQ(keys.next(), AUDIO_TRACK);
  EXPECT_EQ(keys.next(), AUDIO_TRACK);
}

TEST(BrowserTexts, ExactBytes) {
  // Exact UTF-8 bytes, including the middle dot.
  EXPECT_EQ(browser_count_line(), "33 sounds \xC2\xB7 drag onto the timeline");
  EXPECT_EQ(category_header_text(5), "PADS & STRINGS");
  EXPECT_EQ(std::string(FAVOURITES_CHIP), "\xE2\x98\x85 Favourites");
  EXPECT_EQ(std::string(NO_FAVOURITES_TEXT), "No favourites yet - click the star on an instrument");
  EXPECT_EQ(std::string(NOTHING_FOUND_TEXT), "No instrument found");
  EXPECT_EQ(std::string(CATEGORY_CHIP_LABELS[8]), "Drums");
}

// An empty store gives defaults; stored values come back as stored, leading space included, since
// the state does not trim.
TEST(BrowserState, DefaultsUntilStoredThenKept) {
  WidgetStore store;
  BrowserState s = load_browser_state(store);
  EXPECT_TRUE(s.search.empty());
  EXPECT_FALSE(s.pending_scroll || s.favourites_only);
  EXPECT_EQ(s.category_filter, ALL_CATEGORIES);
  s.search = " x";
  s.category_filter = 2;
  store_browser_state(store, s);
  EXPECT_EQ(load_browser_state(store).search, " x");
  EXPECT_EQ(load_browser_state(store).category_filter, 2);
}

TEST(BrowserHighlight, OnlyTheCurrentInstrumentTrack) {
  auto app = test::make_test_app();
  app->current_track = 1;
  // Track 1 holds instrument 4, so that is highlighted.
  EXPECT_EQ(current_instrument(*app), std::optional<InstrumentId>(4));
  app->project.tracks[1].instrument = AUDIO_TRACK;
  // An audio track highlights nothing, and neither does an out-of-range current track once all
  // tracks are gone.
  EXPECT_FALSE(current_instrument(*app));
  app->project.tracks.clear();
  EXPECT_FALSE(current_instrument(*app));
}

TEST(BrowserFavourites, EachStarRewritesTheWholeFileSorted) {
  test::TempDir home("browser-home");
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  ::setenv("HOME", home.path.c_str(), 1);
  auto app = test::make_test_app();
  // Blank lines are dropped and surrounding spaces trimmed, but case is kept.
  app->favourites = parse_favourites("grand piano\r\n\r\n  Not An Instrument \n");
  const auto file = home / ".quivertane_favorites";
  toggle_favourite(*app, 4);   // Synth Bass
  toggle_favourite(*app, 0);   // Grand Piano
  toggle_favourite(*app, 25);  // 808 Kit
  // Each toggle rewrites the whole file sorted by bytes, so the lowercase "grand piano" comes last
  // and is kept as a separate entry.
  EXPECT_EQ(test::read_text(file), "808 Kit\nGrand Piano\nNot An Instrument\nSynth Bass\ngrand piano");
  toggle_favourite(*app, 0);
  EXPECT_EQ(test::read_text(file), "808 Kit\nNot An Instrument\nSynth Bass\ngrand piano");
  app->favourites = {"Synth Bass"};
  toggle_favourite(*app, 4);
  EXPECT_TRUE(std::filesystem::exists(file));
  // Removing the last favourite leaves an empty file rather than deleting it.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  if (old) ::setenv("HOME", saved.c_str(), 1); else ::unsetenv("HOME");
}

TEST(BrowserDragScroll, FasterTowardsTheEdgesNeverAboveTheTop) {
  // The list spans x 0 to 200 and y 100 to 400.
  const Rect list{0, 100, 200, 400};
  const struct {
    float x, y, offset, wheel;
    std::optional<float> want;
  } cases[] = {
      {50, 100, 50, 0, 36},  {50, 60, 50, 0, 36},   {50, 59, 50, 0, std::nullopt}, {50, 124, 50, 0, 43},
      {50, 148, 50, 0, std::nullopt},               {50, 250, 50, 10, 40},         {50, 400, 50, 0, 64},
      {50, 376, 50, 0, 57},  {50, 440, 50, 0, 64},  {50, 441, 50, 0, std::nullopt}, {201, 100, 50, 0, std::nullopt},
      {50, 100, 5, 0, 0},    {50, 250, 50, 0, std::nullopt},
  };
  // Near the top, offset 50 drops to 36 at y 100 through y 60 and to 43 at y 124, with nothing at
  // y 59 or y 148. Near the bottom it rises to 64 at y 400 to 440 and to 57 at y 376, with nothing
  // at y 441. An offset of 5 clamps to 0. In the middle a wheel of 10 gives 40, and without a
  // wheel nothing.
  for (const auto& c : cases) EXPECT_EQ(drag_auto_scroll(Point{c.x, c.y}, list, c.offset, c.wheel), c.want) << c.y;
}

TEST(BrowserStar, TenCornersFirstStraightUp) {
  // Ten corners alternate between an outer radius of 7.5 and an inner one of 3.375, a tenth of a
  // turn apart, starting straight above the centre.
  const auto v = star_vertices(Point{100, 50});
  EXPECT_FLOAT_EQ(v[0].x, 100);
  EXPECT_FLOAT_EQ(v[0].y, 42.5f);
  EXPECT_NEAR(v[1].x, 100 + 3.375f * std::sin(0.6283185f), 1e-4);
  EXPECT_NEAR(v[1].y, 50 - 3.375f * std::cos(0.6283185f), 1e-4);
  // The sixth corner is an inner one, 3.375 below the centre.
  EXPECT_NEAR(v[5].y, 53.375f, 1e-4);  // the inner corner straight down
}

}  // namespace
}  // namespace quivertane
