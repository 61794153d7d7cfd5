#pragma once

class Window;

// Opens the format manager modally within the given window (the scan
// window) and returns once it has closed. In boot-disc mode it only says
// that the manager is not available there.
void ShowFormatsManager(Window* within);
