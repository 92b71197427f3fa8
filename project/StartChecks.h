#pragma once

#include <string>

class ProjectModel;

// What Start checks in the model before a hybrid test touches a file or a rig: every value the
// test computes from the project must be a finite number, or the rigs would be sent non-numbers.
// Each check gives the reason it refuses, naming the value at fault; empty when it passes.
namespace StartChecks {

// Steps, interval, load definitions and (the dynamic coordinator) ground motion, masses,
// damping and stiffness, in that order.
std::string HybridTestRefusal(const ProjectModel& model, bool boundary);
// What the project file alone decides, before any evaluation: steps, interval, load
// definitions, ground motion and (the dynamic coordinator) what the integration algorithm
// needs.
std::string ProjectRefusal(const ProjectModel& model, bool boundary);

std::string StepsAndInterval(const ProjectModel& model);
// The assigned load definitions at every time of the test.
std::string Loads(const ProjectModel& model, bool boundary);
// The record's values, and the ground-motion force they give with the masses.
std::string GroundMotion(const ProjectModel& model);
std::string Matrices(const ProjectModel& model);
// The algorithm's parameters within their ranges, and a mass on every DOF where it needs one.
std::string Integration(const ProjectModel& model);

}  // namespace StartChecks
