#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Support.h"

// The application's readers of the stand-ins' output, written from what its
// device queries do with a command's text. The tests run the same command
// lines through bash and grep and read the answers with these.
namespace hosttest {

using Record = std::map<std::string, std::string>;

// The registry dump of the device-list builder: cut at "+-o"-free property
// blocks, normalised step by step, one record per block that names a device.
inline std::map<std::string, Record> ReadRegistryDump(std::string text) {
  ReplaceAll(text, "--\n", "");
  ReplaceAll(text, "|", "");
  ReplaceAll(text, " = ", "=");
  while (text.find("  ") != std::string::npos) ReplaceAll(text, "  ", " ");
  ReplaceAll(text, " \"", "");
  ReplaceAll(text, " {\n", "");
  ReplaceAll(text, "\"", "");
  ReplaceAll(text, " }", "\xE2\x80\xA2");
  std::map<std::string, Record> records;
  for (const std::string& block : SplitText(text, "\xE2\x80\xA2")) {
    size_t at = block.find("BSD Name=");
    if (at == std::string::npos) continue;
    std::string name = block.substr(at + 9, block.find('\n', at) - at - 9);
    Record& record = records[name];
    for (const std::string& line : SplitText(block, "\n")) {
      size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string key = TrimText(line.substr(0, equals)), value = line.substr(equals + 1);
      if (key == "IOMediaIcon") {
        std::string icon = value;
        size_t file = icon.find("IOBundleResourceFile=");
        icon = file == std::string::npos ? "" : icon.substr(file + 21);
        icon = icon.substr(0, icon.find('}'));
        value = icon.substr(0, icon.find(','));
      }
      record[key] = value;
    }
  }
  return records;
}

inline const char* kRegistryDump =
    "ioreg -c IOMedia -w 0 |grep BSD\\ Name -A 20 -B 20 | grep \\|\\ \\{ -A 30|grep \\|\\ \\} -B 30|grep -v +-o";

inline std::string RegistryNameCommand(const std::string& bsdName) {
  return std::string("ioreg -c IOMedia | grep \\\"BSD\\ Name\\\"\\ \\=\\ \\\"") + bsdName +
         "\\\" -B 20 | grep \\|\\ { -B 1 | grep \\<class";
}

inline std::string ReadRegistryName(const std::string& output) {
  std::vector<std::string> fields = SplitText(output, "+-o ");
  if (fields.size() < 2) return {};
  return TrimText(SplitText(fields[1], "<class ")[0]);
}

inline std::string SerialCommand(const std::string& registryClass, const std::string& model, const std::string& key) {
  return "ioreg -c " + registryClass + " | grep -A10 -B10 -e " + ShellWord(model) + " | grep " + ShellWord(key);
}

inline std::string ReadSerial(const std::string& output) {
  std::vector<std::string> fields = SplitText(output, "\"");
  return fields.size() >= 4 ? TrimText(fields[3]) : std::string();
}

inline std::string LeafCommand(const std::string& device) {
  return "ioreg -w 0 -c IOMedia |grep -A 25 -B 25 " + device + "|grep -B 40 \\|\\ \\}|grep -A 40 \\|\\ \\{|grep Leaf";
}

inline std::string ContentHintCommand(const std::string& device) {
  return "ioreg -w 0 -c IOMedia |grep -A 25 -B 25 -m 1 " + device +
         "|grep -B 40 \\|\\ \\}|grep -A 40 \\|\\ \\{|grep Content\\ Hint";
}

inline std::string FileSystemCommand(const std::string& device) {
  return "diskutil info " + device + "|grep File\\ System\\:";
}

// The file-system word of a device, asked as the common routines ask it:
// the leaf flag, then the content hint, then diskutil's file-system line.
inline std::string VolumeFormat(const std::string& device, const std::function<ShellResult(const std::string&)>& run) {
  std::string leaf = run(LeafCommand(device)).out;
  if (SplitText(leaf, "\n")[0].find("Yes") == std::string::npos) return "";
  std::vector<std::string> hintFields = SplitText(run(ContentHintCommand(device)).out, " = ");
  std::string hint = hintFields.size() > 1 ? hintFields[1] : "";
  ReplaceAll(hint, "\"", "");
  hint = TrimText(hint);
  if (hint == "Apple_HFS" || hint == "48465300-0000-11AA-AA11-00306543ECAC") return "applehfs";
  std::string line = run(FileSystemCommand(device)).out;
  if (line.find("MS-DOS") != std::string::npos) return "msdos";
  if (line.find("NTFS") != std::string::npos) return "ntfs";
  if (line.find("HFS+") != std::string::npos) return "applehfs";
  return "";
}

// The mount point of the first "mount" line naming the device.
inline std::string ReadMountPoint(const std::string& mountOutput, const std::string& devicePath) {
  for (const std::string& line : SplitText(mountOutput, "\n")) {
    if (line.find(devicePath) == std::string::npos) continue;
    std::string rest = line.substr(0, line.rfind('(') - 1);
    std::vector<std::string> parts = SplitText(rest, " on ");
    return parts.size() > 1 ? parts[1] : std::string();
  }
  return {};
}

// Fields 3, 4 and 5 of df's second line, blanks collapsed.
inline std::vector<std::string> ReadDfFields(const std::string& output) {
  std::vector<std::string> lines = SplitText(output, "\n");
  if (lines.size() < 2) return {};
  std::string line = lines[1];
  while (line.find("  ") != std::string::npos) ReplaceAll(line, "  ", " ");
  std::vector<std::string> fields = SplitText(line, " ");
  if (fields.size() < 5) return {};
  return {fields[2], fields[3], fields[4]};
}

}  // namespace hosttest
