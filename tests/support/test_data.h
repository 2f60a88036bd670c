#pragma once

// Files the tests read from the source tree.

#include <filesystem>
#include <string>

namespace lumivera::test {

// Two seconds of a 440 Hz tone, 44.1 kHz stereo.
inline const std::filesystem::path kToneMp3 = std::filesystem::path(LUMIVERA_TEST_DATA) / "tone.mp3";
inline const std::string kShowcaseDir = std::string(LUMIVERA_TEST_DATA) + "/../../examples/showcase";
inline const std::string kShowcaseMusic = kShowcaseDir + "/t-101_obr09_democompo.mp3";

}  // namespace lumivera::test
