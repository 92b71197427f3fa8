#pragma once

#include "OptionValues.h"

// The controllers' silence limit on their link to the coordinator, the same in subsim and
// ofbridge: --silence S.
OptionNames WithSilenceOption(OptionNames names);

// The limit in seconds, 0 without --silence. Throws std::invalid_argument "--silence: why" for
// anything but a whole number of seconds from 1 to 3600.
int ReadSilenceOption(const OptionValues& given);

// The option's lines of --help.
extern const char* const kSilenceUsage;
