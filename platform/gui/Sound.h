#pragma once

#include <memory>

#include "platform/String.h"

// A sound file played once, without waiting. It plays through the first of
// paplay, aplay and play (sox) found on the PATH, as a child process whose
// output is dropped; a machine with none of them, or without audio output,
// stays quiet, and that is never an error.
class Sound {
 public:
  // nullptr when the file is missing, unreadable or of no known sound format
  // (Sun/NeXT .au, WAV, AIFF, Ogg, FLAC, MP3).
  static std::shared_ptr<Sound> Open(const String& path);
  explicit Sound(const String& path) : path_(path) {}

  // Starts playing; false when no player was there to start.
  bool Play() const;
  const String& Path() const { return path_; }
  // The player program Play would use, "" when there is none.
  static String Player();

 private:
  String path_;
};
