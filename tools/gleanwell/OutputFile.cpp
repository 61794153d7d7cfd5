/*
 * Opens the path first and runs its checks on the resulting descriptor, so the file examined is
 * the very one the caller writes to, even if the path is changed meanwhile.
 */
#include "tools/gleanwell/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenOutputFile(const std::string& path, std::string* why) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = errno == ELOOP ? "is a symbolic link" : std::string(std::strerror(errno));
    return -1;
  }
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
  } else if (st.st_size != 0) {
    problem = "is not empty";
  } else if (st.st_nlink != 1) {
    problem = "has more than one link";
  }
  // Non-blocking mode served only the open, which could otherwise wait on a FIFO; the caller gets
  // a blocking descriptor.
  if (problem.empty()) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) problem = std::strerror(errno);
  }
  if (!problem.empty()) {
    ::close(fd);
    *why = problem;
    return -1;
  }
  return fd;
}
