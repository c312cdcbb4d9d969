#include <gtest/gtest.h>

#include <string>

#include "chrome/help.h"
#include "record/recording.h"

namespace quivertane {
namespace {

// The record tip tells the count-in the recording really gives.
TEST(Help, RecordTipNamesTheCountInLength) {
  const std::string tip(HELP_TIPS[8]);
  const std::string beats = std::to_string(static_cast<int>(COUNT_IN_BEATS)) + "-beat count-in";
  EXPECT_NE(tip.find(beats), std::string::npos) << tip;
}

}  // namespace
}  // namespace quivertane
