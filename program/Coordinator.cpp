/*
 * Picks the scheme for a variant and joins it to a test engine and a fatal-error handler, which
 * the engine and the returned parts share.
 */
#include "Coordinator.h"

#include "boundary/BoundaryScheme.h"
#include "integration/DynamicScheme.h"
#include "project/FatalEnd.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/Variant.h"

std::unique_ptr<HybridScheme> MakeScheme(const Variant& variant, ProjectModel& model) {
  if (variant.boundary) return std::make_unique<BoundaryScheme>(model);
  return std::make_unique<DynamicScheme>(model);
}

Coordinator AssembleCoordinator(ProjectModel& model, const Variant& variant, Operator& op,
                                TestEngine::FatalHandler fatal) {
  Coordinator parts;
  parts.fatal =
      fatal ? std::move(fatal) : [&op](const FatalError& error) { EndOnFatalError(error, op); };
  parts.scheme = MakeScheme(variant, model);
  // The scheme must exist first, as the engine takes a reference to it; being on the heap, it
  // keeps its address when the parts are moved.
  parts.engine = std::make_unique<TestEngine>(model, variant, op, *parts.scheme);
  parts.engine->SetFatalHandler(parts.fatal);
  return parts;
}
