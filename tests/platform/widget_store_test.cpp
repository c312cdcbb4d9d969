#include <gtest/gtest.h>

#include <string>

#include "platform/widget_store.h"

namespace quivertane {
namespace {

struct Region {
  double start = 0, end = 8;
  bool operator==(const Region&) const = default;
};

TEST(WidgetStore, TypedValuesUnderFixedIds) {
  static_assert(widget_id("loop") == widget_id("loop"));  // the same id in every module
  EXPECT_NE(widget_id("loop"), widget_id("loop2"));
  WidgetStore store;
  constexpr WidgetId id = widget_id("test.region");
  EXPECT_FALSE(store.get<Region>(id).has_value());  // absent
  EXPECT_EQ(store.get_or(id, Region{}), Region{});
  store.set(id, Region{2, 6});
  EXPECT_EQ(store.get<Region>(id), (Region{2, 6}));
  // Another type under the same id reads as absent, so a reader falls back to its default.
  EXPECT_FALSE(store.get<int>(id).has_value());
  EXPECT_EQ(store.get_or<std::string>(id, "none"), "none");
  store.set(id, 5);  // a writer of another type replaces the value
  EXPECT_FALSE(store.get<Region>(id).has_value());
  EXPECT_EQ(store.get_or(id, 0), 5);
  store.remove(id);
  EXPECT_FALSE(store.get<int>(id).has_value());
}

}  // namespace
}  // namespace quivertane
