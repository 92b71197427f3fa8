#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "execution/StepWorkers.h"
#include "project/ProjectModel.h"

namespace {

using namespace std::chrono_literals;

// Step messages as the window would receive them: the stepCount seen by the handler and whether
// every answered mark was already cleared when it was posted.
struct PostedSteps {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<int32_t> counts;
  bool marksClearedBeforePost = true;

  size_t Size() {
    std::lock_guard lock(mutex);
    return counts.size();
  }
  // Waits (bounded, so a broken run fails instead of hanging) for the given number of posts.
  bool AwaitCount(size_t count) {
    std::unique_lock lock(mutex);
    return posted.wait_for(lock, 10s, [&] { return counts.size() >= count; });
  }
};

class StepWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.SetDofCount(1);
    model.InitSubRecords(3);
    model.forcesStored = [this] { workers.NotifyAnswer(); };
  }
  void TearDown() override { workers.StopWorkers(); }

  void Start(int32_t firstCount = 0) {
    workers.StartWorkers(firstCount, [this] {
      std::lock_guard lock(steps.mutex);
      for (const SubRecord& record : model.subRecords)
        if (record.answered.load() != 0) steps.marksClearedBeforePost = false;
      steps.counts.push_back(workers.StepCount());
      steps.posted.notify_all();
    });
  }
  void Answer(int k) { model.StoreForces(k, 1, Vector(1, 1.0 * k)); }
  void AnswerAll() {
    for (int k = 1; k <= 3; ++k) Answer(k);
  }

  ProjectModel model;
  StepWorkers workers{model};
  PostedSteps steps;
};

TEST_F(StepWorkersTest, OneStepMessagePerCompletedExchangeNumberedFromOne) {
  Start();
  // Out of order, with a duplicate answer of substructure 3 in the same exchange.
  Answer(3);
  Answer(1);
  Answer(3);
  Answer(2);
  ASSERT_TRUE(steps.AwaitCount(1));
  AnswerAll();
  ASSERT_TRUE(steps.AwaitCount(2));
  workers.StopWorkers();
  EXPECT_EQ(steps.counts, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(steps.marksClearedBeforePost);
  EXPECT_FALSE(workers.Running());
}

TEST_F(StepWorkersTest, BoundaryRunNumbersItsFirstExchangeZero) {
  Start(-1);
  AnswerAll();
  ASSERT_TRUE(steps.AwaitCount(1));
  AnswerAll();
  ASSERT_TRUE(steps.AwaitCount(2));
  EXPECT_EQ(steps.counts, (std::vector<int32_t>{0, 1}));
}

TEST_F(StepWorkersTest, HeldRunCompletesNoExchangeUntilContinued) {
  Start();
  workers.Hold();
  EXPECT_TRUE(workers.IsHeld());
  AnswerAll();
  // A completed exchange must not be posted while held.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(steps.Size(), 0u);
  workers.Continue();
  ASSERT_TRUE(steps.AwaitCount(1));
  EXPECT_EQ(steps.counts, (std::vector<int32_t>{1}));
}

TEST_F(StepWorkersTest, StopWhileHeldEndsBothThreadsAndARestartRunsNormally) {
  Start();
  AnswerAll();
  ASSERT_TRUE(steps.AwaitCount(1));
  workers.Hold();
  AnswerAll();
  workers.StopWorkers();
  EXPECT_FALSE(workers.Running());
  EXPECT_EQ(steps.Size(), 1u);

  // The exchange answered while held was never taken, so a new run starts from a fresh table.
  model.ClearAnswered();
  Start();
  AnswerAll();
  ASSERT_TRUE(steps.AwaitCount(2));
  EXPECT_EQ(steps.counts, (std::vector<int32_t>{1, 1}));
}

TEST_F(StepWorkersTest, StopWhilePollingAnUnansweredRecordEndsTheRun) {
  Start();
  Answer(1);
  workers.StopWorkers();
  EXPECT_FALSE(workers.Running());
  EXPECT_EQ(steps.Size(), 0u);
}

TEST_F(StepWorkersTest, HoldAndContinueWithoutWorkersChangeNothing) {
  workers.Hold();
  EXPECT_FALSE(workers.IsHeld());
  workers.Continue();
  Start();
  AnswerAll();
  ASSERT_TRUE(steps.AwaitCount(1));
}

}  // namespace
