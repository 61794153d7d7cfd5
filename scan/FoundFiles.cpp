/*
 * Keeps found files in arrival order and sorts them through a separate index of start and id, so a
 * record stays put when one with a lower start comes later. Add checks the names, interns type and
 * source, looks for a repeat among records of equal start and only then appends. The counts per
 * type are indexed by the type pool's keys, so the two must be emptied together, as Clear does.
 */
#include "scan/FoundFiles.h"

namespace {

constexpr size_t kLongestName = 255;

// Only A to Z change, so letters outside ASCII that differ in case still count as different.
void FoldInto(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

}  // namespace

// "JPG" and then "jpg" get numbers 0 and 1 but share key 0, whose first text stays number 0.
uint32_t FoundFiles::TextPool::Intern(const String& text) {
  const std::string& bytes = text.bytes();
  if (auto hit = exact_.find(std::string_view(bytes)); hit != exact_.end()) return hit->second;
  const auto number = static_cast<uint32_t>(texts_.size());
  FoldInto(scratch_, bytes);
  // KeyCount() is taken before firstOfKey_ grows, so a new key is the index its entry gets next.
  auto [folded, isNew] = folded_.try_emplace(scratch_, KeyCount());
  if (isNew) firstOfKey_.push_back(number);
  texts_.push_back(text);
  keys_.push_back(folded->second);
  exact_.emplace(bytes, number);
  return number;
}

uint32_t FoundFiles::TextPool::FindKey(const String& text) const {
  std::string folded;
  FoldInto(folded, text.bytes());
  auto hit = folded_.find(std::string_view(folded));
  return hit == folded_.end() ? KeyCount() : hit->second;
}

void FoundFiles::TextPool::Clear() {
  texts_.clear();
  keys_.clear();
  firstOfKey_.clear();
  exact_.clear();
  folded_.clear();
}

bool FoundFiles::IsUsableName(std::string_view text) {
  if (text.size() > kLongestName) return false;
  if (text.find('/') != std::string_view::npos || text.find("..") != std::string_view::npos) return false;
  for (char c : text) {
    // Without the cast, bytes above 127 would be negative where char is signed, and be refused as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || c == ',') return false;
  }
  return true;
}

FoundFiles::AddResult FoundFiles::Add(const String& extension, const String& type, uint64_t start, uint64_t length,
                                      const String& source) {
  AddResult result;
  if (!IsUsableName(type.bytes()) || !IsUsableName(extension.bytes())) {
    ++refused_;
    return result;
  }
  // A repeat may leave a new spelling in the pools but no new key, so typeCounts_ still matches
  // the type keys.
  const uint32_t typeNumber = types_.Intern(type);
  const uint32_t sourceNumber = sources_.Intern(source);
  result.typeKey = types_.Key(typeNumber);

  // Files of this start stand together in the index; one of them with the
  // same type and source makes this one a repeat.
  const uint32_t sourceKey = sources_.Key(sourceNumber);
  for (auto it = index_.LowerBound({start, 0}); it != index_.end() && it->start == start; ++it) {
    const Record& other = At(it->id);
    if (types_.Key(other.type) == result.typeKey && sources_.Key(other.source) == sourceKey) {
      result.outcome = Outcome::Duplicate;
      result.id = it->id;
      return result;
    }
  }

  const RecordId id = firstId_ + static_cast<RecordId>(records_.size());
  records_.push_back(Record{start, length, typeNumber, extensions_.Intern(extension), sourceNumber, 0});
  // A new id is the highest, so it goes after every file of the same start.
  index_.Insert({start, id});
  if (typeCounts_.size() <= result.typeKey) typeCounts_.resize(result.typeKey + 1, 0);
  result.firstOfType = typeCounts_[result.typeKey]++ == 0;
  result.outcome = Outcome::Added;
  result.id = id;
  return result;
}

void FoundFiles::Clear() {
  // This must come before the records are cleared: after 5 records from id 0, the next id is 5 and
  // Has refuses 0 to 4.
  firstId_ += static_cast<RecordId>(records_.size());
  records_.clear();
  index_.Clear();
  types_.Clear();
  extensions_.Clear();
  sources_.Clear();
  typeCounts_.clear();
}

bool FoundFiles::Has(RecordId id) const { return id >= firstId_ && id - firstId_ < records_.size(); }

// The id is not checked here; it must be one that Has accepts.
void FoundFiles::SetFlag(RecordId id, uint8_t flag, bool on) {
  Record& record = records_[id - firstId_];
  record.flags = on ? (record.flags | flag) : (record.flags & ~flag);
}

void FoundFiles::ClearFlags() {
  for (Record& record : records_) record.flags = 0;
}

RecordId FoundFiles::FromHighest(size_t count) const {
  if (count >= index_.Size()) return kNoRecord;
  auto it = index_.end();
  // One step more than count, because end() lies past the highest record.
  for (size_t i = 0; i <= count; ++i) --it;
  return it->id;
}

size_t FoundFiles::TypeCount(uint32_t typeKey) const { return typeKey < typeCounts_.size() ? typeCounts_[typeKey] : 0; }

size_t FoundFiles::TypeCount(const String& type) const { return TypeCount(types_.FindKey(type)); }

String FoundFiles::TypeName(uint32_t typeKey) const {
  return typeKey < types_.KeyCount() ? types_.Text(types_.FirstOfKey(typeKey)) : String();
}
