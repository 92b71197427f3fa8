#pragma once

#include <span>
#include <string>

#include "project/Variant.h"

class RunRecorder;
struct RunFile;

// The two trace files of the exchanges: every Targets sent and every Forces received, one line
// each, appended with open-append-close through the run's recorder.

// Creates both files afresh with their header lines (the boundary coordinator writes no
// send-data trace); false when one could not be created now and is kept for a retry.
bool CreateTraceFiles(RunRecorder& recorder, const std::string& folder, const Variant& variant);
// The same for the files that do not exist; existing ones keep their whole lines, and a last
// line cut off by a killed run is dropped.
void CreateMissingTraceFiles(RunRecorder& recorder, const std::string& folder,
                             const Variant& variant);

// Appends "sub\tstep\tvalues\n", every value "%f,", to an existing trace file (it is never
// created here).
void AppendTraceLine(RunRecorder& recorder, const std::string& folder, const RunFile& file, int sub,
                     int step, std::span<const double> values);
