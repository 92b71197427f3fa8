#pragma once

#include <QObject>

#include "execution/TestEngine.h"
#include "tests/support/EngineRig.h"

// How far a run got: its end, and the exchanges handled before it (or before a hold).
struct RunWatch {
  explicit RunWatch(EngineRig& rig) {
    QObject::connect(rig.engine.get(), &TestEngine::hybridTestFinished, &context,
                     [this] { finished = true; });
    QObject::connect(rig.engine.get(), &TestEngine::exchangeCompleted, &context,
                     [this] { ++exchanges; });
  }
  QObject context;
  bool finished = false;
  int exchanges = 0;
};
