/*
 * Tests the path from mass and stiffness to frequencies, periods and damping, and the text file
 * that records it. The first tests call the StructuralParameters functions directly and compare
 * them with closed forms. The fixture tests run DeriveStructuralParameters on a ProjectModel in a
 * temporary folder, then check the model, the file and what the operator was told. The file has to
 * be created before a derivation, which only appends to it, and a derivation that cannot finish
 * must not leave damping marked as defined on frequencies it never obtained.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MatrixFixtures.h"
#include "numerics/StructuralParameters.h"
#include "project/ProjectModel.h"
#include "project/StructuralParameterFile.h"
#include "tests/support/RecordingOperator.h"

namespace {

namespace fs = std::filesystem;
using SP = StructuralParameters;
// Two pi to 13 decimals; divided by omega it gives the expected period.
constexpr double kPeriodConstant = 6.2831853071796;

// Damping ratio of mode phi: phi' C phi / (2 omega phi' M phi).
double ModalDampingRatio(const Matrix& C, const Matrix& M, const Vector& phi, double omega) {
  const Vector Cphi = C * phi;
  const Vector Mphi = M * phi;
  double c = 0.0, m = 0.0;
  for (int i = 0; i < phi.Size(); ++i) {
    c += phi[i] * Cphi[i];
    m += phi[i] * Mphi[i];
  }
  return c / (2.0 * omega * m);
}

// The first argument is the sum over the patterns, the second their number: 210 / 2 = 105.
TEST(StructuralParametersTest, AverageOfTwoPatterns) {
  EXPECT_EQ(SP::AverageStiffness(FromRows({{210}}), 2), FromRows({{105}}));
  EXPECT_EQ(SP::AverageStiffness(FromRows({{3, -3}, {-3, 9}}), 3), FromRows({{1, -1}, {-1, 3}}));
}

// With a single frequency only the first ratio counts: C = 2 * 0.05 * 3 * sqrt(35), about 1.775,
// and the 0.1 has no effect.
TEST(StructuralParametersTest, OneDof) {
  const double m = 3.0, k = 105.0, xi = 0.05;
  const SP sp = SP::Frequencies(FromRows({{m}}), FromRows({{k}}));
  ExpectValuesNear(sp.eigenvalues, Values({k / m}));
  ExpectValuesNear(sp.omega, Values({std::sqrt(k / m)}));
  ExpectValuesNear(sp.periods, Values({kPeriodConstant / std::sqrt(k / m)}));
  const Matrix C = SP::RayleighDamping(FromRows({{m}}), FromRows({{k}}), sp.omega, xi, 0.1);
  ExpectMatrixNear(C, FromRows({{2 * xi * m * std::sqrt(k / m)}}));
}

// The massless DOF is eliminated first: 300 - 9600 / 200 = 252, so omega is sqrt(252 / 2), about
// 11.22. K is deliberately not symmetric, which shows up a mix-up of the two coupling blocks. DOF
// numbers in the lists count from 0.
TEST(StructuralParametersTest, MasslessSecondDofIsCondensed) {
  const Matrix M = FromRows({{2, 0}, {0, 0}});
  const Matrix K = FromRows({{300, -80}, {-120, 200}});
  const SP sp = SP::Frequencies(M, K);
  const double kc = 300.0 - (-80.0 * -120.0) / 200.0;
  EXPECT_EQ(sp.dynamicDofs, std::vector<int>{0});
  EXPECT_EQ(sp.staticDofs, std::vector<int>{1});
  ExpectMatrixNear(sp.Kc, FromRows({{kc}}));
  ExpectValuesNear(sp.omega, Values({std::sqrt(kc / 2.0)}));
  // One frequency: each DOF gets its own mass term, so the massless one gets none.
  const Matrix C = SP::RayleighDamping(M, K, sp.omega, 0.02, 0.05);
  ExpectMatrixNear(C, FromRows({{2 * 0.02 * 2.0 * std::sqrt(kc / 2.0), 0}, {0, 0}}));
}

TEST(StructuralParametersTest, CondensedFrequenciesSolveTheGeneralisedProblem) {
  // The massless DOF sits between two massive ones of unequal mass, so IMK is not symmetric.
  const Matrix M = FromRows({{2, 0, 0}, {0, 0, 0}, {0, 0, 5}});
  const Matrix K = FromRows({{400, -150, -20}, {-150, 350, -120}, {-20, -120, 260}});
  const SP sp = SP::Frequencies(M, K);
  // Static condensation by hand, then det(Kc - lambda M) = 0 as a quadratic.
  auto kc = [&](int a, int b) { return K[a][b] - K[a][1] * K[1][b] / K[1][1]; };
  const double m0 = 2, m2 = 5;
  const double qa = m0 * m2;
  // The determinant written out is m0 m2 lambda^2 - (k00 m2 + k22 m0) lambda + (k00 k22 - k02
  // k20). Its roots are about 39.8 and 171.8, which gives omegas of about 6.31 and 13.11, expected
  // in ascending order.
  const double qb = -(kc(0, 0) * m2 + kc(2, 2) * m0);
  const double qc = kc(0, 0) * kc(2, 2) - kc(0, 2) * kc(2, 0);
  const double root = std::sqrt(qb * qb - 4 * qa * qc);
  const double low = (-qb - root) / (2 * qa);
  const double high = (-qb + root) / (2 * qa);
  ExpectMatrixNear(sp.Kc, FromRows({{kc(0, 0), kc(0, 2)}, {kc(2, 0), kc(2, 2)}}));
  ExpectValuesNear(sp.omega, Values({std::sqrt(low), std::sqrt(high)}));
  ExpectValuesNear(sp.periods,
                   Values({kPeriodConstant / std::sqrt(low), kPeriodConstant / std::sqrt(high)}));
  // KDS has a row for each DOF with mass and a column for each one without; KSD is the other way
  // round, here row 1 of K without its diagonal entry.
  EXPECT_EQ(sp.KDS.Rows(), 2);
  EXPECT_EQ(sp.KDS.Cols(), 1);
  EXPECT_EQ(sp.KSD, FromRows({{-150, -120}}));
}

// Goes backwards from the damping matrix: the ratio found for each mode shape must be the one
// entered for it, the first ratio belonging to the lower frequency.
TEST(StructuralParametersTest, RayleighDampingGivesBothRatios) {
  const Matrix M = FromRows({{3, 0}, {0, 1.5}});
  const Matrix K = FromRows({{500, -200}, {-200, 200}});
  const double xi1 = 0.02, xi2 = 0.07;
  const SP sp = SP::Frequencies(M, K);
  const Matrix C = SP::RayleighDamping(M, K, sp.omega, xi1, xi2);
  for (int mode = 0; mode < 2; ++mode) {
    const double w = sp.omega[mode];
    // (K - w^2 M) phi = 0 with phi[0] = 1.
    const Vector phi = Values({1.0, (K[0][0] - w * w * M[0][0]) / -K[0][1]});
    EXPECT_NEAR(ModalDampingRatio(C, M, phi, w), mode == 0 ? xi1 : xi2, 1e-9) << mode;
  }
}

// Degenerate input yields NaN, non-finite or empty results rather than an exception, so callers
// have to check them before using the numbers.
TEST(StructuralParametersTest, DegenerateModels) {
  // A negative eigenvalue gives no real frequency.
  const SP unstable = SP::Frequencies(FromRows({{1}}), FromRows({{-5}}));
  EXPECT_TRUE(std::isnan(unstable.omega[0]));
  EXPECT_TRUE(std::isnan(unstable.periods[0]));
  // Equal frequencies leave the Rayleigh coefficients undefined.
  const Matrix C = SP::RayleighDamping(Matrix::Identity(2, 1.0), Matrix::Identity(2, 4.0),
                                       Values({2, 2}), 0.05, 0.05);
  EXPECT_FALSE(std::isfinite(C[0][0]));
  // No mass anywhere: nothing to solve, zero damping.
  const SP massless = SP::Frequencies(Matrix(2, 2, 0.0), FromRows({{1, 0}, {0, 1}}));
  EXPECT_EQ(massless.omega.Size(), 0);
  // With no DOF to keep, the whole stiffness ends up in the massless block.
  EXPECT_EQ(massless.KS, FromRows({{1, 0}, {0, 1}}));
  EXPECT_EQ(SP::RayleighDamping(Matrix(2, 2, 0.0), Matrix::Identity(2, 1.0), Vector(), 0.05, 0.05),
            Matrix(2, 2, 0.0));
  // A singular massless block cannot be condensed.
  testing::internal::CaptureStderr();
  const SP singular = SP::Frequencies(FromRows({{1, 0}, {0, 0}}), FromRows({{100, 0}, {0, 0}}));
  // The block to be inverted is the single entry 0, so the inversion reports it as singular and
  // the empty result carries through to Kc and omega.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nA is a singular matrix.\n");
  EXPECT_EQ(singular.omega.Size(), 0);
  EXPECT_TRUE(singular.Kc.Empty());
}

// Gives each test an empty project folder, a model that points to it and an operator that records
// what it is told. No file exists until a test creates one, which the tests for the missing file
// depend on.
class StructuralParameterFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time apart; the removal below clears
    // whatever an earlier run with the same name left behind.
    folder_ =
        fs::temp_directory_path() / ("numerics-spf-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    model_.SetProjectFolder(folder_.string());
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Reads in binary mode so that line ends are compared as written. A missing file reads as an
  // empty string, so tests that care about its existence check that separately.
  std::string FileText() const {
    std::ifstream in(folder_ / "StructualParameterss.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Two DOFs of mass 2, two evaluated patterns averaging to [[6, -2], [-2, 6]].
  void TwoDofEvaluation() {
    model_.SetDofCount(2);
    model_.massMatrix = FromRows({{2, 0}, {0, 2}});
    model_.stiffnessSum = FromRows({{12, -4}, {-4, 12}});
    model_.patternCount = 2;
    // Type 0 has the damping derived from the two ratios; with type 1 the entered matrix is kept.
    model_.dampingType = 0;
    model_.dampingRatio1 = 0.02;
    model_.dampingRatio2 = 0.05;
  }

  fs::path folder_;
  ProjectModel model_;
  RecordingOperator op_;
};

TEST_F(StructuralParameterFileTest, DerivationWritesEverySectionInOrder) {
  TwoDofEvaluation();
  StructuralParameterFile file(model_.projectFolder);
  // The header and the step matrices are written here by the test, standing for the stiffness
  // evaluation; the derivation appends the sections from Mass onwards.
  ASSERT_TRUE(file.Create(2));
  ASSERT_TRUE(file.AppendMatrix("InitK Step-1:\n", FromRows({{5.9, -2}, {-2, 5.9}})));
  ASSERT_TRUE(file.AppendMatrix("InitK Step-2:\n", FromRows({{6.1, -2}, {-2, 6.1}})));

  DeriveStructuralParameters(model_, op_);

  // IMK is K divided by the mass 2, with eigenvalues 2 and 4. The damping is a0 M + a1 K with a0
  // about -0.08686 and a1 about 0.07172, so its first entry is -0.17373 + 0.43029 = 0.25657. Both
  // DOFs have mass, so InitKDS has two rows without columns, printed as two empty lines, while
  // InitKSD and InitKS have no rows at all. The first row of InitKD follows its label on the same
  // line.
  EXPECT_EQ(FileText(),
            "SE Steps:2\n"
            "InitK Step-1:\n"
            "5.900000\t-2.000000\t\n"
            "-2.000000\t5.900000\t\n"
            "InitK Step-2:\n"
            "6.100000\t-2.000000\t\n"
            "-2.000000\t6.100000\t\n"
            "Mass:\n"
            "2.000000\t0.000000\t\n"
            "0.000000\t2.000000\t\n"
            "MassD:\n"
            "2.000000\t0.000000\t\n"
            "0.000000\t2.000000\t\n"
            "InitK:\n"
            "6.000000\t-2.000000\t\n"
            "-2.000000\t6.000000\t\n"
            "InitKD:6.000000\t-2.000000\t\n"
            "-2.000000\t6.000000\t\n"
            "InitKDS:\n"
            "\n"
            "\n"
            "InitKSD:\n"
            "InitKS:\n"
            "IMK:\n"
            "3.000000\t-1.000000\t\n"
            "-1.000000\t3.000000\t\n"
            "D:\n"
            "2.000000\t\n"
            "4.000000\t\n"
            "Frequency:\n"
            "1.414214\t\n"
            "2.000000\t\n"
            "Period:\n"
            "4.442883\t\n"
            "3.141593\t\n"
            "Damping:\n"
            "0.256569\t-0.143431\t\n"
            "-0.143431\t0.256569\t\n");
  EXPECT_EQ(model_.initialStiffness, FromRows({{6, -2}, {-2, 6}}));
  EXPECT_EQ(model_.stiffnessAvailable, 1);
  EXPECT_EQ(model_.frequencyCount, 2);
  ExpectValuesNear(model_.omega, Values({std::sqrt(2.0), 2.0}));
  EXPECT_EQ(model_.dampingDefined, 1);
  EXPECT_TRUE(op_.messages.empty());
}

// The frequencies are still derived and written, so the file ends with the periods and has no
// damping section.
TEST_F(StructuralParameterFileTest, EnteredDampingIsLeftAlone) {
  TwoDofEvaluation();
  model_.dampingType = 1;
  model_.SetDamping(FromRows({{1, 0}, {0, 1}}));
  ASSERT_TRUE(StructuralParameterFile(model_.projectFolder).Create(2));
  DeriveStructuralParameters(model_, op_);
  EXPECT_EQ(model_.damping, FromRows({{1, 0}, {0, 1}}));
  EXPECT_EQ(FileText().find("Damping:"), std::string::npos);
  const std::string tail = "Period:\n4.442883\t\n3.141593\t\n";
  EXPECT_TRUE(FileText().ends_with(tail)) << FileText();
}

// The averaged stiffness is stored before the first write, so it survives the failure. Everything
// after it is abandoned: the old omega of 7 stays together with its count, and no damping is
// defined.
TEST_F(StructuralParameterFileTest, MissingFileAbandonsDerivationAfterInitialStiffness) {
  TwoDofEvaluation();
  model_.omega = Values({7.0});
  model_.frequencyCount = 1;
  DeriveStructuralParameters(model_, op_);
  ASSERT_EQ(op_.messages.size(), 1u);
  const std::string& text = op_.messages[0].text;
  EXPECT_NE(text.find("StructualParameterss.txt"), std::string::npos);
  EXPECT_NE(text.find(std::strerror(ENOENT)), std::string::npos);
  EXPECT_EQ(model_.initialStiffness, FromRows({{6, -2}, {-2, 6}}));
  EXPECT_EQ(model_.stiffnessAvailable, 1);
  EXPECT_EQ(model_.omega, Values({7.0}));
  EXPECT_EQ(model_.frequencyCount, 1);
  EXPECT_EQ(model_.dampingDefined, 0);
  EXPECT_FALSE(fs::exists(folder_ / "StructualParameterss.txt"));
}

// Calls the damping step alone, with the frequency of k / m = 105 / 3 = 35 already in the model.
// Unlike the full derivation, it stores its result even though the write fails, and the operator
// gets one message.
TEST_F(StructuralParameterFileTest, DampingStoredWhenItsSectionCannotBeWritten) {
  model_.SetDofCount(1);
  model_.massMatrix = FromRows({{3}});
  model_.initialStiffness = FromRows({{105}});
  model_.omega = Values({std::sqrt(35.0)});
  model_.frequencyCount = 1;
  model_.dampingRatio1 = 0.05;
  DeriveRayleighDamping(model_, op_);
  ASSERT_EQ(op_.messages.size(), 1u);
  EXPECT_EQ(op_.messages[0].text, "Failed: StructualParameterss.txt does not exit");
  EXPECT_EQ(model_.dampingDefined, 1);
  ExpectMatrixNear(model_.damping, FromRows({{2 * 0.05 * 3 * std::sqrt(35.0)}}));
  EXPECT_FALSE(fs::exists(folder_ / "StructualParameterss.txt"));
}

// Here every DOF is massless, the opposite of the full listing: MassD and InitKD have no rows,
// InitKSD has two rows without columns, and InitKS holds the whole stiffness.
TEST_F(StructuralParameterFileTest, ModelWithoutMassDerivesNoFrequencies) {
  model_.SetDofCount(2);
  model_.stiffnessSum = FromRows({{4, -1}, {-1, 4}});
  model_.patternCount = 1;
  model_.dampingType = 0;
  ASSERT_TRUE(StructuralParameterFile(model_.projectFolder).Create(1));
  DeriveStructuralParameters(model_, op_);
  EXPECT_TRUE(op_.messages.empty());
  EXPECT_EQ(model_.frequencyCount, 0);
  EXPECT_EQ(model_.omega.Size(), 0);
  EXPECT_EQ(model_.damping, Matrix(2, 2, 0.0));
  const std::string text = FileText();
  EXPECT_NE(text.find("MassD:\nInitK:\n"), std::string::npos);
  EXPECT_NE(text.find("InitKD:InitKDS:\nInitKSD:\n\n\nInitKS:\n4.000000\t-1.000000\t\n"),
            std::string::npos);
  // No frequencies, so no Rayleigh damping: the operator is told, nothing is stored.
  EXPECT_TRUE(text.ends_with("IMK:\nD:\nFrequency:\nPeriod:\n")) << text;
  // Two separate lines are expected: first why there are no frequencies, then why that rules out
  // the damping.
  EXPECT_EQ(op_.statusLines,
            (std::vector<std::string>{
                "Frequencies could not be derived: no DOF has mass",
                "Rayleigh damping could not be derived: the stiffness evaluation gave no natural "
                "frequencies"}));
  EXPECT_EQ(model_.dampingDefined, 0);
}

// Rayleigh damping that cannot be derived is never stored, also over one derived before: a test
// would otherwise run undamped or with non-numbers.
TEST_F(StructuralParameterFileTest, RayleighDampingThatCannotBeDerivedIsNotStored) {
  struct Case {
    const char* name;
    Matrix mass, stiffnessSum;
    std::vector<std::string> status;
  };
  // The first case has omega = 10 twice, the second leaves the massless DOF with a stiffness of 0,
  // and the third has an eigenvalue of -100 with no real root. Only the second loses its
  // frequencies altogether, so only it reports two lines.
  const Case cases[] = {
      {"equal frequencies",
       FromRows({{1, 0}, {0, 1}}),
       FromRows({{100, 0}, {0, 100}}),
       {"Rayleigh damping could not be derived: equal natural frequencies make Rayleigh damping "
        "undefined"}},
      {"singular stiffness of the massless DOFs",
       FromRows({{1, 0}, {0, 0}}),
       FromRows({{100, 0}, {0, 0}}),
       {"Frequencies could not be derived: the stiffness of the massless DOFs (InitKS) is "
        "singular",
        "Rayleigh damping could not be derived: the stiffness evaluation gave no natural "
        "frequencies"}},
      {"negative eigenvalue",
       FromRows({{1, 0}, {0, 1}}),
       FromRows({{-100, 0}, {0, 50}}),
       {"Rayleigh damping could not be derived: a lowest natural frequency is not a finite "
        "number (a negative eigenvalue)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by all the cases, so earlier lines have to go before the next
    // comparison.
    op_.statusLines.clear();
    model_.SetDofCount(2);
    model_.massMatrix = c.mass;
    model_.stiffnessSum = c.stiffnessSum;
    model_.patternCount = 1;
    model_.dampingType = 0;
    model_.dampingRatio1 = model_.dampingRatio2 = 0.05;
    // Starts from damping that counts as derived, so the checks below show that a failure clears
    // the matrix and the flag instead of leaving old values in use.
    model_.rayleighDefined = 1;
    model_.damping = FromRows({{9, 0}, {0, 9}});
    model_.dampingDefined = 1;
    ASSERT_TRUE(StructuralParameterFile(model_.projectFolder).Create(1));
    DeriveStructuralParameters(model_, op_);
    EXPECT_EQ(op_.statusLines, c.status);
    EXPECT_EQ(model_.dampingDefined, 0);
    EXPECT_EQ(model_.damping, Matrix(2, 2, 0.0));
    // The stored reason is the last status line without its lead-in, that is, the text after the
    // first colon and blank.
    EXPECT_EQ(model_.rayleighFailure, c.status.back().substr(c.status.back().find(": ") + 2));
    EXPECT_EQ(FileText().find("Damping:"), std::string::npos);
  }
}

// Appending to a missing file fails with ENOENT and leaves no file behind, so a derivation cannot
// produce one without the header. Creating it again discards the earlier sections: neither the 3
// steps nor the D section remains.
TEST_F(StructuralParameterFileTest, CreateTruncatesAndAppendNeverCreates) {
  StructuralParameterFile file(model_.projectFolder);
  EXPECT_EQ(file.Path(), (folder_ / "StructualParameterss.txt").string());
  EXPECT_FALSE(file.AppendValues("D:\n", Values({1})));
  EXPECT_EQ(file.LastError(), ENOENT);
  EXPECT_FALSE(fs::exists(file.Path()));
  ASSERT_TRUE(file.Create(3));
  ASSERT_TRUE(file.AppendValues("D:\n", Values({-0.5, 1e7})));
  ASSERT_TRUE(file.Create(1));
  ASSERT_TRUE(file.AppendMatrix("Equivalent K:\n", FromRows({{1.25, -3}})));
  EXPECT_EQ(FileText(), "SE Steps:1\nEquivalent K:\n1.250000\t-3.000000\t\n");
  // Formatting needs no file. Numbers have six decimals and no exponent, so 1e7 is written out in
  // full, and each one is followed by a tab and a line end.
  EXPECT_EQ(StructuralParameterFile::FormatValues("D:\n", Values({-0.5, 1e7})),
            "D:\n-0.500000\t\n10000000.000000\t\n");
}

}  // namespace
