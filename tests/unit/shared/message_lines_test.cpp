// A message's text broken into indented lines of the engine's width.
#include <gtest/gtest.h>

#include <string>

#include "src/shared/message.h"

namespace {

TEST(MessageLines, LongTextIsBrokenBetweenWordsAndKeptWhole) {
  const std::string text =
      "THE THREE-PHASE SYSTEM'S OPEN REQUESTS OF A PUMPAROUND COLUMN UNDER THE EQUATION-ORIENTED MODE "
      "IS NOT BUILT YET.";
  const auto lines = kdx::indented_lines(text);
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(l.size(), 80u) << l;
    EXPECT_EQ(l.rfind(kdx::kIndent, 0), 0u) << l;
    // One space goes back in at each break, so the final comparison holds only if a break drops
    // exactly one space and no word is split, lost or repeated.
    joined += (joined.empty() ? "" : " ") + l.substr(kdx::kIndent.size());
  }
  EXPECT_EQ(joined, text);
}

TEST(MessageLines, ShortAndEmptyTextsTakeOneLine) {
  EXPECT_EQ(kdx::indented_lines("DONE."), std::vector<std::string>{kdx::kIndent + "DONE."});
  // Empty text still yields one element, the bare indent, rather than an empty vector.
  EXPECT_EQ(kdx::indented_lines(""), std::vector<std::string>{kdx::kIndent});
}

}  // namespace
