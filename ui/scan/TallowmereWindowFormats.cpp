// The scan window's "Supported File Formats..." button: the format manager,
// shown modally within this window. The button is hidden when the window
// opens, so in use scans look for every format.
#include "ui/formats/FormatsManager.h"
#include "ui/scan/TallowmereWindow.h"

void TallowmereWindow::PushButton2_Action(PushButton&) { ShowFormatsManager(this); }
