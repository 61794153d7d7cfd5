#include "Resources/generator/Gong.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

void putBigEndian32(QByteArray& out, uint32_t v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

}  // namespace

std::vector<double> synthesiseGong(const GongShape& shape) {
  // A gong's partials are not harmonic; each dies away at its own rate, the
  // high ones first, and a slightly detuned twin of each gives the beating.
  struct Partial {
    double ratio, level, decay;
  };
  static const Partial partials[] = {
      {1.00, 1.00, 1.1}, {1.47, 0.62, 1.6}, {2.09, 0.48, 2.3}, {2.56, 0.36, 3.0},
      {3.18, 0.26, 3.9}, {3.91, 0.18, 4.8}, {4.62, 0.12, 6.0}, {5.40, 0.08, 7.5},
  };
  const int count = static_cast<int>(shape.sampleRate * shape.seconds);
  std::vector<double> out(count, 0.0);
  uint32_t noise = 0x9E3779B9u;  // fixed seed: the same file on every build
  double lowpass = 0.0;
  for (int i = 0; i < count; ++i) {
    const double t = double(i) / shape.sampleRate;
    double v = 0.0;
    for (const Partial& pt : partials) {
      const double f = shape.fundamental * pt.ratio;
      const double env = pt.level * std::exp(-pt.decay * t);
      v += env * (std::sin(2 * M_PI * f * t) + 0.5 * std::sin(2 * M_PI * (f + 0.9) * t + 0.7));
    }
    // The mallet: a brief thump of softened noise.
    noise = noise * 1664525u + 1013904223u;
    const double white = (noise >> 8) / double(1u << 24) * 2.0 - 1.0;
    lowpass += 0.2 * (white - lowpass);
    v += 1.5 * lowpass * std::exp(-t * 60.0);
    const double attack = std::min(1.0, t / 0.004);
    const double tail = std::min(1.0, (shape.seconds - t) / 0.08);
    out[i] = v * attack * std::max(0.0, tail);
  }
  double peak = 0.0;
  for (double v : out) peak = std::max(peak, std::abs(v));
  if (peak > 0)
    for (double& v : out) v *= 0.8 / peak;
  return out;
}

QByteArray sunAudioFile(const std::vector<double>& samples, int sampleRate) {
  static const char annotation[8] = {'E', 'n', 'd', 'G', 'o', 'n', 'g', '\0'};
  const uint32_t headerSize = 24 + sizeof(annotation);
  QByteArray out;
  out.append(".snd", 4);
  putBigEndian32(out, headerSize);
  putBigEndian32(out, static_cast<uint32_t>(samples.size() * 2));
  putBigEndian32(out, 3);  // 16-bit linear PCM
  putBigEndian32(out, static_cast<uint32_t>(sampleRate));
  putBigEndian32(out, 1);  // mono
  out.append(annotation, sizeof(annotation));
  for (double v : samples) {
    const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    out.append(char(uint16_t(s) >> 8)).append(char(uint16_t(s) & 0xFF));
  }
  return out;
}

}  // namespace art
