#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>

#include "TwoStoreyDemo.h"
#include "ui/CMonitorDlg.h"

// The demo in Pelvaro's window, evaluated on subsim controllers answering at once, with the
// Monitor opened from its menu; the hybrid test is not started yet.
class MonitorDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = two_storey::Open(rig_);
    ASSERT_TRUE(two_storey::ConnectAndEvaluate(rig_, 1));
    Child<QAction>(*rig_.window, "actionMonitor")->trigger();
    monitor_ = &rig_.window->Monitor();
    ASSERT_TRUE(monitor_->isVisible());
  }

  bool RunToEnd() {
    return WindowRig::RunUntil([this] { return !rig_.engine->RunActive(); }, 60000);
  }

  WindowRig rig_;
  std::filesystem::path folder_;
  CMonitorDlg* monitor_ = nullptr;
};
