#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// The tests' fake sudo (tests/shell/fake-sudo) first on PATH for the life of
// the object, knowing `password`, with its record kept in `folder` (made when
// missing); PATH is put back and the fake's folder forgotten afterwards.
class FakeSudoOnPath {
 public:
  FakeSudoOnPath(const std::string& folder, const std::string& password) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/secret") << password;
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    const char* source = std::getenv("LQ_SOURCE_DIR");
    ::setenv("PATH", ((source ? source : ".") + std::string("/tests/shell/fake-sudo:") + oldPath_).c_str(), 1);
    ::setenv("FAKE_SUDO_DIR", folder.c_str(), 1);
  }
  ~FakeSudoOnPath() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("FAKE_SUDO_DIR");
  }
  FakeSudoOnPath(const FakeSudoOnPath&) = delete;
  FakeSudoOnPath& operator=(const FakeSudoOnPath&) = delete;

 private:
  std::string oldPath_;
};

}  // namespace testsupport
