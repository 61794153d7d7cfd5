#include "core/TypeValueClass.h"

#include <stdexcept>

#include "core/StringRoutines.h"
#include "platform/Thread.h"

using gKestrelmoorGlobals1::Prefs_MakeLine;
using gKestrelmoorGlobals1::Str_MakeLong;
using gKestrelmoorGlobals1::Str_ReturnLong;

gTypeValueClass::gTypeValueClass(const String& bagName) { gTypeValueClass::Constructor(bagName); }

void gTypeValueClass::Constructor(const String& bagName) { name = bagName; }

void gTypeValueClass::KeysChanged() {
  index_.clear();
  indexed_ = 0;
}

void gTypeValueClass::Reindex() const {
  index_.clear();
  indexed_ = 0;
  for (; indexed_ < types.size(); ++indexed_) index_.try_emplace(types[indexed_], indexed_);
}

std::optional<size_t> gTypeValueClass::Find(const String& key) const {
  if (indexed_ > types.size()) Reindex();
  // Keys appended since the last look-up; the first of equal keys wins.
  for (; indexed_ < types.size(); ++indexed_) index_.try_emplace(types[indexed_], indexed_);
  auto hit = index_.find(key);
  if (hit == index_.end()) return std::nullopt;
  if (hit->second < types.size() && types[hit->second] == key) return hit->second;
  Reindex();
  hit = index_.find(key);
  return hit == index_.end() ? std::nullopt : std::optional<size_t>(hit->second);
}

void gTypeValueClass::SetProperty(const String& key, const String& value) {
  // Give way before the search, never between the search and the change.
  if (!types.empty()) Thread::Yield();
  if (auto at = Find(key)) {
    values[*at] = value;
    return;
  }
  types.push_back(key);
  values.push_back(value);
}

String gTypeValueClass::GetProperty(const String& key) const {
  if (types.empty()) return String();
  Thread::Yield();
  if (auto at = Find(key)) return values[*at];
  return String();
}

int32_t gTypeValueClass::GetPropertyCount() const { return static_cast<int32_t>(types.size()) - 1; }

void gTypeValueClass::GetPropertyByIndex(int32_t index, String& key, String& value) const {
  if (index < 0) throw std::out_of_range("gTypeValueClass::GetPropertyByIndex: negative index");
  if (index > GetPropertyCount()) return;
  key = types[index];
  value = values[index];
}

String gTypeValueClass::SetPrefs() const {
  std::string out = Str_MakeLong(static_cast<uint32_t>(name.len())).bytes() + name.bytes();
  // The last index is read again on every pass: another thread may shorten
  // the bag while this one gives way.
  for (size_t i = 0; i < types.size(); ++i) {
    out += Prefs_MakeLine(types[i], values[i]).bytes();
    Thread::Yield();
  }
  return String::FromBytes(std::move(out));
}

void gTypeValueClass::GetPrefs(const String& data) {
  const int64_t length = data.len();
  // Str_ReturnLong reads a length field that the data cuts short as it reads
  // any short string: one or two bytes give their value, none or three give 0.
  auto readLength = [&](int64_t at) { return static_cast<int64_t>(Str_ReturnLong(data.mid(at, 4))); };

  int64_t pos = 1;
  const int64_t nameLength = readLength(pos);
  pos += 4;
  name = data.mid(pos, nameLength);
  pos += nameLength;

  types.clear();
  values.clear();
  KeysChanged();
  // Lengths are unsigned 32-bit counts, so pos stays far from overflowing; a
  // length past the end takes what remains and ends the parse after that pair.
  while (pos < length) {
    const int64_t keyLength = readLength(pos);
    pos += 4;
    String key = data.mid(pos, keyLength);
    pos += keyLength;
    const int64_t valueLength = readLength(pos);
    pos += 4;
    String value = data.mid(pos, valueLength);
    pos += valueLength;
    // Appended as read: a key that occurs twice stays twice, and look-ups
    // find the first.
    types.push_back(std::move(key));
    values.push_back(std::move(value));
    Thread::Yield();
  }
}
