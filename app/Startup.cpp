#include "app/Startup.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "app/FileTypes.h"
#include "app/MenuBar1.h"
#include "app/MyApp.h"
#include "app/StartupTrace.h"
#include "core/GlobalState.h"
#include "core/LogModule.h"
#include "platform/ChildProcess.h"
#include "platform/DeviceNamespace.h"
#include "platform/Thread.h"

namespace Startup {

namespace {

std::unique_ptr<MyApp> gApp;
int gSignalPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(gSignalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the run as a quit does, without the
// question the main window asks, so the preferences are still written.
void QuitOnTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte;
    [[maybe_unused]] ssize_t got = ::read(gSignalPipe[0], &byte, 1);
    gKestrelmoorGlobals1::gDoQuit = true;
    Application::Quit(0);
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

void _InitFileTypes() {
  StartupTrace::Record("_InitFileTypes");
  FileTypes::_Initialize();
}

void _NewAppInstance() {
  StartupTrace::Record("_NewAppInstance");
  gApp = std::make_unique<MyApp>();
  gApp->SetMenuBar(MenuBar1::Get());
}

void _ApplicationAddMenuHandlers() {
  StartupTrace::Record("_ApplicationAddMenuHandlers");
  MyApp* app = gApp.get();
  app->AddMenuHandler("AppleAbout", [app] { return app->_AppleAbout_Action(); });
  app->AddMenuHandler("HelpVisitWebsite", [app] { return app->_HelpVisitWebsite_Action(); });
  app->AddMenuHandler("FileWebCheck", [app] { return app->_FileWebCheck_Action(); });
  app->AddMenuHandler("HelpMenu", [app] { return app->_HelpMenu_Action(); });
}

// The platform services every later step relies on: the folder that names
// this machine's devices the way the device queries expect, one place for
// exceptions that escape a worker thread (the application's own event, which
// swallows them), and the log for what the child processes had to give up.
void _InitPlatform() {
  DeviceNamespace::Instance().Start();
  SetChildProcessReporter([](const std::string& note) { LogModule::Application_Log(String(note)); });
  Thread::SetExceptionReporter([](std::exception_ptr error) {
    if (Application* app = Application::Current()) app->Event_UnhandledException(error);
  });
}

void _Startup() {
  StartupTrace::Record("_Startup");
  _InitPlatform();
  _InitFileTypes();
  _NewAppInstance();
  _ApplicationAddMenuHandlers();
}

int _Main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lanternquay"));
  int status = 0;
  try {
    QuitOnTerminationSignals();
    _Startup();
    status = gApp->Run();
    if (gApp->StartupFailed() && status == 0) status = 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Lanternquay could not start: %s\n", error.what());
    status = 1;
  } catch (...) {
    status = 1;
  }
  Thread::SetExceptionReporter(nullptr);
  SetChildProcessReporter(nullptr);
  gApp.reset();
  // Windows closed at the very end let go of themselves through posted
  // events; run those now, while the application can still take the
  // deletions they post.
  for (int pass = 0; pass < 3; ++pass) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return status;
}

}  // namespace Startup
