#pragma once

namespace lumivera {

// Which row of a picture's pixels comes first in memory. GL reads frames back bottom row first;
// files and encoders start with the top row, and take either order without a copy.
enum class RowOrder { kTopFirst, kBottomFirst };

}  // namespace lumivera
