#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The disk image of the end-to-end runs, made by build-recovery-image.sh
// beside this file (the benchmark uses the same script), and its manifest.
namespace e2e {

struct ManifestFile {
  std::string partition;  // "fat32" or "ext4"
  std::string path;       // inside the partition
  std::string extension;
  uint64_t size = 0;
  std::string sha256;
  bool deleted = false;
  std::string nameHint;  // what its metadata calls it; "" when it says nothing
};

struct RecoveryImage {
  std::string path;
  std::vector<ManifestFile> files;
  std::string manifest;  // the file the list was read from
  // The deleted files of one partition.
  std::vector<ManifestFile> Deleted(const std::string& partition) const;
};

// Builds the image into folder. nullopt with *skipReason set when this
// machine cannot (no root, no loop devices, a program missing), or with
// *error set when the build failed.
std::optional<RecoveryImage> BuildRecoveryImage(const std::string& folder, int groups, std::string* skipReason,
                                                std::string* error);

// The manifest's files; nullopt when it cannot be read whole.
std::optional<std::vector<ManifestFile>> ReadManifest(const std::string& path);

// sha256 in lower-case hex of a whole file or device, or of length bytes
// from offset of one; "" when they cannot be read whole.
std::string Sha256OfFile(const std::string& path);
std::string Sha256OfRange(const std::string& path, uint64_t offset, uint64_t length);

}  // namespace e2e
