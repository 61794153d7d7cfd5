#pragma once

#include <stdlib.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace testsupport {

// A runtime folder of the test program's own ($XDG_RUNTIME_DIR), for the
// application's private folders (temporary folder, sockets) and the children
// that inherit it. The folder is fixed at its first use, so a program makes
// one of these as a global, before any test runs.
struct RuntimeFolder {
  explicit RuntimeFolder(const std::string& stem) : folder(stem) {
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
  }
  const std::string& path() const { return folder.path(); }
  TempFolder folder;
};

}  // namespace testsupport
