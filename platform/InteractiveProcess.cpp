#include "platform/InteractiveProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/TerminalLine.h"
#include "platform/TerminalReader.h"

namespace {

// Tools format for a wide terminal, so long lines reach the caller unbroken.
constexpr unsigned short kTerminalColumns = 512;
constexpr unsigned short kTerminalRows = 50;

// The most a terminal in line mode holds of one input line; it drops the
// rest of a longer line without a word, and the reader gets it cut short.
constexpr size_t kLongestInputLine = 4095;

// A line end, or the interrupt character, which makes the terminal drop the
// input line begun.
bool endsInputLine(char c) { return c == '\n' || c == 3; }

// The most output handed to the owner at one turn of the event loop: a few
// thousand tool lines, a few milliseconds of the owner's handling.
constexpr size_t kReadBatch = 256 * 1024;

// How long after the child has ended its last output may still be on its
// way through the terminal.
constexpr int kSettleMs = 100;

// The program's path as the child's own PATH finds it.
std::string resolveProgram(const std::string& program, const std::vector<std::string>& env) {
  if (program.find('/') != std::string::npos) return program;
  std::string path;
  for (const auto& entry : env) {
    if (entry.starts_with("PATH=")) path = entry.substr(5);
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    if (!candidate.empty()) {
      candidate += "/" + program;
      struct stat info {};
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return program;
}

}  // namespace

struct InteractiveProcess::Impl {
  int master = -1;
  pid_t pid = 0;
  bool reaped = true;
  bool exitHandled = true;
  bool slaveClosed = false;
  bool completed = true;
  bool echo = true;
  int pidFd = -1;
  std::unique_ptr<QSocketNotifier> readNotifier;
  std::unique_ptr<QSocketNotifier> exitNotifier;
  std::unique_ptr<QTimer> exitPoll;  // where the kernel gives no process descriptor
  std::unique_ptr<QTimer> settle;
  std::unique_ptr<QTimer> announce;  // output taken in while writing
  std::string buffer;
  std::unique_ptr<TerminalReader> reader;
  size_t lineWritten = 0;  // bytes of the input line begun and not yet ended
  std::string writeTrouble;
  // Expires with the object: event code checks it after calling out, since
  // a handler may destroy the process object.
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  // The notifier or timer being dropped may be the very one whose signal is
  // running now (a handler that closes the process), so it goes later.
  template <typename T>
  static void DropLater(std::unique_ptr<T>& object) {
    if (!object) return;
    object->blockSignals(true);
    object.release()->deleteLater();
  }

  void StopWatching() {
    if (readNotifier) readNotifier->setEnabled(false);
    if (exitNotifier) exitNotifier->setEnabled(false);
    if (exitPoll) exitPoll->stop();
    if (settle) settle->stop();
    if (announce) announce->stop();
    DropLater(readNotifier);
    DropLater(exitNotifier);
    DropLater(exitPoll);
    DropLater(settle);
    DropLater(announce);
    // What the reader holds stays for ReadAll, as what was read before does.
    if (reader) reader->Take(buffer, SIZE_MAX, false);
    reader.reset();
    if (pidFd >= 0) close(pidFd);
    pidFd = -1;
  }
};

InteractiveProcess::InteractiveProcess() : impl_(std::make_unique<Impl>()) {}

InteractiveProcess::~InteractiveProcess() { Close(); }

void InteractiveProcess::SetTerminalEcho(bool on) {
  impl_->echo = on;
  if (impl_->master < 0) return;
  termios settings{};
  if (tcgetattr(impl_->master, &settings) != 0) return;
  if (on) {
    settings.c_lflag |= ECHO;
  } else {
    settings.c_lflag &= ~(ECHO | ECHONL);
  }
  tcsetattr(impl_->master, TCSANOW, &settings);
}

bool InteractiveProcess::Execute(const String& commandLine) {
  if (commandLine.trim().equalsExactly("bash")) {
    // The interactive shell reads no start-up files and has no line editor:
    // the user's aliases, PATH changes and prompt settings must not change
    // what the application's command lines do or print.
    // It starts with an empty prompt: a prompt printed before the caller's
    // first line would otherwise stand in front of that line's output
    // ("bash-5.2# " for root).
    return Start("/bin/bash", {"bash", "--norc", "--noprofile", "--noediting", "-i"}, {"PS1="});
  }
  return Start("/bin/bash", {"bash", "-c", commandLine.bytes()}, {});
}

bool InteractiveProcess::Execute(const String& commandLine, const String& arguments) {
  return Execute(arguments.empty() ? commandLine : commandLine + " " + arguments);
}

bool InteractiveProcess::ExecuteProgram(const String& program, const std::vector<String>& arguments) {
  std::vector<std::string> argv{program.bytes()};
  for (const auto& argument : arguments) argv.push_back(argument.bytes());
  return Start(program.bytes(), argv, {});
}

bool InteractiveProcess::Start(const std::string& path, const std::vector<std::string>& argv,
                               const std::vector<std::string>& extraEnv) {
  Close();
  impl_->buffer.clear();
  impl_->lineWritten = 0;
  exitCode_ = -1;

  // Everything the child needs is built before the fork: after it, the child
  // may only make system calls.
  std::vector<std::string> env = ChildEnvironment();
  for (auto it = env.begin(); it != env.end();) {
    it = it->starts_with("TERM=") ? env.erase(it) : it + 1;
  }
  // A terminal without capabilities: line editors and tools then write plain
  // text, no cursor movement or colour.
  env.push_back("TERM=dumb");
  for (const auto& entry : extraEnv) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  std::string program = resolveProgram(path, env);
  static const char kExecFailed[] = "cannot run the program\n";

  winsize size{};
  size.ws_col = kTerminalColumns;
  size.ws_row = kTerminalRows;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  // Programs started meanwhile from elsewhere in the application must not
  // inherit either side (a stray holder keeps the terminal from hanging up).
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // The terminal's settings are made before the child exists, so that
  // nothing written right after the start is echoed against the caller's wish.
  if (!impl_->echo) {
    termios settings{};
    if (tcgetattr(slave, &settings) == 0) {
      settings.c_lflag &= ~(ECHO | ECHONL);
      tcsetattr(slave, TCSANOW, &settings);
    }
  }
  pid_t pid = fork();
  if (pid < 0) {
    close(master);
    close(slave);
    return false;
  }
  if (pid == 0) {
    // The child: a session of its own with the terminal as its controlling
    // terminal and as its input and output, default signal handling, no
    // descriptors of the application's.
    close(master);
    if (login_tty(slave) != 0) _exit(127);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    closefrom(3);
    execve(program.c_str(), argp.data(), envp.data());
    ssize_t ignored = write(2, kExecFailed, sizeof kExecFailed - 1);
    (void)ignored;
    _exit(127);
  }
  close(slave);

  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  impl_->master = master;
  impl_->pid = pid;
  impl_->reaped = false;
  impl_->exitHandled = false;
  impl_->slaveClosed = false;
  impl_->completed = false;
  impl_->pidFd = OpenProcessDescriptor(pid);
  // Without an event loop nothing would take what a reader thread holds:
  // output is then read when asked for (Poll).
  impl_->reader = std::make_unique<TerminalReader>(master, QCoreApplication::instance() != nullptr);

  if (QCoreApplication::instance()) {
    std::weak_ptr<int> alive = impl_->alive;
    impl_->readNotifier = std::make_unique<QSocketNotifier>(impl_->reader->WakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(impl_->readNotifier.get(), &QSocketNotifier::activated, [this, alive] {
      if (!alive.expired()) TakeOutput(true);
    });
    if (impl_->pidFd >= 0) {
      impl_->exitNotifier = std::make_unique<QSocketNotifier>(impl_->pidFd, QSocketNotifier::Read);
      QObject::connect(impl_->exitNotifier.get(), &QSocketNotifier::activated, [this, alive] {
        if (!alive.expired()) CheckExit();
      });
    } else {
      impl_->exitPoll = std::make_unique<QTimer>();
      QObject::connect(impl_->exitPoll.get(), &QTimer::timeout, [this, alive] {
        if (!alive.expired()) CheckExit();
      });
      impl_->exitPoll->start(50);
    }
  }
  return true;
}

void InteractiveProcess::TakeOutput(bool announce, bool readNow) {
  if (impl_->master < 0 || !impl_->reader) return;
  // A child that writes without pause would keep the owner's handling of it
  // from ever giving the event loop a turn: on the notifier's call the owner
  // gets a batch, and the rest comes at the notifier's next call.
  const bool batch = announce && !readNow && impl_->readNotifier;
  const TerminalReader::Taken taken =
      impl_->reader->Take(impl_->buffer, batch ? kReadBatch : SIZE_MAX, readNow || !impl_->readNotifier);
  if (taken.closed) impl_->slaveClosed = true;
  std::weak_ptr<int> alive = impl_->alive;
  if (taken.got && announce) {
    Event_DataAvailable();
    if (alive.expired()) return;
  }
  if (impl_->slaveClosed && impl_->exitHandled && !impl_->completed) Complete();
}

bool InteractiveProcess::ReapChild(bool wait) {
  if (impl_->reaped || impl_->pid <= 0) return impl_->reaped;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(impl_->pid, &status, wait ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == impl_->pid) {
    impl_->reaped = true;
    exitCode_ = ShellStyleExitCode(status);
  } else if (done < 0) {
    impl_->reaped = true;  // not ours to wait for any more (reaped elsewhere)
  }
  return impl_->reaped;
}

void InteractiveProcess::CheckExit() {
  if (!ReapChild(false) || impl_->exitHandled) return;
  impl_->exitHandled = true;
  if (impl_->exitNotifier) impl_->exitNotifier->setEnabled(false);
  if (impl_->exitPoll) impl_->exitPoll->stop();
  std::weak_ptr<int> alive = impl_->alive;
  TakeOutput(true);
  if (alive.expired() || impl_->completed) return;
  // The child is gone but something still holds the terminal, or its last
  // output is still on its way: give it a moment, then report the end.
  if (!impl_->settle && QCoreApplication::instance()) {
    impl_->settle = std::make_unique<QTimer>();
    impl_->settle->setSingleShot(true);
    QObject::connect(impl_->settle.get(), &QTimer::timeout, [this, alive] {
      if (alive.expired()) return;
      TakeOutput(true, true);
      if (!alive.expired() && !impl_->completed) Complete();
    });
  }
  if (impl_->settle) {
    impl_->settle->start(kSettleMs);
  } else {
    Complete();
  }
}

void InteractiveProcess::Complete() {
  impl_->completed = true;
  if (impl_->settle) impl_->settle->stop();
  Event_Completed();
}

void InteractiveProcess::Poll() {
  std::weak_ptr<int> alive = impl_->alive;
  TakeOutput(true, true);
  if (alive.expired()) return;
  CheckExit();
}

bool InteractiveProcess::TooLongForTheTerminal(const String& text) const {
  termios settings{};
  if (tcgetattr(impl_->master, &settings) != 0 || !(settings.c_lflag & ICANON)) return false;
  size_t line = impl_->lineWritten;
  for (char c : text.bytes()) {
    if (endsInputLine(c)) {
      line = 0;
    } else if (++line > kLongestInputLine) {
      return true;
    }
  }
  return false;
}

bool InteractiveProcess::Write(const String& text) {
  const std::string refusal = TerminalLine::Refusal(text.bytes(), true);
  return refusal.empty() ? WriteBytes(text) : Refuse(refusal);
}

bool InteractiveProcess::WriteLine(const String& text) {
  const std::string refusal = TerminalLine::Refusal(text.bytes(), false);
  return refusal.empty() ? WriteBytes(text + String("\n")) : Refuse(refusal);
}

bool InteractiveProcess::WriteInterrupt() { return WriteBytes(String::FromChar(kInterruptCharacter)); }

bool InteractiveProcess::Refuse(const std::string& trouble) {
  impl_->writeTrouble = trouble;
  ReportChildProcessTrouble("Write to process " + std::to_string(impl_->pid) + " refused: " + trouble);
  return false;
}

bool InteractiveProcess::WriteBytes(const String& text) {
  if (impl_->master < 0) return true;
  if (TooLongForTheTerminal(text))
    return Refuse("a line is longer than the terminal takes (" + std::to_string(kLongestInputLine) + " bytes)");
  const char* data = text.data();
  const size_t total = static_cast<size_t>(text.len());
  size_t left = total;
  bool tookOutput = false;
  constexpr auto kStall = std::chrono::seconds(kWriteStallSeconds);
  auto lastProgress = std::chrono::steady_clock::now();
  while (left > 0) {
    ssize_t n = write(impl_->master, data, left);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        impl_->lineWritten = endsInputLine(data[i]) ? 0 : impl_->lineWritten + 1;
      }
      data += n;
      left -= static_cast<size_t>(n);
      lastProgress = std::chrono::steady_clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    if (std::chrono::steady_clock::now() - lastProgress > kStall) break;
    // The terminal's input is full. The child may itself be waiting for us to
    // read its output, so take that in meanwhile.
    pollfd fd{impl_->master, POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    if (fd.revents & POLLIN) {
      size_t before = impl_->buffer.size();
      TakeOutput(false, true);
      tookOutput = tookOutput || impl_->buffer.size() != before;
    } else if (fd.revents & POLLOUT) {
      // Room was reported but the write was refused: do not spin on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd.revents & (POLLERR | POLLHUP)) break;
  }
  if (tookOutput && QCoreApplication::instance()) {
    if (!impl_->announce) {
      std::weak_ptr<int> alive = impl_->alive;
      impl_->announce = std::make_unique<QTimer>();
      impl_->announce->setSingleShot(true);
      QObject::connect(impl_->announce.get(), &QTimer::timeout, [this, alive] {
        if (!alive.expired()) Event_DataAvailable();
      });
    }
    impl_->announce->start(0);
  }
  if (left == 0) return true;
  impl_->writeTrouble = "the program reading the terminal has stopped taking in its input";
  ReportChildProcessTrouble("Write to process " + std::to_string(impl_->pid) + " cut short after " +
                            std::to_string(total - left) + " of " + std::to_string(total) +
                            " bytes: " + impl_->writeTrouble);
  return false;
}

String InteractiveProcess::ReadAll() {
  String text = String::FromBytes(std::move(impl_->buffer));
  impl_->buffer.clear();
  return text;
}

void InteractiveProcess::ReadAllInto(std::string& out) {
  if (out.empty()) {
    out.swap(impl_->buffer);
  } else {
    out += impl_->buffer;
  }
  impl_->buffer.clear();
}

void InteractiveProcess::Close() {
  impl_->StopWatching();
  if (std::optional<int> status = SessionEnd::EndNow(TakeChild(), SessionEnd::Patience())) {
    exitCode_ = ShellStyleExitCode(*status);
  }
}

void InteractiveProcess::CloseInBackground(SessionEnd::Farewell farewell) {
  impl_->StopWatching();
  SessionEnd::Child child = TakeChild();
  if (child.pid <= 0 && child.master < 0 && !farewell.finish) {
    // Nothing to end: no worker for it.
    if (farewell.whenGone && QCoreApplication::instance())
      QTimer::singleShot(0, QCoreApplication::instance(), std::move(farewell.whenGone));
    return;
  }
  SessionEnd::InBackground(child, std::move(farewell));
}

// The running child leaves this object, which is then free for the next.
SessionEnd::Child InteractiveProcess::TakeChild() {
  SessionEnd::Child child{.pid = impl_->pid, .master = impl_->master, .reaped = impl_->reaped};
  impl_->master = -1;
  impl_->pid = 0;
  impl_->reaped = true;
  impl_->exitHandled = true;
  impl_->completed = true;
  return child;
}

int InteractiveProcess::PID() const { return IsRunning() ? impl_->pid : 0; }

const std::string& InteractiveProcess::WriteTrouble() const { return impl_->writeTrouble; }

int InteractiveProcess::ForegroundGroup() const {
  if (impl_->master < 0) return 0;
  // On the master side this asks after the child's side of the terminal.
  pid_t group = tcgetpgrp(impl_->master);
  return group > 0 ? static_cast<int>(group) : 0;
}

bool InteractiveProcess::IsRunning() const {
  if (impl_->pid <= 0) return false;
  const_cast<InteractiveProcess*>(this)->ReapChild(false);
  return !impl_->reaped;
}

void InteractiveProcess::Event_DataAvailable() {
  if (auto handler = onDataAvailable_) handler();
}

void InteractiveProcess::Event_Completed() {
  if (auto handler = onCompleted_) handler();
}
