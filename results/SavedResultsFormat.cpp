/*
 * Writes found files and their device as key/value records with length fields, and reads such a
 * file back from pieces of any size. Feed hands bytes to TakeRecords, which cuts off whole records
 * with SplitRecord and passes them to Take; Take updates current_ and stores a copy of it at each
 * source record. The start of an unfinished record waits in pending_ for the next Feed. Damage is
 * permanent: once damaged_ is set, Feed refuses more bytes and Finish returns false.
 */
#include "results/SavedResultsFormat.h"

#include "base/ByteOrder.h"
#include "core/StringRoutines.h"
#include "core/ToolLine.h"

using gKestrelmoorGlobals1::Prefs_AppendLine;
using gKestrelmoorGlobals1::Prefs_MakeLine;
using gKestrelmoorGlobals1::Str_MakeLongLong;
using gKestrelmoorGlobals1::Str_ReturnLong;
using ToolLine::EqualIgnoringCase;

namespace {

constexpr size_t kLengthField = 4;

const std::string_view kSizeKey = "size";
const std::string_view kSerialKey = "serial";
const std::string_view kTitleKey = "title";
const std::string_view kBackingKey = "backing";

void Append(std::string& out, std::string_view key, const String& value) { Prefs_AppendLine(out, key, value.bytes()); }

String Bytes(std::string_view bytes) { return String::FromBytes(bytes.data(), bytes.size()); }

// Short means that more bytes may still complete the record, Damaged that no further bytes can.
enum class Split { Whole, Short, Damaged };

// Splits the record at the front of bytes. room is what the file (or the
// enclosing value) has from that record's first byte on: a length that
// reaches past it is damage, known before the bytes it names arrive.
Split SplitRecord(std::string_view bytes, uint64_t room, std::string_view& key, std::string_view& value, size_t& used) {
  // The room is tested before the bytes at hand: with fewer than 4 bytes left in the file, waiting
  // for more would never help.
  if (room < kLengthField) return Split::Damaged;
  if (bytes.size() < kLengthField) return Split::Short;
  const uint64_t keyLength = base::ReadBe32(bytes.data());
  // The sums are 64-bit, so even the largest 32-bit length cannot wrap past this test. A "size"
  // record with an 8-byte number puts its value at 4 + 4 + 4 = 12 and uses 20 bytes; with a room
  // of 19 it is damaged.
  if (kLengthField + keyLength + kLengthField > room) return Split::Damaged;
  const uint64_t valueAt = kLengthField + keyLength + kLengthField;
  if (bytes.size() < valueAt) return Split::Short;
  const uint64_t valueLength = base::ReadBe32(bytes.data() + valueAt - kLengthField);
  if (valueAt + valueLength > room) return Split::Damaged;
  if (bytes.size() < valueAt + valueLength) return Split::Short;
  // Both are views into the caller's bytes, so they must be used or copied before that buffer
  // changes.
  key = bytes.substr(kLengthField, keyLength);
  value = bytes.substr(valueAt, valueLength);
  used = valueAt + valueLength;
  return Split::Whole;
}

// The device record's value; nullopt when its records do not fit it.
std::optional<SavedDevice> ReadDevice(std::string_view bytes) {
  SavedDevice device;
  while (!bytes.empty()) {
    std::string_view key, value;
    size_t used = 0;
    // The whole value is at hand, so its size is also the room, and a record that does not fit
    // comes back as Damaged rather than Short.
    if (SplitRecord(bytes, bytes.size(), key, value, used) != Split::Whole) return std::nullopt;
    // A repeated key overwrites the earlier value, an unknown one is passed over, and a missing
    // one leaves the field at its default.
    if (EqualIgnoringCase(key, kSizeKey))
      device.size = Str_ReturnLong(Bytes(value));
    else if (EqualIgnoringCase(key, kSerialKey))
      device.serial = Bytes(value);
    else if (EqualIgnoringCase(key, kTitleKey))
      device.title = Bytes(value);
    else if (EqualIgnoringCase(key, kBackingKey))
      device.backing = Bytes(value);
    bytes.remove_prefix(used);
  }
  return device;
}

}  // namespace

namespace SavedResults {

FileType DocumentType() { return {"Kestrelmoor Volume Archive", ".dat", "volA", "qvTm", "application/octet-stream"}; }

void AppendRecord(std::string& out, const SavedRecord& record) {
  Append(out, kExtensionKey, record.extension);
  Append(out, kTypeKey, record.type);
  Append(out, kStartKey, Str_MakeLongLong(record.start));
  Append(out, kLengthKey, Str_MakeLongLong(record.length));
  // The source goes last because the reader completes a file at this record; a field written after
  // it would count for the next file.
  Append(out, kSourceKey, record.source);
}

String DeviceRecord(const SavedDevice& device) {
  std::string value;
  Append(value, kSizeKey, Str_MakeLongLong(device.size));
  Append(value, kSerialKey, device.serial);
  Append(value, kTitleKey, device.title);
  Append(value, kBackingKey, device.backing);
  return Prefs_MakeLine(String(kDeviceKey), String::FromBytes(std::move(value)));
}

}  // namespace SavedResults

uint32_t SavedResultsReader::TextPool::Intern(std::string_view bytes) {
  if (auto known = numbers_.find(bytes); known != numbers_.end()) return known->second;
  const auto number = static_cast<uint32_t>(texts_.size());
  // The map's key must view the pool's own copy, not the caller's bytes, which may be gone after
  // this call.
  numbers_.emplace(texts_.emplace_back(bytes), number);
  return number;
}

SavedResultsReader::SavedResultsReader(uint64_t fileSize) : fileSize_(fileSize) {
  // Gives current_ valid text numbers before any record is read, so a source record that comes
  // first can still be looked up.
  current_.extension = current_.type = current_.source = texts_.Intern("");
}

SavedRecord SavedResultsReader::Record(size_t index) const {
  // The index is not checked; it must be below Count().
  const Packed& packed = records_[index];
  return {String::FromBytes(texts_.Text(packed.extension)), String::FromBytes(texts_.Text(packed.type)), packed.start,
          packed.length, String::FromBytes(texts_.Text(packed.source))};
}

bool SavedResultsReader::Feed(std::string_view bytes) {
  if (damaged_) return false;
  // Written as a subtraction so that it cannot overflow; fed_ never exceeds fileSize_, so it
  // cannot wrap either.
  if (bytes.size() > fileSize_ - fed_) {
    // More bytes than the file had when it was measured: it changed under us.
    damaged_ = true;
    return false;
  }
  fed_ += bytes.size();
  if (pending_.empty()) {
    // With nothing pending, records are taken straight from the caller's bytes and just the
    // unfinished tail is copied.
    bytes.remove_prefix(TakeRecords(bytes));
    if (!damaged_) pending_.assign(bytes);
  } else {
    pending_.append(bytes);
    // The erase comes after TakeRecords has returned, when no view into pending_ is in use any
    // more.
    pending_.erase(0, TakeRecords(pending_));
  }
  if (damaged_) pending_.clear();
  return !damaged_;
}

size_t SavedResultsReader::TakeRecords(std::string_view bytes) {
  size_t taken = 0;
  while (taken < bytes.size()) {
    std::string_view key, value;
    size_t used = 0;
    // The room counts from this record's first byte to the file's end, including bytes not yet
    // fed: in a file of 100 bytes with 40 consumed, a record claiming 61 is damaged however few
    // have arrived.
    const Split split = SplitRecord(bytes.substr(taken), fileSize_ - consumed_, key, value, used);
    if (split == Split::Short) break;
    if (split == Split::Damaged) {
      damaged_ = true;
      break;
    }
    Take(key, value);
    if (damaged_) break;
    taken += used;
    consumed_ += used;
  }
  return taken;
}

void SavedResultsReader::Take(std::string_view key, std::string_view value) {
  if (EqualIgnoringCase(key, SavedResults::kExtensionKey)) {
    current_.extension = texts_.Intern(value);
  } else if (EqualIgnoringCase(key, SavedResults::kTypeKey)) {
    current_.type = texts_.Intern(value);
  } else if (EqualIgnoringCase(key, SavedResults::kStartKey)) {
    current_.start = Str_ReturnLong(Bytes(value));
  } else if (EqualIgnoringCase(key, SavedResults::kLengthKey)) {
    current_.length = Str_ReturnLong(Bytes(value));
  } else if (EqualIgnoringCase(key, SavedResults::kSourceKey)) {
    current_.source = texts_.Intern(value);
    // current_ is not reset, so a file that lacks a record inherits the previous file's value: two
    // source records in a row give two files with the same start and length.
    records_.push_back(current_);
  } else if (EqualIgnoringCase(key, SavedResults::kDeviceKey)) {
    device_ = ReadDevice(value);
    if (!device_) damaged_ = true;
  } else {
    ++skipped_;
  }
}

bool SavedResultsReader::Finish() {
  // Too few bytes also count as damage, as when the file shrank while being read. A file of 0
  // bytes passes, with Count() at 0.
  if (fed_ != fileSize_ || !pending_.empty()) damaged_ = true;
  return !damaged_;
}
