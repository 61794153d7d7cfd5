#include <csignal>

#include "tools/common/LineIO.h"
#include "tools/delvescan/protocol/Session.h"

int main() {
  // An interrupt ends the scanner at once, whatever it is doing.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
  toolio::LineReader in(0);
  delvescan::Session session;
  return session.run(in);
}
