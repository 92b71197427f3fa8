#pragma once

#include <span>
#include <string>

#include "project/Variant.h"

class Operator;

// The two trace files of the exchanges: every Targets sent and every Forces received, one line
// each, appended with open-append-close.
inline constexpr const char* kReceiveForceFile = "ReceiveForce.txt";
inline constexpr const char* kSendDataFile = "SendData.txt";

// Creates both files afresh with their header lines (the boundary coordinator writes no
// "SendData.txt"). A file that cannot be created is reported to the operator; returns whether
// all were created.
bool CreateTraceFiles(const std::string& folder, const Variant& variant, Operator& op);

// Every value "%f," one after the other: 0.500000,1.250000, for 0.5 and 1.25.
std::string ValueString(std::span<const double> values);

// Appends "sub\tstep\tvalues\n" to an existing trace file; false when the file cannot be opened
// (it is never created here).
bool AppendTraceLine(const std::string& folder, const char* fileName, int sub, int step,
                     const std::string& values);
