/*
 * Runs a shell script that makes a disk image and a tab-separated manifest, then loads the
 * manifest as records that recovered data can be checked against. BuildRecoveryImage hands both
 * paths to the script, waits for it, and sorts the outcome into a skip, an error or a filled
 * RecoveryImage, parsing through ReadManifest. The two hash functions work independently of the
 * build, on a path the caller names, so digests of a device or byte range can be compared with the
 * manifest's.
 */
#include "tests/e2e/RecoveryImage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace e2e {

std::vector<ManifestFile> RecoveryImage::Deleted(const std::string& partition) const {
  std::vector<ManifestFile> gone;
  for (const ManifestFile& file : files)
    if (file.deleted && file.partition == partition) gone.push_back(file);
  return gone;
}

namespace {

std::string Hex(QCryptographicHash& hash) { return hash.result().toHex().toStdString(); }

}  // namespace

std::optional<std::vector<ManifestFile>> ReadManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<ManifestFile> files;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const QStringList fields = QString::fromStdString(line).split('\t');
    // Empty fields still count, as split keeps them. One line with any other number of fields
    // rejects the whole manifest rather than yielding a partial list.
    if (fields.size() != 8) return std::nullopt;
    ManifestFile file;
    file.partition = fields[0].toStdString();
    file.path = fields[1].toStdString();
    file.extension = fields[2].toStdString();
    file.size = fields[3].toULongLong();
    file.sha256 = fields[4].toStdString();
    file.deleted = fields[5] == "deleted";
    if (fields[6] != "-") file.nameHint = fields[6].toStdString();
    files.push_back(file);
  }
  return files;
}

std::optional<RecoveryImage> BuildRecoveryImage(const std::string& folder, int groups, std::string* skipReason,
                                                std::string* error) {
  const char* source = std::getenv("LQ_SOURCE_DIR");
  if (!source || !*source) {
    *skipReason = "LQ_SOURCE_DIR is not set: run through ctest";
    return std::nullopt;
  }
  RecoveryImage image;
  image.path = folder + "/disk.img";
  const std::string manifest = folder + "/manifest.tsv";
  QProcess build;
  build.setProcessChannelMode(QProcess::MergedChannels);
  build.start(
      QString::fromStdString(std::string(source) + "/tests/e2e/build-recovery-image.sh"),
      {"--sets", QString::number(groups), QString::fromStdString(image.path), QString::fromStdString(manifest)});
  // Making a few dozen files takes a minute on a busy machine.
  if (!build.waitForFinished(15 * 60 * 1000)) {
    build.kill();
    // Waits for the killed process to end, so the message below includes its last output.
    build.waitForFinished();
    *error = "the image builder did not finish: " + build.readAll().toStdString();
    return std::nullopt;
  }
  const std::string output = build.readAll().toStdString();
  // Exit code 77 means a skip and must be tested before the general non-zero check, which would
  // report it as a failure.
  if (build.exitStatus() == QProcess::NormalExit && build.exitCode() == 77) {
    *skipReason = output;
    return std::nullopt;
  }
  if (build.exitStatus() != QProcess::NormalExit || build.exitCode() != 0) {
    *error = "the image builder failed: " + output;
    return std::nullopt;
  }
  auto files = ReadManifest(manifest);
  // A manifest of only comments parses to an empty list; accepting it would let checks that loop
  // over the files pass without testing anything.
  if (!files || files->empty()) {
    *error = "the manifest " + manifest + " is unreadable";
    return std::nullopt;
  }
  image.files = std::move(*files);
  image.manifest = manifest;
  return image;
}

std::string Sha256OfFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return Hex(hash);
}

std::string Sha256OfRange(const std::string& path, uint64_t offset, uint64_t length) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly) || !file.seek(static_cast<qint64>(offset))) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  uint64_t left = length;
  while (left > 0) {
    // Reads at most 1 MiB at a time: 2,500,000 bytes take two full chunks and one of 402,848, if
    // no read comes up short.
    const QByteArray chunk = file.read(static_cast<qint64>(std::min<uint64_t>(left, 1 << 20)));
    if (chunk.isEmpty()) return {};
    hash.addData(chunk);
    left -= static_cast<uint64_t>(chunk.size());
  }
  return Hex(hash);
}

}  // namespace e2e
