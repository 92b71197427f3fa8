#include <gtest/gtest.h>

#include <vector>

#include "execution/ExchangeGate.h"
#include "project/ProjectModel.h"

namespace {

// Step messages as the window would receive them: the stepCount seen by the handler and whether
// every answered mark was already cleared when it was posted.
class ExchangeGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.SetDofCount(1);
    model.InitSubRecords(3);
  }

  void Open(int32_t firstCount = 0) {
    gate.Open(firstCount, [this] {
      for (const SubRecord& record : model.subRecords)
        if (record.answered != 0) marksClearedBeforePost = false;
      counts.push_back(gate.StepCount());
    });
  }
  // Stored, then the gate told, as the engine's record of the exchange does.
  void Answer(int k) {
    model.StoreForces(k, 1, Vector(1, 1.0 * k));
    gate.NotifyAnswer();
  }
  void AnswerAll() {
    for (int k = 1; k <= 3; ++k) Answer(k);
  }

  ProjectModel model;
  ExchangeGate gate{model};
  std::vector<int32_t> counts;
  bool marksClearedBeforePost = true;
};

TEST_F(ExchangeGateTest, OneStepMessagePerCompletedExchangeNumberedFromOne) {
  Open();
  // Out of order, with a duplicate answer of substructure 3 in the same exchange.
  Answer(3);
  Answer(1);
  Answer(3);
  EXPECT_TRUE(counts.empty());
  Answer(2);
  EXPECT_EQ(counts, (std::vector<int32_t>{1}));
  AnswerAll();
  gate.Close();
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(marksClearedBeforePost);
  EXPECT_FALSE(gate.Running());
}

TEST_F(ExchangeGateTest, BoundaryRunNumbersItsFirstExchangeZero) {
  Open(-1);
  AnswerAll();
  AnswerAll();
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 1}));
}

TEST_F(ExchangeGateTest, HeldRunCompletesNoExchangeUntilContinued) {
  Open();
  gate.Hold();
  EXPECT_TRUE(gate.IsHeld());
  AnswerAll();
  EXPECT_TRUE(counts.empty());
  gate.Continue();
  EXPECT_EQ(counts, (std::vector<int32_t>{1}));
  // Continue without a complete exchange waits for the missing answers.
  gate.Hold();
  Answer(1);
  gate.Continue();
  EXPECT_EQ(counts.size(), 1u);
  Answer(2);
  Answer(3);
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
}

TEST_F(ExchangeGateTest, CloseWhileHeldEndsTheRunAndAReopenedRunCountsAfresh) {
  Open();
  AnswerAll();
  gate.Hold();
  AnswerAll();
  gate.Close();
  EXPECT_FALSE(gate.Running());
  EXPECT_FALSE(gate.IsHeld());
  gate.Continue();
  EXPECT_EQ(counts.size(), 1u);

  // The exchange answered while held was never taken, so a new run starts from a fresh table.
  model.ClearAnswered();
  Open();
  AnswerAll();
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 1}));
}

TEST_F(ExchangeGateTest, NoExchangeCompletesWithoutARunOrWithoutSubstructures) {
  gate.Hold();
  EXPECT_FALSE(gate.IsHeld());
  AnswerAll();
  EXPECT_TRUE(counts.empty());

  model.InitSubRecords(0);
  Open();
  gate.NotifyAnswer();
  EXPECT_TRUE(counts.empty());
}

}  // namespace
