#pragma once

#include <memory>

#include "execution/TestEngine.h"
#include "integration/HybridScheme.h"

class Operator;
class ProjectModel;
struct Variant;

// The working parts of one coordinator, assembled the same way by both desktop programs, the
// runner and the tests: the variant's scheme on the project model and the test engine that
// runs it. Every fatal model error of the run, in the engine or in a page, goes to `fatal`.
struct Coordinator {
  std::unique_ptr<HybridScheme> scheme;
  std::unique_ptr<TestEngine> engine;
  TestEngine::FatalHandler fatal;
};

// The boundary scheme for Zivudideduz, the integrator-based scheme for Pelvaro.
std::unique_ptr<HybridScheme> MakeScheme(const Variant& variant, ProjectModel& model);

// Model and operator belong to the caller and outlive the parts. Without a handler a fatal
// model error ends the program: the warning box, then exit status -1.
Coordinator AssembleCoordinator(ProjectModel& model, const Variant& variant, Operator& op,
                                TestEngine::FatalHandler fatal = {});
