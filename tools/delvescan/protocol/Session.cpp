/*
 * Runs a dialogue over text lines: it reads an argument line, then a source line that adds to the
 * same arguments, and either scans the source for files or copies one range out of it. Scanners
 * are kept per combination of format options, so a repeated combination reuses the compiled one.
 * Two counters, bytes scanned and bad blocks, live as long as the session, so numbers printed for
 * a later range go on from the earlier ones. A failed range is reported as a line and the dialogue
 * returns to the prompt.
 */
#include "tools/delvescan/protocol/Session.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <unistd.h>

#include "base/Text.h"
#include "tools/common/OutputFile.h"
#include "tools/common/SourceFile.h"
#include "tools/delvescan/engine/Targets.h"
#include "tools/delvescan/formats/BuiltInFormats.h"
#include "tools/delvescan/formats/CustomFormats.h"

namespace delvescan {

namespace {

void Say(const std::string& line) { toolio::WriteLine(line); }

// Reads until a line with text arrives; blank lines (a stray line end) are
// not answers.
std::optional<std::string> NextAnswer(toolio::LineReader& in) {
  for (;;) {
    auto line = in.next();
    if (!line) return std::nullopt;
    std::string text(base::Trim(*line));
    if (!text.empty()) return text;
  }
}

// Turns scan callbacks into output lines. The base is the byte count of the ranges scanned
// earlier, so progress keeps rising over the run: with a base of 1000000, a callback of 4096
// prints 1004096. The source path is held by reference, so the string must outlive the listener.
class LineListener : public ScanListener {
 public:
  LineListener(uint64_t base, const std::string& source) : base_(base), source_(source) {}
  void found(const Found& f) override { Say(FoundLine(f.start, f.length, f.label(), !f.estimated, source_)); }
  void progress(uint64_t done) override { Say("Delvemark," + std::to_string(base_ + done) + ",FilesCreated"); }

 private:
  uint64_t base_;
  const std::string& source_;
};

// Reports each unreadable block of a source as it is met, counted over the
// whole run, and adds the source's count to the run's once the work on it
// ends, however it ends.
class BadBlockReport {
 public:
  BadBlockReport(DeviceSource& source, uint64_t& runCount) : source_(source), runCount_(runCount) {
    // The lambda copies the run's count as it stands now and adds the source's own count to it:
    // after 3 bad blocks in earlier ranges, the second one here prints 5. The shared counter must
    // stay unchanged until the destructor, or blocks would be counted twice.
    source.onBadBlock = [before = runCount](uint64_t n) { Say("Delvemark,BadBlock," + std::to_string(before + n)); };
  }
  // Runs on an exception as well, so blocks met before a failure still count. The source is read
  // here and has to be alive, which is why callers declare it before the report.
  ~BadBlockReport() { runCount_ += source_.badBlocks(); }
  BadBlockReport(const BadBlockReport&) = delete;
  BadBlockReport& operator=(const BadBlockReport&) = delete;

 private:
  DeviceSource& source_;
  uint64_t& runCount_;
};

}  // namespace

std::string FoundLine(uint64_t start, uint64_t length, const Label& label, bool exactEnd, const std::string& source) {
  // Commas separate the fields, so one inside the type would shift those after it. The source
  // comes last and its length is given earlier, so a path may hold commas. A line can read
  // Delvemark,4096,filefound,1000,jpg,JPEG,1,8,1,/dev/sdb.
  std::string type = label.name;
  for (auto& c : type)
    if (c == ',') c = ' ';
  return "Delvemark," + std::to_string(start) + ",filefound," + std::to_string(length) + "," +
         (label.ext.empty() ? std::string("none") : label.ext) + "," + type + "," + std::to_string(label.category) +
         "," + std::to_string(source.size()) + "," + (exactEnd ? "1" : "0") + "," + source;
}

Session::Session() : builtIn_(BuiltInFormats()) {}

int Session::run(toolio::LineReader& in) {
  for (;;) {
    Say("Delvemark,prompt:");
    auto line = NextAnswer(in);
    if (!line || *line == "q" || *line == "Q") break;
    Arguments args;
    if (auto err = ParseArguments(*line, args)) {
      Say("Delvemark,0,ArgumentError," + *err);
      continue;
    }
    if (args.help) {
      help();
      continue;
    }
    if (args.listFormats) {
      listFormats(args);
      continue;
    }
    Say("Delvemark,SourceFile,prompt:");
    auto src = NextAnswer(in);
    if (!src) break;
    if (auto err = ParseArguments(*src, args)) {
      Say("Delvemark,0,ArgumentError," + *err);
      continue;
    }
    // Errors end the current range but not the session. DeviceError is caught ahead of the general
    // handler because it has its own line prefix.
    try {
      if (!args.extractType.empty() && !args.outputPath.empty())
        extract(args);
      else
        scan(args);
    } catch (const DeviceError& e) {
      Say(std::string("FATALDISKERROR:") + e.what());
    } catch (const std::exception& e) {
      Say(std::string("Delvemark,0,Error,") + e.what());
    }
  }
  Say("Delvemark,0,Finished");
  return 0;
}

FormatList Session::listFor(const Arguments& a) {
  // A list for which ReadFormatList gives no value falls through to the default one, as an empty
  // option does; no line is printed for it.
  if (!a.formatList.empty())
    if (auto list = ReadFormatList(a.formatList)) return *list;
  return DefaultFormatList(builtIn_);
}

const std::vector<std::unique_ptr<Format>>& Session::customFor(const std::string& path) {
  // The outcome of a failed load is stored too, so a path is tried and warned about once per
  // session, and a file changed later is not read again. The returned reference stays valid
  // because std::map does not move its elements on insertion.
  auto it = custom_.find(path);
  if (it == custom_.end()) {
    std::string error;
    auto formats = path.empty() ? std::vector<std::unique_ptr<Format>>{} : LoadCustomFormats(path, &error);
    // The scan goes on with the built-in formats; the line says why the custom ones are missing.
    if (!error.empty()) Say("Delvemark,0,Warning," + error);
    it = custom_.emplace(path, std::move(formats)).first;
  }
  return it->second;
}

Scanner& Session::scannerFor(const Arguments& a) {
  // The newlines keep the parts apart in the key. The sixth flag is left out because it changes
  // how a range is read, not which formats are looked for.
  std::string key = a.categories() + "\n" + a.formatList + "\n" + a.customFormats;
  auto& slot = scanners_[key];
  // Empty for a new key, and still empty if an earlier build threw, in which case it is tried
  // again. Warnings are printed while building, so reuse does not repeat them.
  if (!slot) {
    auto targets = SelectTargets(builtIn_, listFor(a), a.categories());
    for (auto& t : CustomTargets(customFor(a.customFormats))) targets.push_back(std::move(t));
    slot = std::make_unique<Scanner>(std::move(targets));
    for (const auto& w : slot->warnings()) Say("Delvemark,0,Warning," + w);
  }
  return *slot;
}

void Session::scan(const Arguments& a) {
  if (a.source.empty()) throw DeviceError("no source given");
  Scanner& scanner = scannerFor(a);
  DeviceSource source(a.source, a.blockSize.value_or(512));
  if (!source.sized() && !a.length && !a.deviceSize)
    throw DeviceError("the size of " + a.source + " cannot be read: a length (-l) or device size (-t) is needed");
  BadBlockReport badBlocks(source, badBlocks_);
  ScanRequest rq;
  rq.start = a.offset.value_or(0);
  rq.deviceEnd = a.deviceSize.value_or(source.size());
  // Keeps the subtraction from wrapping when the start lies past the end, which gives an empty
  // range. Otherwise the length is cut to what is left: start 1000, device end 5000 and -l 10000
  // give 4000.
  const uint64_t left = rq.deviceEnd > rq.start ? rq.deviceEnd - rq.start : 0;
  rq.length = a.length ? std::min(*a.length, left) : left;
  // rfind from position 0 is a prefix test, so a media kind starting with CD gives 2048-byte
  // blocks unless -b sets another size.
  rq.blockSize = a.blockSize.value_or(a.media.rfind("CD", 0) == 0 ? 2048 : 512);
  if (rq.blockSize == 0) rq.blockSize = 512;
  rq.byteByByte = a.byteByByte();
  source.readAhead = rq.byteByByte;
  LineListener listener(scanned_, a.source);
  scanner.scan(source, rq, listener);
  // Progress counts what was really read: a range past the device's end, or
  // a device that ended early, is not scanned there.
  const uint64_t reach = std::min(source.endedAt(), source.size());
  // A request of 1000000 bytes at offset 0 on a device that ended at 600000 adds 600000. An
  // exception from the scan skips this, so a failed range adds nothing to the total.
  const uint64_t covered = std::min(rq.length, reach > rq.start ? reach - rq.start : 0);
  scanned_ += covered;
  Say("Delvemark," + std::to_string(scanned_) + ",FilesCreated");
}

void Session::listFormats(const Arguments& a) {
  std::string flags = a.flags.empty() ? "11111" : a.categories();
  Say("Delvemark,1,TypesList,Start");
  // Works on the targets directly without a scanner, so nothing is compiled or cached, and custom
  // formats are not listed.
  auto targets = SelectTargets(builtIn_, listFor(a), flags);
  for (const auto& t : targets)
    for (const auto& l : t.labels)
      if (l.admitted) Say("Delvemark,1,FileType," + l.name);
  Say("Delvemark,1,TypesList,End");
}

void Session::extract(const Arguments& a) {
  // The kind is looked up by the name the scan reported.
  Label label{"", a.extractType, "", 0, true};
  // These defaults stand when no label matches: an unknown type is still copied, and its found
  // line has the exact flag at 1.
  bool exact = true;
  bool known = false;
  auto consider = [&](const std::vector<Target>& targets) {
    for (const auto& t : targets)
      for (const auto& l : t.labels)
        if (!known && strcasecmp(l.name.c_str(), a.extractType.c_str()) == 0) {
          label = l;
          exact = t.format->info().exactEnd;
          known = true;
        }
  };
  Arguments all = a;
  // The type is searched in all five categories whatever -x said. The change is made on a copy,
  // and the key equals that of a full scan with the same lists, so its scanner is reused.
  all.flags = "11111";
  consider(scannerFor(all).targets());

  const uint64_t start = a.offset.value_or(0);
  // Written as a subtraction so that the test itself cannot overflow; after it, start + length
  // fits in 64 bits, which the error text below relies on.
  if (!a.length || start > UINT64_MAX - *a.length) {
    Say("Delvemark,0,ArgumentError,an extraction needs the file's start (-o) and length (-l)");
    return;
  }
  const uint64_t length = *a.length;
  DeviceSource source(a.source, a.blockSize.value_or(512));
  BadBlockReport badBlocks(source, badBlocks_);
  const uint64_t end = std::min(a.deviceSize.value_or(source.size()), source.size());
  // With a source of 10000 bytes, start 9000 and length 4000, 1000 bytes are available; they are
  // copied and the shortfall is reported afterwards. -t can lower the end but not raise it past
  // the source's size.
  const uint64_t available = start < end ? std::min(length, end - start) : 0;

  // As root, written only where the user could (no link on the way, the
  // user's own empty file, or a new one); never over an existing file.
  std::string why;
  int out = toolio::OpenOutputFile(a.outputPath, &why, toolio::IfMissing::Create);
  if (out < 0) {
    Say("Delvemark,0,Error,OutputRefused," + a.outputPath + ": " + why);
    return;
  }
  std::vector<char> buf(ByteSource::kBlockBytes);
  uint64_t copied = 0;
  while (copied < available) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), available - copied));
    size_t got = source.read(start + copied, buf.data(), want);
    if (got == 0) break;
    if (!toolio::WriteAll(std::string_view(buf.data(), got), out)) {
      ::close(out);
      Say("Delvemark,0,Error,cannot write " + a.outputPath + ": " + std::strerror(errno));
      return;
    }
    copied += got;
  }
  ::close(out);
  // A copy cut short is not the file the scan found: an error, as the
  // extraction tool reports it, with what exists left in the file.
  if (copied < length) {
    Say("FATALDISKERROR:" + toolio::SourceEndsText(a.source, start < end ? start + copied : end, start + length));
    return;
  }
  // Reached only after the full length was copied, so this line marks success.
  Say(FoundLine(start, length, label, exact, a.source));
}

void Session::help() {
  std::istringstream text(HelpText(builtIn_));
  std::string line;
  while (std::getline(text, line)) Say(line);
}

std::string HelpText(const std::vector<std::unique_ptr<Format>>& formats) {
  std::ostringstream o;
  o << "Delvescan: finds files on a device by their content.\n"
       "It takes no arguments. It prints \"Delvemark,prompt:\" and reads one argument line (\"q\" or the end of\n"
       "input ends it), then prints \"Delvemark,SourceFile,prompt:\" and reads \"-d <path>//\".\n"
       "Options, in any order: -v scan; -o start; -l length; -t device size (the scan stops there);\n"
       "-b block size (a fast scan looks for file starts only at its multiples, counted from the start of the\n"
       "device; unreadable blocks are counted in it); -x five category flags and an optional sixth \"1\" for a\n"
       "byte-by-byte scan; -e media kind (disk or CD); -a <format list>//; -c <custom-format file>//; -z list the\n"
       "formats of the flagged categories; -h <type>// with -p <output file>// copies the file of that type at\n"
       "-o/-l into the output file (created, or an empty file of the user's; no symbolic link on its path; a\n"
       "range the source does not hold whole is an error); -u, -w and -s are accepted and change nothing;\n"
       "-? prints this text. Sources must be disk images or block devices; a line over 64 KiB is dropped.\n"
       "Categories: 1 pictures, 2 documents and archives, 4 audio and video, 0 everything else;\n"
       "category 3 holds every format, so the flags 00010 (and 11111) look for all of them.\n"
       "False finds: every format checks its header and its structure, so random data is rarely taken for a\n"
       "file. Untagged MP3 audio needs eight consecutive frames and HTML/XML need 32 bytes of text before\n"
       "their end is looked for; in random data either is expected less than once in many gigabytes.\n"
       "A fast scan that misses an MP3 starting between blocks may report the rest of it from a later frame.\n"
       "A file cut short whose end is a footer or the end of its structure is not reported (its end never\n"
       "comes); HTML/XML, Ogg streams and old RAR archives are reported as estimates up to where they stop.\n"
       "A length is exact (and the span is stepped over) only where the file's own structure was checked up\n"
       "to its end: a footer, a checksum, or a walk of its parts that lands there. Where only a header states\n"
       "it (BMP, PSD, SQLite, RIFF, box and EBML files whose last part is large) it is an estimate, and files\n"
       "inside that span are still looked for: a fragmented file's header covers clusters of other files.\n"
       "A FLAC stream whose last CRC ends in a zero byte and is followed by zeros comes out one byte short.\n"
       "Found-file lines: Delvemark,<start>,filefound,<length>,<extension>,<type>,<category>,\n"
       "<length of the source>,<1 exact end | 0 estimated>,<source>.\n"
       "Formats (name [extension], category, largest length, how the end is found):\n";
  // The list is generated from the formats passed in, one line per kind; kinds of one format share
  // its largest length and end rule.
  for (const auto& f : formats) {
    const auto& info = f->info();
    for (const auto& k : info.kinds)
      o << "  " << k.name << " [" << k.ext << "], category " << k.category << ", up to " << info.maxLength / MiB
        << " MiB, end " << info.endRule << "\n";
  }
  o << "Custom formats from -c: found by their start identifier; they end at their end identifier (and its\n"
       "extra bytes), searched for up to their max: kilobytes; estimated when no end identifier is given.\n"
       "A custom-format file that cannot be read, opened or parsed, and a custom format whose start is only\n"
       "zero bytes, are left out with a warning line; the scan goes on with the other formats.\n";
  return o.str();
}

}  // namespace delvescan
