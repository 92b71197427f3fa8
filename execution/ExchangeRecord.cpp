/*
 * Takes in the answers of substructures and traces both directions of an exchange. Answer judges
 * the values, stores them, tells the gate and then writes its traces; TraceTargets only writes. In
 * the boundary variant a status line accompanies the trace file for answers, and replaces it for
 * targets.
 */
#include "ExchangeRecord.h"

#include "ExchangeGate.h"
#include "LimitChecks.h"
#include "TraceFiles.h"
#include "project/NumberFormat.h"
#include "project/Operator.h"
#include "project/Printed.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"

ExchangeRecord::ExchangeRecord(ProjectModel& model, Operator& op, Variant variant,
                               ExchangeGate& gate)
    : model_(model), op_(op), variant_(std::move(variant)), gate_(gate) {}

bool ExchangeRecord::CreateFiles() {
  return CreateTraceFiles(model_.recorder, model_.projectFolder, variant_);
}

void ExchangeRecord::CreateMissingFiles() {
  CreateMissingTraceFiles(model_.recorder, model_.projectFolder, variant_);
}

bool ExchangeRecord::Answer(int number, const std::vector<double>& values, const Stamp& stamp) {
  if (const std::string refusal = LimitChecks::AnswerRefusal(number, values); !refusal.empty()) {
    op_.AppendStatus(refusal);
    return false;
  }
  const int count = static_cast<int>(values.size());
  model_.StoreForces(number, count, Vector(values));
  // Told only once the forces are in the model, since the last answer completes the exchange
  // inside this call, before the trace line below is written.
  gate_.NotifyAnswer();
  const int step = stamp.evaluation ? 0 : stamp.step;
  AppendTraceLine(model_.recorder, model_.projectFolder, RunFiles::kReceiveForce, number, step,
                  values);
  if (variant_.boundary)
    AppendExchangeLine("Rec from", number, step, values.size(), NumberFormat::ValueString(values),
                       stamp);
  // Substructure numbers start at 1, the counts at index 0. A number past the end counts as
  // controlling nothing and gets no warning. Two forces for three control DOFs are warned about,
  // yet the answer stays in use.
  const int controlled = number <= model_.controlCount.Size() ? model_.controlCount[number - 1] : 0;
  if (count < controlled)
    op_.AppendStatus(
        Printed("Warning: Sub-%d sent %d forces for %d control DOFs; the missing count as 0",
                number, count, controlled));
  return true;
}

void ExchangeRecord::TraceTargets(int sub, int step, const Vector& values, const Stamp& stamp) {
  if (variant_.boundary) {
    AppendExchangeLine("Send to", sub, step, values.Values().size(),
                       NumberFormat::ValueString(values.Values()), stamp);
    return;
  }
  AppendTraceLine(model_.recorder, model_.projectFolder, RunFiles::kSendData, sub, step,
                  values.Values());
}

void ExchangeRecord::AppendExchangeLine(const char* direction, int number, int step, size_t count,
                                        const std::string& values, const Stamp& stamp) {
  // Step 5 with 1 correction and three values for substructure 2 reads "Send to Sub-2, Step: 5
  // (1), num: 3, data: " and then the values.
  std::string head = std::string(direction) + Printed(" Sub-%d, ", number);
  if (stamp.evaluation)
    head += "Stiffness Evaluation, ";
  else
    head += Printed("Step: %d (%d), ", step, stamp.corrections);
  op_.AppendStatus(head + Printed("num: %d, data: ", static_cast<int>(count)) + values);
}
