/*
 * Runs the disk tool that a name asks for and returns its text and exit status. RunTool settles
 * the name and hands the arguments to one function per tool; apart from sync, these load a
 * HostState, from the machine or from a fixture, and pass it on to be formatted or, for disktool
 * -m, mounted. Arguments are checked before the state is loaded, so a wrong call costs no look at
 * the devices. Output is collected in a ToolResult, not printed here.
 */
#include "hosttools/Tools.h"

#include <cstdlib>

#include "base/Text.h"
#include "hosttools/DiskInfo.h"
#include "hosttools/Environment.h"
#include "hosttools/Fixture.h"
#include "hosttools/Ioreg.h"
#include "hosttools/LinuxSource.h"
#include "hosttools/MountTable.h"
#include "hosttools/Namespace.h"
#include "hosttools/ReadOnlyMount.h"
#include "hosttools/Text.h"

namespace hosttools {

namespace {

// How much of the machine a tool has to look inside. Reading the devices is
// what a call costs (every one of them opened and probed), and a device list
// makes a call per disk: a tool about one device reads only that disk.
struct Look {
  // By default all disks are read and probed; callers narrow this where they can.
  bool probe = true;
  int unit = -1;  // at 0 or above: only this disk and its partitions
};

// mount and df need no look inside the devices: the mount table names the file systems.
const Look kNoProbe{false};

// The disk a tool's argument names, and its partitions.
Look lookAt(const std::string& argument) {
  // "/dev/rdisk1s2" loses its folder and the r, and parses as unit 1, partition 2. The partition
  // is then dropped, because the look covers the whole disk.
  int unit = -1, partition = 0;
  std::string name = BaseName(argument);
  if (base::StartsWith(name, "r")) name = name.substr(1);
  // A name that does not parse leads to a full look, and the lookup that follows decides whether
  // it exists.
  if (!ParseBsdName(name, &unit, &partition)) return Look{};
  return Look{true, unit};
}

// A fixture takes precedence over the machine, and the look has no effect on it.
HostState loadState(const Look& look = Look{}) {
  std::string fixture = FixtureFromEnvironment();
  if (!fixture.empty()) {
    // The device folder from the environment counts only if its variable is set; otherwise the
    // fixture's own dev folder is used. Appending "dev/" relies on the fixture path ending in a
    // slash.
    std::string directory = std::getenv(kDeviceDirectoryVariable) ? DeviceDirectoryFromEnvironment() : fixture + "dev/";
    return LoadFromFixture(fixture, directory);
  }
  LinuxRoots roots;
  roots.probe = look.probe;
  roots.probeUnit = look.unit;
  return LoadFromLinux(DeviceDirectoryFromEnvironment(), roots);
}

ToolResult usage(const std::string& text) { return {"", text, 1}; }

ToolResult ioreg(const std::vector<std::string>& arguments) {
  IoregOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Moves the loop's index along with the value it returns, so the value is not taken for an
    // option in the next round. Null means the arguments ran out.
    auto next = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
    // The values of -w, -p and -k are consumed but have no effect; without this they would be read
    // as options and rejected.
    if (argument == "-c" || argument == "-n" || argument == "-w" || argument == "-p" || argument == "-k") {
      const std::string* value = next();
      if (!value) return usage("ioreg: option requires an argument -- " + argument.substr(1) + "\n");
      if (argument == "-c") options.className = *value;
      if (argument == "-n") options.objectName = *value;
    } else if (base::StartsWith(argument, "-w") || base::StartsWith(argument, "-c") ||
               base::StartsWith(argument, "-n")) {
      // The value may also be joined to its letter, as in "-cIOMedia"; a joined width is accepted
      // and ignored.
      if (base::StartsWith(argument, "-c")) options.className = argument.substr(2);
      if (base::StartsWith(argument, "-n")) options.objectName = argument.substr(2);
    } else if (argument == "-l" || argument == "-r" || argument == "-t" || argument == "-x" || argument == "-b") {
      // Layout switches: every object is already listed in full.
    } else {
      return usage("usage: ioreg [-lrtx] [-c class] [-n name] [-w width]\n");
    }
  }
  // The driver classes tell drives apart by their facts, not their contents.
  const bool media = options.className.empty() || options.className == "IOMedia";
  return {FormatIoreg(loadState(media ? Look{} : kNoProbe), options), "", 0};
}

ToolResult diskutil(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2 || (arguments[0] != "info" && arguments[0] != "information"))
    return usage("usage: diskutil info <device>\n");
  HostState state = loadState(lookAt(arguments[1]));
  std::string name = arguments[1];
  // A path inside the device folder is cut down to the bare name that Find is given. The error
  // message below still shows the argument as it was typed.
  if (base::StartsWith(name, state.deviceDirectory)) name = name.substr(state.deviceDirectory.size());
  const Device* device = state.Find(name);
  if (!device) return {"", "Could not find disk: " + arguments[1] + "\n", 1};
  return {FormatDiskInfo(state, *device), "", 0};
}

ToolResult disktool(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2 || (arguments[0] != "-g" && arguments[0] != "-m"))
    return usage("usage: disktool -g <device>   (volume encoding)\n       disktool -m <disk>     (mount read-only)\n");
  HostState state = loadState(lookAt(arguments[1]));
  // MountReadOnly looks up the name and reports a missing disk itself, so this branch comes before
  // the lookup used for -g.
  if (arguments[0] == "-m") {
    ToolResult result;
    result.status = MountReadOnly(state, arguments[1], RemovableMediaFolder(), result.out, result.err);
    return result;
  }
  const Device* device = state.Find(arguments[1]);
  if (!device) return {"", "disktool: " + arguments[1] + ": no such device\n", 1};
  return {FormatVolumeEncoding(state, *device), "", 0};
}

// Any argument is refused, so a caller that tries to mount something gets an error and not a
// listing that looks like success.
ToolResult mountTool(const std::vector<std::string>& arguments) {
  if (!arguments.empty())
    return usage("mount: this system lists mounted file systems only; use disktool -m to mount a disk read-only\n");
  return {FormatMountLines(loadState(kNoProbe)), "", 0};
}

// Sizes are counted in blocks of 512 bytes, or 1024 with -k. After "--", arguments are paths even
// if they begin with a dash, and a lone "-" is a path as well.
ToolResult df(const std::vector<std::string>& arguments) {
  unsigned blockBytes = 512;
  std::vector<std::string> paths;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      // Letters may be combined, as in "-kP". P and l are accepted without effect, and any other
      // letter ends the call.
      for (char flag : argument.substr(1)) {
        if (flag == 'k')
          blockBytes = 1024;
        else if (flag != 'P' && flag != 'l')
          return usage(std::string("df: illegal option -- ") + flag + "\nusage: df [-k] [file ...]\n");
      }
    } else {
      paths.push_back(argument);
    }
  }
  DfResult result = RunDf(loadState(kNoProbe), paths, blockBytes);
  return {result.out, result.err, result.status};
}

}  // namespace

// A name with a path works too: "/x/bin/df" acts as df. Under the name lq-hosttools, the first
// argument becomes the tool and is removed from the rest.
ToolResult RunTool(const std::string& name, const std::vector<std::string>& arguments) {
  std::string tool = BaseName(name);
  std::vector<std::string> rest = arguments;
  if (tool == "lq-hosttools") {
    if (rest.empty()) return usage("usage: lq-hosttools ioreg|diskutil|disktool|mount|df|sync [arguments]\n");
    tool = rest.front();
    rest.erase(rest.begin());
  }
  // Recorded before the tool runs, so calls that end in a usage message are recorded as well.
  if (std::string fixture = FixtureFromEnvironment(); !fixture.empty()) RecordFixtureCall(fixture, tool, rest);
  if (tool == "ioreg") return ioreg(rest);
  if (tool == "diskutil") return diskutil(rest);
  if (tool == "disktool") return disktool(rest);
  if (tool == "mount") return mountTool(rest);
  if (tool == "df") return df(rest);
  if (tool == "sync") {
    // Brings the namespace folder in step once, numbering as a fresh run does.
    std::string directory = rest.empty() ? DeviceDirectoryFromEnvironment() : rest.front();
    // Reset has to come before Sync, since it creates the folder and clears the links of an
    // earlier run. The result of Sync says whether anything changed, not whether it worked, so the
    // listing is read back from the folder itself.
    NamespaceSync sync(directory);
    if (!sync.Reset()) return {"", "sync: cannot write " + directory + "\n", 1};
    sync.Sync();
    std::string listing;
    for (const NamespaceEntry& entry : ReadNamespace(directory))
      listing += entry.bsdName + " -> " + entry.target + "\n";
    return {listing, "", 0};
  }
  return usage("lq-hosttools: unknown tool " + tool + "\n");
}

}  // namespace hosttools
