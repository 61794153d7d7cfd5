// Runs one privileged shell the way a window owns one, for tests that need it
// to run as another user. The password comes on the first input line (never
// on the command line); the commands are the arguments after the mode.
//   shell_probe run <command>...   prints "LINE:" and each line it gets, ends after ALLDONE
//   shell_probe stop <command>     stops the shell when a line "STARTED" arrives, prints "STOPPED"
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "core/GlobalState.h"
#include "platform/gui/TestHooks.h"
#include "shell/AuthenticatedShell.h"

using namespace gKestrelmoorGlobals1;

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  // A password dialog here means the password was not taken: end, not wait.
  TestHooks::SetCloseUnansweredModals(true);
  std::string password;
  std::getline(std::cin, password);
  gCDBuild = false;
  gSudo = "sudo ";
  gSudoKill = ";sudo -k";
  gRootPass = String(password);
  const std::string mode = argv[1];
  // The shell's trace, for a run that goes wrong.
  if (!qEnvironmentVariableIsEmpty("LQ_PROBE_LOG")) {
    logfilestream = FolderItem(String::FromQString(qEnvironmentVariable("LQ_PROBE_LOG")));
  }

  gAuthenticatedShell shell;
  for (int i = 2; i < argc; ++i) shell.commandslist.push_back(String(argv[i]));
  shell.GotLine = [&](gAuthenticatedShell& self, const String& line) {
    std::cout << "LINE:" << line.toStdString() << std::endl;
    if (mode == "run" && line.equalsExactly("ALLDONE")) {
      self.KillYourself("Probe");
      app.exit(0);
    } else if (mode == "stop" && line.equalsExactly("STARTED")) {
      self.KillYourself("Probe");
      std::cout << "STOPPED" << std::endl;
      app.exit(0);
    }
  };
  gAuthenticatedShell::SetQuitHandler([&] { app.exit(3); });
  QTimer::singleShot(0, [&] { shell.Initialise(); });
  QTimer::singleShot(30000, [&] { app.exit(2); });
  const int code = app.exec();
  if (gDoQuit) std::cout << "DOQUIT" << std::endl;
  return code;
}
