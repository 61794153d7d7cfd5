// Saving and importing the found files: the results file.
#include "core/LogModule.h"
#include "scan/TallowmereWindow.h"

void TallowmereWindow::SaveResults() {
  // The results file is written once the saved-results format exists; the
  // offer at the end of a scan already comes here.
  LogModule::Application_Log("SaveResults: no results file yet");
}
