#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder of our own under the system's temporary folder (mkdtemp, so
// no other process can have made it first), removed with everything in it
// when the test is done. path() ends in "/"; folder() is the same path
// without it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& stem = "lq-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string folder() const { return path_.empty() ? path_ : path_.substr(0, path_.size() - 1); }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace testsupport
