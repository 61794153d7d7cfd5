#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileType.h"
#include "platform/String.h"

// The results file: the found files of a scan as key/value records (the form
// of Prefs_MakeLine), five for each file, from the first byte to the last; no
// header, count, trailer or checksum. Files written by earlier versions load
// here, and what is written here loads in them: they skip keys they do not
// know, such as the device record this version puts first.

// One found file as the results file holds it.
struct SavedRecord {
  String extension;
  String type;
  uint64_t start = 0;
  uint64_t length = 0;
  String source;
};

// The device the results were found on, so that an import can tell whether
// they belong to the device it is reading.
struct SavedDevice {
  uint64_t size = 0;
  String serial;
  String title;    // the drive's title, for the user: not what tells devices apart
  String backing;  // the file behind a loop device; "" for any other device
};

namespace SavedResults {

// The results file as a document kind: the name the file dialogs offer it
// under and the desktop knows it by, its extension and its old type codes.
FileType DocumentType();

// Record keys, compared ignoring case when read.
inline constexpr std::string_view kExtensionKey = "array_extension";
inline constexpr std::string_view kTypeKey = "array_type";
inline constexpr std::string_view kStartKey = "array_start";
inline constexpr std::string_view kLengthKey = "array_length";
inline constexpr std::string_view kSourceKey = "array_source";
inline constexpr std::string_view kDeviceKey = "device_identity";

// The five records of one file (extension, type, start, length, source;
// numbers as 8 big-endian bytes), appended to out.
void AppendRecord(std::string& out, const SavedRecord& record);
// The device record: its value is itself key/value records ("size" as 8
// big-endian bytes, "serial", "title", "backing").
String DeviceRecord(const SavedDevice& device);

}  // namespace SavedResults

// Reads a results file from its bytes, given in pieces of any size; what it
// holds is to be used only once the whole file has proved sound: a length field
// that reaches past the file's end, or a file that ends inside a record, makes
// it damaged. Every length is checked against the bytes the file has left
// before anything is kept for it, so a damaged length never makes memory
// grow.
//
// Reading rules of the format: records come in any order; a file is complete
// at each "array_source" record and takes the extension, type, start and
// length read last (empty texts and 0 before any); a start or length of 1, 2,
// 4 or 8 bytes is a big-endian number, of any other size 0; records after the
// last "array_source" are dropped, and unknown keys skipped.
class SavedResultsReader {
 public:
  // fileSize: the bytes the file holds; exactly that many must be fed.
  explicit SavedResultsReader(uint64_t fileSize);

  // The next bytes of the file; false once the file is known to be damaged.
  bool Feed(std::string_view bytes);
  // After the last bytes: true when the file is sound (ended on a record's
  // end, after exactly the bytes its size gave).
  bool Finish();

  bool Damaged() const { return damaged_; }
  uint64_t BytesRead() const { return fed_; }
  // The files read so far; whole and final only after Finish returned true.
  size_t Count() const { return records_.size(); }
  SavedRecord Record(size_t index) const;
  uint64_t Start(size_t index) const { return records_[index].start; }
  uint64_t Length(size_t index) const { return records_[index].length; }
  // The device record, when the file has a sound one.
  const std::optional<SavedDevice>& Device() const { return device_; }
  // Records whose key is none of the known ones.
  uint64_t SkippedRecords() const { return skipped_; }

 private:
  // A file as kept: its texts by number, since a results file repeats a few
  // types, extensions and sources many times.
  struct Packed {
    uint64_t start;
    uint64_t length;
    uint32_t extension, type, source;
  };
  class TextPool {
   public:
    uint32_t Intern(std::string_view bytes);
    const std::string& Text(uint32_t number) const { return texts_[number]; }

   private:
    std::deque<std::string> texts_;  // a deque, so that the views below stay valid
    std::unordered_map<std::string_view, uint32_t> numbers_;
  };

  // Takes every whole record at the front of bytes; returns the bytes used.
  size_t TakeRecords(std::string_view bytes);
  void Take(std::string_view key, std::string_view value);

  uint64_t fileSize_;
  uint64_t fed_ = 0;       // bytes given to Feed
  uint64_t consumed_ = 0;  // bytes of whole records taken
  std::string pending_;    // a record begun but not yet whole
  bool damaged_ = false;
  Packed current_{0, 0, 0, 0, 0};
  TextPool texts_;
  std::deque<Packed> records_;  // grows without moving what it holds
  std::optional<SavedDevice> device_;
  uint64_t skipped_ = 0;
};
