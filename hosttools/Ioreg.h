#pragma once

#include <string>

#include "hosttools/Device.h"

namespace hosttools {

struct IoregOptions {
  std::string className;   // -c; empty prints every class
  std::string objectName;  // -n; empty prints every object
};

// The registry as the device queries read it: a tree of "+-o <name>  <class
// ...>" lines, each object's properties one per line between "| {" and "| }".
//
// Every IOMedia object takes the same number of lines, with its "BSD Name"
// between "Content Hint" and "Leaf", so the grep windows the queries cut
// around a BSD name (20 lines before it, 25 either side) hold that object's
// own brace, name line, content hint and leaf flag and none of a neighbour's.
// Driver objects keep model and serial on adjacent lines, more than ten lines
// from any other object's serial.
std::string FormatIoreg(const HostState& state, const IoregOptions& options);

inline constexpr int kMediaObjectLines = 30;
inline constexpr int kDriverObjectLines = 24;

}  // namespace hosttools
