/*
 * Adds --silence to the options a tool accepts and reads it back in seconds.
 */
#include "SilenceOption.h"

#include "protocol/LinkSilence.h"

const char* const kSilenceUsage =
    R"(  --silence S       a link silent for about S seconds (1 to 3600) is lost, as a closed one
                    (with --keep, connected again); without it a silent link is waited for
)";

OptionNames WithSilenceOption(OptionNames names) {
  names.valued.insert("--silence");
  return names;
}

int ReadSilenceOption(const OptionValues& given) {
  // The lower bound of 1 refuses an explicit 0, which would look like an absent option.
  return given.Has("--silence") ? given.Integer("--silence", 1, protocol::kLongestSilenceSeconds)
                                : 0;
}
