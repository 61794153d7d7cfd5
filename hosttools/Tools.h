#pragma once

#include <string>
#include <vector>

namespace hosttools {

struct ToolResult {
  std::string out, err;
  int status = 0;
};

// Runs the stand-in called name (ioreg, diskutil, disktool, mount, df, or
// lq-hosttools with the tool's name as its first argument) with arguments,
// describing the machine, or the fixture named by LQ_HOSTTOOLS_FIXTURE.
ToolResult RunTool(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace hosttools
