#pragma once
// The completion sound: a short struck gong, synthesised and written as a
// Sun audio file (".snd" header, big-endian 16-bit linear PCM).

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace art {

struct GongShape {
  int sampleRate = 22050;
  double seconds = 2.6;
  double fundamental = 174.0;  // Hz
};

// Mono samples in [-1, 1].
std::vector<double> synthesiseGong(const GongShape& shape);

// A complete .au file: header, annotation, 16-bit big-endian samples.
QByteArray sunAudioFile(const std::vector<double>& samples, int sampleRate);

}  // namespace art
