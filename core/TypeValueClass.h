#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/String.h"

// A named, ordered bag of String key/value pairs: a drive record, a found
// file's description, anything passed around as "key = value".
//
// Keys compare ignoring case and occur once through SetProperty; a key keeps
// the letter case it was first stored with. Pairs stay in the order their keys
// were first set, and that is the order of the index-based accessors. A
// missing key reads as "", and GetPropertyCount gives the last index (-1 when
// empty), so callers loop from 0 to it inclusive.
//
// Looking a key up does not walk the pairs: a hashed index beside the two
// arrays keeps bags of a few hundred keys cheap, whichever thread asks. A
// keyed look-up still gives way to the other cooperative threads once.
class gTypeValueClass {
 public:
  gTypeValueClass() = default;
  explicit gTypeValueClass(const String& name);
  virtual ~gTypeValueClass() = default;

  String name;

  virtual void SetProperty(const String& key, const String& value);
  virtual String GetProperty(const String& key) const;
  // Replaces the name and every pair by those of a serial form from SetPrefs.
  virtual void GetPrefs(const String& data);
  // The serial form: the name as a key/value-record length and bytes, then
  // each pair as a key/value record. No header, count or terminator.
  virtual String SetPrefs() const;
  virtual void Constructor(const String& name);
  virtual int32_t GetPropertyCount() const;
  // Fills key and value with the pair at index when index is at most the last
  // index; leaves them alone otherwise. A negative index throws
  // std::out_of_range.
  virtual void GetPropertyByIndex(int32_t index, String& key, String& value) const;

 protected:
  // The keys and their values, always the same length. A subclass that edits
  // them in place (rather than through SetProperty) calls KeysChanged.
  std::vector<String> types;
  std::vector<String> values;
  void KeysChanged();

 private:
  std::optional<size_t> Find(const String& key) const;
  void Reindex() const;

  // The first index of each key; covers types[0 .. indexed_ - 1].
  mutable std::unordered_map<String, size_t, StringCaseInsensitiveHash> index_;
  mutable size_t indexed_ = 0;
};
