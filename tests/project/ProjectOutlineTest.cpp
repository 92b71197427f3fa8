#include <gtest/gtest.h>

#include <cerrno>

#include "project/ProjectOutline.h"
#include "tests/support/TempFolder.h"

// The runner and the result-folder reader take program and steps from these lines alone.
TEST(ProjectOutline, FirstLineNamesTheProgramAndTheLinesAfterTheirKeywordsAlgorithmAndSteps) {
  struct Case {
    const char* text;
    bool boundary;
    const char* algorithm;
    int steps;
  } cases[] = {
      {"*Pelvaro\r\n*IntergrationAlgorithm\r\nImplicit,Newmarkbeita,0.25,0.5,\r\n*Steps\r\n"
       "400\r\n*Interval\r\n0.01\r\n",
       false, "Newmarkbeita", 400},
      {"*Zivudideduz\r\n*Steps\r\n25\r\n", true, "", 25},
      {"*Zivudideduz\n*Steps\n7", true, "", 7},            // LF lines, the last without a break
      {"*Zivudideduz \r\n*Steps\r\n7\r\n", false, "", 7},  // another first line: no Zivudideduz
      {"*Pelvaro\r\n*IntergrationAlgorithm\r\nExplicit,CentralDifference,\r\n", false,
       "CentralDifference", 0},  // no steps named
      {"", false, "", 0},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder / "p.crd", c.text);
    const ProjectOutline outline = ProjectOutline::Read(folder / "p.crd");
    EXPECT_EQ(outline.error, 0) << c.text;
    EXPECT_EQ(outline.boundary, c.boundary) << c.text;
    EXPECT_EQ(outline.algorithm, c.algorithm) << c.text;
    EXPECT_EQ(outline.steps, c.steps) << c.text;
  }
  EXPECT_EQ(ProjectOutline::Read(folder / "missing.crd").error, ENOENT);
}
