#pragma once

#include <string>

// Opens the output file the application created for one salvaged file. The
// tool runs as root, so it is careful about what it writes to: the path must
// name an existing, empty, regular file with a single link; it is never
// created, and a symbolic link in its last component is refused rather than
// followed. A FIFO or device is refused without blocking.
// Returns the descriptor, or -1 with the reason in *why.
int OpenOutputFile(const std::string& path, std::string* why);
