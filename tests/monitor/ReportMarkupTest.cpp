/*
 * Checks that text from outside is shown in SVG plots and the HTML report as it was typed, and
 * that numbers land in the right pixel or table cell. The first group pins the escaping on its
 * own, the second draws the figure built by Figure and searches the SVG, and the third renders the
 * series built by ThreeSteps and searches the page. The checks look for exact substrings, so a
 * change in number format, spacing or tag layout fails them as well as wrong content.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "monitor/MarkupText.h"
#include "monitor/PlotFigure.h"
#include "monitor/RunSeries.h"
#include "monitor/SvgPlot.h"
#include "monitor/TestReport.h"
#include "project/ProjectModel.h"

namespace {

// A peer's text with every character markup gives a meaning.
constexpr const char* kHostile = "Sub-1: <script>alert(\"x\")</script> & more";
// Must stay the escaped form of kHostile, character for character, because the plot and report
// tests search for it inside larger output.
constexpr const char* kHostileShown =
    "Sub-1: &lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more";

// The replacements contain ampersands themselves, so an ampersand has to be replaced before the
// other characters or in the same pass; otherwise the entity for a less-than sign would be escaped
// twice. Tabs, line ends and UTF-8 bytes pass through unchanged.
TEST(MarkupTextTest, ShowsTextAsTyped) {
  const struct {
    const char* text;
    const char* markup;
  } cases[] = {
      {"", ""},
      {"RestoreForce-1", "RestoreForce-1"},
      {kHostile, kHostileShown},
      {"a&b", "a&amp;b"},
      {"\"quoted\"", "&quot;quoted&quot;"},
      // In text and in double-quoted attributes a single quote means nothing.
      {"it's", "it's"},
      // An entity typed by the operator stays the entity's text, not its character.
      {"&amp; &lt;", "&amp;amp; &amp;lt;"},
      {"3 m/s\xc2\xb2, \xc3\x9c", "3 m/s\xc2\xb2, \xc3\x9c"},
      {"tab\tand\nline", "tab\tand\nline"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupText(c.text), c.markup) << c.text;
}

// 200 x 100 pixels: the plot area is x 72..186 and y 26..60.
PlotFigure Figure(std::vector<PlotPoint> points) {
  PlotFigure figure;
  figure.title = kHostile;
  figure.xLabel = "Time & step";
  figure.yLabel = "d <m>";
  // These ranges fix the scale for the pixel values below: 114 pixels for 10 units of x and 34
  // pixels for 1 unit of y.
  figure.x = {0.0, 10.0};
  figure.y = {0.0, 1.0};
  figure.curves = {{"DOF \"1\"", 0xd62728, std::move(points)}};
  return figure;
}

// Pixel y grows downwards, so the point (5, 0.5) lands at x = 72 + 0.5 * 114 = 129 and y = 60 -
// 0.5 * 34 = 43. Coordinates are held within a million pixels either way, and a NaN goes to the
// negative end, so the SVG never receives a number it cannot parse.
TEST(SvgPlotTest, PlacesEveryPointOnThePlotAreaOrHeldNearIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    PlotPoint point;
    const char* pixels;
  } cases[] = {
      {{0.0, 0.0}, "72.00,60.00"},
      {{10.0, 1.0}, "186.00,26.00"},
      {{5.0, 0.5}, "129.00,43.00"},
      // Outside the ranges: drawn beyond the frame, which the clip path cuts.
      {{-10.0, 2.0}, "-42.00,-8.00"},
      {{1e300, -1e300}, "1000000.00,1000000.00"},
      {{nan, 0.0}, "-1000000.00,60.00"},
  };
  for (const auto& c : cases) {
    const std::string svg = SvgPlot(Figure({c.point}), 200, 100);
    // Each coordinate pair is followed by a space, the last one too, hence the blank before the
    // closing quote.
    EXPECT_NE(svg.find("<polyline stroke=\"#d62728\" points=\"" + std::string(c.pixels) + " \"/>"),
              std::string::npos)
        << c.pixels << "\n"
        << svg;
  }
}

TEST(SvgPlotTest, ShowsEveryTextAsTypedAndTheMarkerOnItsPoint) {
  PlotFigure figure = Figure({{0.0, 0.0}, {10.0, 1.0}});
  figure.marker = PlotPoint{5.0, 0.5};
  const std::string svg = SvgPlot(figure, 200, 100);
  // The leading bracket and the closing tag make each search cover the whole content of a text
  // element, so a label with something added before or after it is not found.
  for (const std::string& shown : {std::string(kHostileShown), std::string("Time &amp; step"),
                                   std::string("d &lt;m&gt;"), std::string("DOF &quot;1&quot;")})
    EXPECT_NE(svg.find(">" + shown + "</text>"), std::string::npos) << shown << "\n" << svg;
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_NE(svg.find("<circle cx=\"129.00\" cy=\"43.00\" r=\"4\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("points=\"72.00,60.00 186.00,26.00 \""), std::string::npos) << svg;
}

// Three steps of a two-DOF test with one substructure: step, exchanges, then d, v, a and the
// restoring force of DOF 1 and DOF 2.
RunSeries ThreeSteps() {
  const struct {
    int exchanges;
    double d[2], v[2], a[2], rf[2];
  } steps[] = {
      {1, {0.5, -0.1}, {-1.0, 0.2}, {4.0, 0.0}, {10.0, 1.0}},
      {4, {-2.25, 0.3}, {0.5, -0.6}, {-1.0, 8.0}, {-30.0, 2.0}},
      {2, {1.0, 0.2}, {3.0, 0.1}, {2.0, -9.0}, {20.0, -5.0}},
  };
  RunSeries series;
  TestOutline outline;
  outline.run = 1;
  outline.dofs = 2;
  outline.substructures = 1;
  outline.steps = 3;
  outline.interval = 0.01;
  outline.controls = {{true, true}};
  // The outline comes before any step and carries the same run number as the snapshots; its DOF
  // and substructure counts match the sizes of the vectors and of subForces filled in below.
  series.TestStarted(outline);
  int total = 0;
  for (int i = 0; i < 3; ++i) {
    RunSnapshot snapshot;
    snapshot.run = 1;
    snapshot.step = i + 1;
    snapshot.stepExchanges = steps[i].exchanges;
    // Adds to the running total and stores it in one expression, giving 1, 5 and 7.
    snapshot.totalExchanges = total += steps[i].exchanges;
    snapshot.time = 0.01 * (i + 1);
    // Taking the array by reference to exactly two values lets the compiler reject a row of
    // another length.
    auto two = [](const double(&values)[2]) {
      return Vector(std::vector<double>{values[0], values[1]});
    };
    snapshot.d = two(steps[i].d);
    snapshot.v = two(steps[i].v);
    snapshot.a = two(steps[i].a);
    snapshot.restoringForce = two(steps[i].rf);
    snapshot.subForces = Matrix(2, 1, 0.0);
    series.StepCommitted(snapshot);
  }
  return series;
}

// Peaks are the largest magnitudes, each followed by the step where it occurred: the displacements
// of DOF 1 are 0.5, -2.25 and 1.0, so its row shows 2.250000 at step 2. The exchanges 1, 4 and 2
// add up to 7, with the most in step 2. The null model pointer shows that a report can be made
// without a project.
TEST(TestReportTest, PeaksAndExchangesAreCellsOfTheirTables) {
  const std::string html = TestReport::Html(ThreeSteps(), {"Pelvaro", nullptr, "", {}, {}});
  for (const char* row : {
           "<tr><td>1</td><td>2.250000</td><td>2</td><td>3.000000</td><td>3</td><td>4.000000</td>"
           "<td>1</td><td>30.000000</td><td>2</td></tr>\n",
           "<tr><td>2</td><td>0.300000</td><td>2</td><td>0.600000</td><td>2</td><td>9.000000</td>"
           "<td>3</td><td>5.000000</td><td>3</td></tr>\n",
           "<tr><td>Steps</td><td>3 of 3</td></tr>\n",
           "<tr><td>Exchanges</td><td>7</td></tr>\n",
           "<tr><td>Most in one step</td><td>4 (step 2)</td></tr>\n",
       })
    EXPECT_NE(html.find(row), std::string::npos) << row;
}

// Whatever a rig, the operator or a file name puts into the page is shown as typed: the page
// holds no script and no markup but its own.
TEST(TestReportTest, ShowsEveryTextItWasGivenAsTyped) {
  const struct {
    const char* where;
    // Puts the text into either the sources or the model, whichever the case is about.
    std::function<void(ReportSources&, ProjectModel&)> give;
    std::string shown;
  } cases[] = {
      {"status line", [](ReportSources& s, ProjectModel&) { s.statusLines = {kHostile}; },
       std::string("<li>") + kHostileShown + "</li>"},
      {"message", [](ReportSources& s, ProjectModel&) { s.messages = {"Limit 'd' & \"v\" <1>"}; },
       "<li>Limit 'd' &amp; &quot;v&quot; &lt;1&gt;</li>"},
      {"evaluation warning",
       [](ReportSources&, ProjectModel& m) { m.evaluationWarnings = {kHostile}; },
       std::string("<li>") + kHostileShown + "</li>"},
      {"folder", [](ReportSources& s, ProjectModel&) { s.folder = "/tmp/a&b <c>"; },
       "<p>Folder: /tmp/a&amp;b &lt;c&gt;</p>"},
      {"project name in the title",
       [](ReportSources&, ProjectModel& m) { m.projectName = "frame \"A\" & <B>"; },
       "<title>Pelvaro test report: frame &quot;A&quot; &amp; &lt;B&gt;</title>"},
      {"project name in the model table",
       [](ReportSources&, ProjectModel& m) { m.projectName = "frame \"A\" & <B>"; },
       "<tr><td>Project</td><td>frame &quot;A&quot; &amp; &lt;B&gt;</td></tr>"},
  };
  const RunSeries series = ThreeSteps();
  for (const auto& c : cases) {
    // A new model and new sources for each case keep the text of one case from satisfying the
    // search of the next.
    ProjectModel model;
    // The sources hold the address of the model, so what give changes in the model afterwards
    // still reaches the page.
    ReportSources sources{"Pelvaro", &model, "", {}, {}};
    c.give(sources, model);
    const std::string html = TestReport::Html(series, sources);
    EXPECT_NE(html.find(c.shown), std::string::npos) << c.where;
    EXPECT_EQ(html.find("<script"), std::string::npos) << c.where;
  }
}

}  // namespace
