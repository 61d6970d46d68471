// The progress a front end shows: claimed by the outermost work of known
// size, left alone by work nested in it, and gone when that work ends.
#include "engine/progress.h"

#include <gtest/gtest.h>

namespace quelbrim {
namespace {

TEST(ProgressTest, TheOutermostScopeHoldsItUntilItEnds) {
  Progress progress;
  EXPECT_LT(progress.Fraction(), 0);
  {
    Progress::Scope outer(progress, 8);
    EXPECT_EQ(progress.Fraction(), 0.0);
    outer.Set(2);
    {
      Progress::Scope inner(progress, 1000);
      inner.Set(999);
      EXPECT_EQ(progress.Fraction(), 0.25);
    }
    EXPECT_EQ(progress.Fraction(), 0.25);
    outer.Set(9);  // more than the total shows as done
    EXPECT_EQ(progress.Fraction(), 1.0);
  }
  EXPECT_LT(progress.Fraction(), 0);
  Progress::Scope empty(progress, 0);
  EXPECT_EQ(progress.Fraction(), 0.0);
}

}  // namespace
}  // namespace quelbrim
