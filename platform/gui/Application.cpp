#include "platform/gui/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

#include "platform/gui/Event.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

namespace {
Application* gCurrent = nullptr;

void Report(std::exception_ptr error) {
  bool handled = false;
  if (gCurrent) handled = gCurrent->Event_UnhandledException(error);
  if (handled) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unhandled exception: %s\n", e.what());
  } catch (...) {
  }
}
}  // namespace

Application::Application() {
  gCurrent = this;
  EventGuard::SetReporter(Report);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
      if (!gCurrent) return;
      if (state == Qt::ApplicationActive)
        EventGuard::Run([] { gCurrent->Event_Activate(); });
      else
        EventGuard::Run([] { gCurrent->Event_Deactivate(); });
    });
  }
}

Application::~Application() {
  if (gCurrent == this) gCurrent = nullptr;
}

Application* Application::Current() { return gCurrent; }

void Application::AddMenuHandler(const String& name, std::function<bool()> handler) {
  if (menuBar_) menuBar_->AddApplicationHandler(name, std::move(handler));
}

int Application::Run() {
  running_ = true;
  EventGuard::Run([this] { Event_Open(); });
  if (!quitRequested_) {
    inLoop_ = true;
    exitCode_ = QCoreApplication::exec();
    inLoop_ = false;
  }
  running_ = false;
  EventGuard::Run([this] { Event_Close(); });
  return exitCode_;
}

bool Application::Quit(int exitCode) {
  if (!Window::CloseAll(true)) return false;
  if (gCurrent) {
    gCurrent->quitRequested_ = true;
    gCurrent->exitCode_ = exitCode;
    // Outside the run's loop (during Open, or once it has ended) the request
    // is all there is to do: the closed windows have ended their own loops,
    // and an exit with no loop to end would stay pending in Qt and end the
    // next loop the moment it starts, a modal dialog's included.
    if (!gCurrent->inLoop_) return true;
  }
  QCoreApplication::exit(exitCode);
  return true;
}
