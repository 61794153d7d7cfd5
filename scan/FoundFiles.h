#pragma once

#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/String.h"
#include "scan/StartIndex.h"

// Identifies one found file for as long as the window lives: ids are handed
// out in arrival order and never reused, also not after Clear, so a row or a
// task that still holds an id from before a reset finds nothing rather than
// another file.
using RecordId = uint32_t;
inline constexpr RecordId kNoRecord = UINT32_MAX;

// The files a scan or an import found: one record each (start, length, type,
// extension, source, and the salvage's two flags), in ascending order of
// start, files of equal start in the order they came, and no two with the
// same start, type and source (type and source compared ignoring case).
//
// Adding a record and the duplicate test cost O(log n) through the ordered
// index of (start, id) (StartIndex); types, extensions and sources are kept once each and
// records refer to them by number, which keeps a record near 100 bytes.
// Nothing here yields, so an add is never seen half done.
//
// Type and extension come from outside (a tool's output, a results file) and
// later name folders and files and travel on a root tool's argument lines, so
// texts that could not do that safely are refused (see IsUsableName).
class FoundFiles {
 public:
  enum class Outcome { Added, Duplicate, Refused };
  struct AddResult {
    Outcome outcome = Outcome::Refused;
    RecordId id = kNoRecord;   // the new record, or the one it repeats
    uint32_t typeKey = 0;      // the record's type, one key for all its letter cases
    bool firstOfType = false;  // no record of this type (in any case) was there before
  };

  AddResult Add(const String& extension, const String& type, uint64_t start, uint64_t length, const String& source);
  // Empties the records; the refused count and the id sequence go on.
  void Clear();

  size_t Count() const { return index_.Size(); }
  bool Empty() const { return index_.Empty(); }
  bool Has(RecordId id) const;

  // A record's values; the id must be one that Has accepts.
  uint64_t Start(RecordId id) const { return At(id).start; }
  uint64_t Length(RecordId id) const { return At(id).length; }
  const String& Type(RecordId id) const { return types_.Text(At(id).type); }
  const String& Extension(RecordId id) const { return extensions_.Text(At(id).extension); }
  const String& Source(RecordId id) const { return sources_.Text(At(id).source); }
  uint32_t TypeKey(RecordId id) const { return types_.Key(At(id).type); }

  // The salvage's flags: the file belongs to the salvage that runs, and its
  // output file was begun. New records start with both false.
  bool Selected(RecordId id) const { return At(id).flags & kSelected; }
  bool Done(RecordId id) const { return At(id).flags & kDone; }
  void SetSelected(RecordId id, bool on) { SetFlag(id, kSelected, on); }
  void SetDone(RecordId id, bool on) { SetFlag(id, kDone, on); }
  void ClearFlags();

  // The records in ascending order of start.
  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = RecordId;
    using difference_type = std::ptrdiff_t;
    using pointer = const RecordId*;
    using reference = RecordId;
    Iterator() = default;
    RecordId operator*() const { return it_->id; }
    Iterator& operator++() { return ++it_, *this; }
    Iterator operator++(int) { return Iterator(it_++); }
    Iterator& operator--() { return --it_, *this; }
    Iterator operator--(int) { return Iterator(it_--); }
    bool operator==(const Iterator& other) const { return it_ == other.it_; }

   private:
    friend class FoundFiles;
    explicit Iterator(StartIndex::Iterator it) : it_(it) {}
    StartIndex::Iterator it_;
  };
  Iterator begin() const { return Iterator(index_.begin()); }
  Iterator end() const { return Iterator(index_.end()); }
  // The record count places from the highest start (0: the highest);
  // kNoRecord when there are not that many.
  RecordId FromHighest(size_t count) const;

  // Records per type, and the type as its first record wrote it.
  size_t TypeCount(uint32_t typeKey) const;
  size_t TypeCount(const String& type) const;
  String TypeName(uint32_t typeKey) const;

  // Records refused for their texts since the store was made.
  size_t RefusedCount() const { return refused_; }

  // A type or extension a record may carry: at most 255 bytes, no "/", no
  // "..", no comma, no control character (CR, LF and NUL included).
  static bool IsUsableName(std::string_view text);

 private:
  static constexpr uint8_t kSelected = 1, kDone = 2;
  struct Record {
    uint64_t start;
    uint64_t length;
    uint32_t type, extension, source;
    uint8_t flags;
  };

  // Texts kept once each. Every text has a number and a key; texts that differ
  // only in the case of their letters share the key.
  class TextPool {
   public:
    uint32_t Intern(const String& text);
    const String& Text(uint32_t number) const { return texts_[number]; }
    uint32_t Key(uint32_t number) const { return keys_[number]; }
    uint32_t KeyCount() const { return static_cast<uint32_t>(firstOfKey_.size()); }
    // The key of a text, or KeyCount() when no text of it was interned.
    uint32_t FindKey(const String& text) const;
    uint32_t FirstOfKey(uint32_t key) const { return firstOfKey_[key]; }
    void Clear();

   private:
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::vector<String> texts_;
    std::vector<uint32_t> keys_;
    std::vector<uint32_t> firstOfKey_;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> exact_;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> folded_;
    std::string scratch_;
  };

  const Record& At(RecordId id) const { return records_[id - firstId_]; }
  void SetFlag(RecordId id, uint8_t flag, bool on);

  std::deque<Record> records_;  // by id - firstId_
  RecordId firstId_ = 0;
  StartIndex index_;
  TextPool types_, extensions_, sources_;
  std::vector<size_t> typeCounts_;  // by type key
  size_t refused_ = 0;
};
