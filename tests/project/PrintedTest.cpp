#include <gtest/gtest.h>

#include <string>

#include "project/Printed.h"

namespace {

// A status text is as long as what it holds: a long name or reason keeps its end.
TEST(Printed, HoldsTheWholeText) {
  const std::string longName(300, 'x');
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {Printed("SEStep = %d", 12), "SEStep = 12"},
      {Printed("%s", ""), ""},
      {Printed("Load %s: value %d is %g; a load definition must hold finite numbers.",
               longName.c_str(), 3, 1.5),
       "Load " + longName + ": value 3 is 1.5; a load definition must hold finite numbers."},
      {Printed("%.0f", 1e300).substr(0, 4), "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  EXPECT_EQ(Printed("%.0f", 1e300).size(), 301u);
}

}  // namespace
