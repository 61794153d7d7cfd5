#include <csignal>

#include "tools/common/LineIO.h"
#include "tools/delvescan/protocol/Session.h"

int main() {
  // An interrupt ends the scanner at once, whatever it is doing.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
  toolio::LineReader in(
      0, [](uint64_t bytes) { toolio::WriteLine("Delvemark,0,Error," + toolio::DroppedLineText(bytes)); });
  delvescan::Session session;
  return session.run(in);
}
