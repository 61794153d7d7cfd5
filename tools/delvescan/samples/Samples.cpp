/*
 * Builds synthetic files of many formats in memory and writes them into disk images at recorded
 * places. Lengths and offsets are worked out from the parts, while the payload is mostly random
 * bytes or words, so a structure check has something to follow but a decoder would find no real
 * picture or sound. A name is looked up in a table of builder functions; the size passed in is a
 * target, and the returned string's length is the real one. Random draws come from the caller's
 * generator, so the order of calls matters for repeating an image.
 */
#include "tools/delvescan/samples/Samples.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <zlib.h>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Checksums.h"

namespace delvescan::samples {

namespace {

// A byte buffer whose writing calls return the buffer itself, so a header can be written as one
// chain in file order. For le and be, n is the number of bytes written, low byte first or high
// byte first.
struct W {
  std::string s;
  W& u8(uint64_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  W& le(uint64_t v, int n) {
    base::AppendLe(s, v, n);
    return *this;
  }
  W& be(uint64_t v, int n) {
    base::AppendBe(s, v, n);
    return *this;
  }
  W& le16(uint64_t v) { return le(v, 2); }
  W& le32(uint64_t v) { return le(v, 4); }
  W& le64(uint64_t v) { return le(v, 8); }
  W& be16(uint64_t v) { return be(v, 2); }
  W& be32(uint64_t v) { return be(v, 4); }
  // A plain literal ends at its first zero byte when it becomes a string_view, so text with zeros
  // inside has to be passed as a std::string with its length given.
  W& str(std::string_view t) {
    s.append(t);
    return *this;
  }
  W& zeros(size_t n) {
    s.append(n, '\0');
    return *this;
  }
  size_t size() const { return s.size(); }
};

std::string Words(size_t n, Rng& rng) {
  static const char* kWords[] = {"lantern", "quay",   "harbour", "tide",  "rope", "salt",  "mast",
                                 "gull",    "anchor", "deck",    "keel",  "sail", "north", "light",
                                 "stone",   "water",  "ledger",  "drift", "cove", "reef"};
  std::string out;
  // Whole words are added until the text is at least n bytes long, so it can end up to 8 bytes
  // over. The words hold no angle brackets, braces or backslashes, so the text can go into HTML,
  // XML and RTF without escaping.
  while (out.size() < n) {
    out += kWords[rng() % 20];
    out += (rng() % 12 == 0) ? ".\n" : " ";
  }
  return out;
}

// --- pictures -------------------------------------------------------------

std::string Jpeg(size_t size, Rng& rng, bool thumbnail) {
  W w;
  w.be16(0xFFD8);
  // The Exif variant holds a complete small JPEG with its own end marker, so the first FF D9 in
  // the file is not its end. The inner call passes false, which stops the recursion after one
  // level.
  if (thumbnail) {
    std::string thumb = Jpeg(600, rng, false);
    W app1;
    app1.str(std::string("Exif\0\0", 6)).str("II*").u8(0).le32(8).str(thumb);
    w.be16(0xFFE1).be16(app1.size() + 2).str(app1.s);
  } else {
    w.be16(0xFFE0).be16(16).str(std::string("JFIF\0", 5)).u8(1).u8(1).u8(0).be16(1).be16(1).u8(0).u8(0);
  }
  // Segment lengths include their own two bytes but not the marker: 67 is 2 + 1 + 64 for the
  // quantization table that follows.
  w.be16(0xFFDB).be16(67).u8(0);
  for (int i = 0; i < 64; ++i) w.u8(1 + i % 50);
  w.be16(0xFFC0).be16(17).u8(8).be16(480).be16(640).u8(3);
  w.u8(1).u8(0x22).u8(0).u8(2).u8(0x11).u8(1).u8(3).u8(0x11).u8(1);
  w.be16(0xFFC4).be16(20).u8(0);
  w.u8(1);
  for (int i = 0; i < 15; ++i) w.u8(0);
  w.u8(0);
  w.be16(0xFFDA).be16(12).u8(3).u8(1).u8(0).u8(2).u8(0x11).u8(3).u8(0x11).u8(0).u8(0x3F).u8(0);
  size_t body = size > w.size() + 2 ? size - w.size() - 2 : 64;
  for (size_t i = 0; w.size() < body + 200 && i < body; ++i) {
    uint8_t b = rng() & 0xFF;
    w.u8(b);
    // A data byte of FF gets a zero after it; without that, FF D9 could appear in the noise and
    // end the picture early. The restart markers below are left bare on purpose, cycling from D0
    // to D7, one per 4096 data bytes.
    if (b == 0xFF) w.u8(0);
    if (i % 4096 == 4095) w.be16(0xFFD0 + (i / 4096) % 8);  // restart marker
  }
  w.be16(0xFFD9);
  return w.s;
}

std::string Png(size_t size, Rng& rng) {
  W w;
  w.str(std::string("\x89PNG\r\n\x1A\n", 8));
  auto chunk = [&](std::string_view type, const std::string& data) {
    // The CRC covers type and data but not the length, so those two are joined first.
    std::string body = std::string(type) + data;
    w.be32(data.size()).str(body).be32(Crc32(body.data(), body.size()));
  };
  W ihdr;
  ihdr.be32(64).be32(48).u8(8).u8(2).u8(0).u8(0).u8(0);
  chunk("IHDR", ihdr.s);
  chunk("tEXt", std::string("Comment\0planted", 15));
  chunk("IDAT", Noise(size > 100 ? size - 100 : 16, rng));
  chunk("IEND", "");
  return w.s;
}

std::string Gif(size_t size, Rng& rng) {
  W w;
  w.str("GIF89a").le16(64).le16(48).u8(0x80).u8(0).u8(0).str(Noise(6, rng));
  w.u8(0x21).u8(0xF9).u8(4).u8(0).le16(0).u8(0).u8(0);
  w.u8(0x2C).le16(0).le16(0).le16(64).le16(48).u8(0).u8(2);
  size_t left = size > 60 ? size - 60 : 10;
  while (left > 0) {
    // Sub-blocks hold at most 255 bytes behind a length byte: 600 bytes go out as 255, 255 and 90.
    // A zero length ends them, so a 3B inside the noise is not the trailer.
    size_t n = std::min<size_t>(255, left);
    w.u8(n).str(Noise(n, rng));
    left -= n;
  }
  w.u8(0).u8(0x3B);
  return w.s;
}

std::string Bmp(size_t size, Rng& rng) {
  uint32_t width = 64;
  // A row of 192 bytes is already a multiple of 4, so no row padding is needed; another width may
  // need it. A size of 10000 gives 52 rows and a file of 54 + 9984 = 10038 bytes.
  uint32_t stride = width * 3;
  uint32_t height = static_cast<uint32_t>(std::max<size_t>(1, size / stride));
  uint32_t pixels = stride * height;
  W w;
  w.str("BM").le32(54 + pixels).le32(0).le32(54);
  w.le32(40).le32(width).le32(height).le16(1).le16(24).le32(0).le32(pixels).le32(2835).le32(2835).le32(0).le32(0);
  w.str(Noise(pixels, rng));
  return w.s;
}

std::string Tiff(size_t size, Rng& rng, bool bigEndian) {
  uint32_t width = 128;
  uint32_t height = static_cast<uint32_t>(std::max<size_t>(1, size / width));
  W w;
  auto u16 = [&](uint64_t v) { bigEndian ? w.be16(v) : w.le16(v); };
  auto u32 = [&](uint64_t v) { bigEndian ? w.be32(v) : w.le32(v); };
  w.str(bigEndian ? "MM" : "II");
  u16(42);
  u32(8);
  // The header takes 8 bytes, and the directory a 2-byte count, nine 12-byte entries and a 4-byte
  // end mark, so the pixels start at 122. Adding a tag means raising the count here, or the strip
  // offset would point into the directory.
  const uint32_t entries = 9, data = 8 + 2 + entries * 12 + 4;
  u16(entries);
  // A SHORT value sits in the first two bytes of the value field.
  auto tag = [&](uint16_t t, uint16_t type, uint32_t count, uint32_t value) {
    u16(t);
    u16(type);
    u32(count);
    if (type == 3) {
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  };
  tag(256, 3, 1, width);
  tag(257, 3, 1, height);
  tag(258, 3, 1, 8);
  tag(259, 3, 1, 1);
  tag(262, 3, 1, 1);
  tag(273, 4, 1, data);
  tag(277, 3, 1, 1);
  tag(278, 3, 1, height);
  tag(279, 4, 1, width * height);
  u32(0);
  w.str(Noise(width * height, rng));
  return w.s;
}

std::string Psd(size_t size, Rng& rng) {
  uint32_t width = 64;
  uint32_t height = static_cast<uint32_t>(std::max<size_t>(1, size / (3 * width)));
  W w;
  w.str("8BPS").be16(1).zeros(6).be16(3).be32(height).be32(width).be16(8).be16(3);
  // The three sections before the pixels start with a length: no colour data, four bytes of
  // resources and no layers. The pixel length is not stored; it follows from the dimensions and
  // the three channels.
  w.be32(0).be32(4).str("8BIM").be32(0);
  w.be16(0).str(Noise(3 * width * height, rng));
  return w.s;
}

// --- audio and video --------------------------------------------------------

std::string Riff(std::string_view form, const std::string& chunks) {
  W w;
  // The size field leaves out the first 8 bytes but counts the form name, hence the 4.
  w.str("RIFF").le32(4 + chunks.size()).str(form).str(chunks);
  return w.s;
}

std::string Wav(size_t size, Rng& rng) {
  // A chunk of odd length would need a padding byte, so the data length is rounded down to even.
  size_t n = (size > 44 ? size - 44 : 16) & ~size_t(1);
  W c;
  c.str("fmt ").le32(16).le16(1).le16(2).le32(44100).le32(44100 * 4).le16(4).le16(16);
  c.str("data").le32(n).str(Noise(n, rng));
  return Riff("WAVE", c.s);
}

std::string Avi(size_t size, Rng& rng) {
  W avih;
  avih.str("avih")
      .le32(56)
      .le32(33333)
      .le32(0)
      .le32(0)
      .le32(0x10)
      .le32(1)
      .le32(0)
      .le32(1)
      .le32(0)
      .le32(320)
      .le32(240)
      .zeros(16);
  W hdrl;
  hdrl.str("LIST").le32(4 + avih.size()).str("hdrl").str(avih.s);
  size_t n = (size > 144 ? size - 144 : 16) & ~size_t(1);
  W movi;
  movi.str("LIST").le32(4 + 8 + n).str("movi").str("00dc").le32(n).str(Noise(n, rng));
  // The index after the frames, as writers put it: one key frame.
  W idx1;
  // The offset 4 is counted from the word movi, which stands right before the frame's chunk; 0x10
  // marks a key frame.
  idx1.str("idx1").le32(16).str("00dc").le32(0x10).le32(4).le32(n);
  return Riff("AVI ", hdrl.s + movi.s + idx1.s);
}

std::string AviExtended(size_t size, Rng& rng) {
  // A second RIFF chunk follows directly, so the size in the first header covers only part of the
  // file.
  std::string first = Avi(size / 2, rng);
  size_t n = (size / 2) & ~size_t(1);
  W movi;
  movi.str("LIST").le32(4 + 8 + n).str("movi").str("00dc").le32(n).str(Noise(n, rng));
  return first + Riff("AVIX", movi.s);
}

std::string Webp(size_t size, Rng& rng) {
  size_t n = (size > 20 ? size - 20 : 16) & ~size_t(1);
  W c;
  c.str("VP8L").le32(n).u8(0x2F).str(Noise(n - 1, rng));
  return Riff("WEBP", c.s);
}

std::string Box(std::string_view type, const std::string& body) {
  W w;
  // Unlike a RIFF size, a box size counts its own 8-byte header.
  w.be32(8 + body.size()).str(type).str(body);
  return w.s;
}

std::string IsoMedia(size_t size, Rng& rng, std::string_view brand) {
  W ftyp;
  ftyp.str(brand).be32(0x200).str(brand).str("isom");
  W mvhd;
  mvhd.u8(0).zeros(3).be32(0).be32(0).be32(1000).be32(5000).be32(0x10000).be16(0x100).zeros(10);
  for (uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) mvhd.be32(v);
  mvhd.zeros(24).be32(2);
  std::string out = Box("ftyp", ftyp.s);
  if (brand == "heic" || brand == "avif")
    out += Box("meta", std::string(4, '\0') + Box("hdlr", std::string(8, '\0') + "pict" + std::string(13, '\0')));
  else
    out += Box("moov", Box("mvhd", mvhd.s));
  out += Box("free", std::string(16, '\0'));
  // The last box takes what is left, so the result has exactly the asked size whenever that
  // exceeds the earlier boxes plus this 8-byte header.
  out += Box("mdat", Noise(size > out.size() + 8 ? size - out.size() - 8 : 64, rng));
  return out;
}

std::string Mp3(size_t size, Rng& rng, bool tagged) {
  W w;
  if (tagged) {
    std::string frame = std::string("TIT2") + std::string("\0\0\0\x09\0\0\0", 7) + "Planted";
    w.str("ID3").u8(3).u8(0).u8(0);
    size_t tag = frame.size() + 32;  // with padding
    // Seven bits go into each byte of the tag size, which keeps the top bit clear so the size
    // cannot look like a frame sync. Here 18 + 32 = 50 gives 00 00 00 32.
    w.u8((tag >> 21) & 0x7F).u8((tag >> 14) & 0x7F).u8((tag >> 7) & 0x7F).u8(tag & 0x7F);
    w.str(frame).zeros(32);
  }
  // MPEG-1 layer III, 128 kbit/s, 44100 Hz: 417 bytes a frame without padding.
  size_t frames = std::max<size_t>(tagged ? 3 : 10, size / 417);
  // A 4-byte header and 413 bytes make the 417. An untagged file gets at least ten frames, above
  // the eight that the help text names for such audio.
  for (size_t i = 0; i < frames; ++i) w.str("\xFF\xFB\x90\x64").str(Noise(413, rng));
  if (tagged) w.str("TAG").str(std::string(125, ' '));
  return w.s;
}

std::string Flac(size_t size, Rng& rng) {
  // Mono, 16 bits, every frame one verbatim subframe of 950 samples; the
  // last frame stays short: the shorter it is, the less room for a CRC
  // look-alike.
  const uint32_t block = 950, lastBlock = 20;
  size_t frames = std::max<size_t>(2, size / 2000);
  W w;
  w.str("fLaC").u8(0x80).be(34, 3);
  // STREAMINFO is 34 bytes: two block sizes, two frame sizes left at 0 for unknown, the 8-byte
  // packed field and a 16-byte MD5, also zero.
  w.be16(block).be16(block).be(0, 3).be(0, 3);
  uint64_t total = uint64_t(frames - 1) * block + lastBlock;
  // 20 bits rate, 3 bits channels-1, 5 bits bps-1, 36 bits total samples
  uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(0) << 41) | (uint64_t(15) << 36) | total;
  w.be(packed, 8).zeros(16);
  for (size_t i = 0; i < frames; ++i) {
    const uint32_t samples = i + 1 == frames ? lastBlock : block;
    W f;
    f.u8(0xFF).u8(0xF8).u8((7 << 4) | 9).u8((0 << 4) | (4 << 1));
    // frame number, UTF-8 coded
    if (i < 0x80)
      f.u8(i);
    else
      f.u8(0xC0 | (i >> 6)).u8(0x80 | (i & 0x3F));
    f.be16(samples - 1);
    // The CRC-8 covers the header so far, and the CRC-16 covers the whole frame including that
    // CRC-8, so the order of these steps is fixed.
    f.u8(Crc8(f.s.data(), f.size()));
    f.u8(0x02);  // verbatim subframe
    f.str(Noise(2 * samples, rng));
    f.be16(Crc16(f.s.data(), f.size()));
    w.str(f.s);
  }
  return w.s;
}

enum class OggCodec { kVorbis, kOpus, kFlac, kTheora };

std::string Ogg(size_t size, Rng& rng, OggCodec codec) {
  std::string out;
  uint32_t serial = static_cast<uint32_t>(rng());
  auto page = [&](uint8_t flags, uint32_t seq, const std::string& body) {
    W p;
    p.str("OggS").u8(0).u8(flags).le64(seq * 1000ull).le32(serial).le32(seq).le32(0);
    // A packet's length is written as 255s ended by a value below 255, zero if need be: 510 bytes
    // give 255, 255, 0. The bodies used here stay near 4100 bytes, far from the 255 values a page
    // can hold.
    std::string lacing;
    size_t left = body.size();
    while (left >= 255) {
      lacing.push_back(char(255));
      left -= 255;
    }
    lacing.push_back(static_cast<char>(left));
    p.u8(lacing.size()).str(lacing).str(body);
    // The CRC is computed with its own field at offset 22 still zero and then written into it.
    uint32_t crc = OggCrc(p.s.data(), p.size());
    base::WriteLe(p.s.data() + 22, crc, 4);
    out += p.s;
  };
  W id;
  switch (codec) {
    case OggCodec::kVorbis:
      id.u8(1).str("vorbis").le32(0).u8(2).le32(44100).le32(0).le32(128000).le32(0).u8(0xB8).u8(1);
      break;
    case OggCodec::kOpus:
      id.str("OpusHead").u8(1).u8(2).le16(312).le32(48000).le16(0).u8(0);
      break;
    case OggCodec::kFlac:  // mapping 1.0, one header packet, then the stream's STREAMINFO block
      id.u8(0x7F).str("FLAC").u8(1).u8(0).be16(1).str("fLaC").u8(0x80).be(34, 3);
      id.be16(4096).be16(4096).be(0, 3).be(0, 3).be((uint64_t(44100) << 44) | (uint64_t(1) << 41) | (15ull << 36), 8);
      id.zeros(16);
      break;
    case OggCodec::kTheora:  // version 3.2.1, a 320x240 picture in 20x15 macroblocks
      id.u8(0x80).str("theora").u8(3).u8(2).u8(1).be16(20).be16(15).be(320, 3).be(240, 3).u8(0).u8(0);
      id.be32(25).be32(1).be(1, 3).be(1, 3).u8(0).be(0, 3).be16(6 << 13);
      break;
  }
  // Flag 2 marks the first page of the stream and flag 4, below, the last. They share one serial
  // number with the pages between, which ties them into one stream.
  page(0x02, 0, id.s);
  uint32_t seq = 1;
  while (out.size() + 4200 < size) page(0, seq++, Noise(4000 + rng() % 100, rng));
  page(0x04, seq, Noise(100, rng));
  return out;
}

std::string Ebml(uint64_t id, const std::string& body, int idLen) {
  W w;
  // The size takes eight bytes whatever the body's length: 01 announces the width and seven bytes
  // hold the value.
  w.be(id, idLen).u8(0x01).be(body.size(), 7).str(body);
  return w.s;
}

std::string Matroska(size_t size, Rng& rng, std::string_view doctype, bool openSize = false) {
  W h;
  h.be16(0x4286).u8(0x81).u8(1).be16(0x42F7).u8(0x81).u8(1).be16(0x42F2).u8(0x81).u8(4).be16(0x42F3).u8(0x81).u8(8);
  h.be16(0x4282).u8(0x80 | doctype.size()).str(doctype).be16(0x4287).u8(0x81).u8(4).be16(0x4285).u8(0x81).u8(2);
  W head;
  head.be32(0x1A45DFA3).u8(0x80 | h.size()).str(h.s);
  std::string info = Ebml(0x1549A966, std::string("\x2A\xD7\xB1\x83\x0F\x42\x40", 7), 4);
  std::string voidEl = Ebml(0xEC, Noise(size > 200 ? size - 200 : 64, rng), 1);
  if (openSize) {
    // A live recording: the Segment's size is "unknown" (all ones); its
    // children carry the length.
    W seg;
    seg.be32(0x18538067).u8(0x01).be(0x00FFFFFFFFFFFFFFull, 7);
    return head.s + seg.s + info + voidEl;
  }
  return head.s + Ebml(0x18538067, info + voidEl, 4);
}

// --- documents and archives -----------------------------------------------

std::string Pdf(size_t size, Rng& rng, bool updated) {
  std::string stream = Noise(size > 400 ? size - 400 : 64, rng);
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  // Offsets are noted just before an object is added, since the cross-reference table needs the
  // byte where each one starts.
  size_t o1 = out.size();
  out += "1 0 obj\n<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream\nendobj\n";
  size_t o2 = out.size();
  out += "2 0 obj\n<< /Type /Catalog >>\nendobj\n";
  size_t xref = out.size();
  char line[32];
  out += "xref\n0 3\n0000000000 65535 f \n";
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", o1);
  out += line;
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", o2);
  out += line;
  out += "trailer\n<< /Size 3 /Root 2 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // An update appends its own table and a second %%EOF, with /Prev pointing to the first table.
  // The file then ends at the last %%EOF, not at the first.
  if (updated) {
    size_t o3 = out.size();
    out += "3 0 obj\n<< /Producer (update) >>\nendobj\n";
    size_t x2 = out.size();
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o3);
    out += "xref\n3 1\n" + std::string(line) + "trailer\n<< /Size 4 /Root 2 0 R /Prev " + std::to_string(xref) +
           " >>\nstartxref\n" + std::to_string(x2) + "\n%%EOF\n";
  }
  return out;
}

std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  W out, cd;
  for (const auto& [name, data] : entries) {
    uint32_t crc = Crc32(data.data(), data.size());
    size_t at = out.size();
    // Entries are stored without compression, so both sizes are the same. The directory record is
    // built alongside, with the offset noted before the local header was written, and goes out
    // after the last entry.
    out.le32(0x04034b50).le16(10).le16(0).le16(0).le16(0).le16(0x21).le32(crc).le32(data.size()).le32(data.size());
    out.le16(name.size()).le16(0).str(name).str(data);
    cd.le32(0x02014b50).le16(0x31E).le16(10).le16(0).le16(0).le16(0).le16(0x21).le32(crc).le32(data.size());
    cd.le32(data.size()).le16(name.size()).le16(0).le16(0).le16(0).le16(0).le32(0).le32(at).str(name);
  }
  size_t cdAt = out.size();
  out.str(cd.s);
  out.le32(0x06054b50).le16(0).le16(0).le16(entries.size()).le16(entries.size()).le32(cd.size()).le32(cdAt).le16(0);
  return out.s;
}

std::string ZipKind(std::string_view kind, size_t size, Rng& rng) {
  // Drawn before the kind is looked at, so it uses up random numbers even for kinds that do not
  // take it. The entry names below are what sets the kinds apart; where there is a mimetype entry,
  // it comes first. A name not listed becomes a plain archive.
  std::string body = Words(size > 600 ? size - 600 : 64, rng);
  if (kind == "docx")
    return Zip({{"[Content_Types].xml", "<Types/>"}, {"_rels/.rels", "<Relationships/>"}, {"word/document.xml", body}});
  if (kind == "xlsx") return Zip({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", body}});
  if (kind == "pptx") return Zip({{"[Content_Types].xml", "<Types/>"}, {"ppt/presentation.xml", body}});
  if (kind == "ods")
    return Zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", body}});
  if (kind == "odp")
    return Zip({{"mimetype", "application/vnd.oasis.opendocument.presentation"}, {"content.xml", body}});
  if (kind == "epub") return Zip({{"mimetype", "application/epub+zip"}, {"OEBPS/book.xhtml", body}});
  if (kind == "apk") return Zip({{"AndroidManifest.xml", Noise(400, rng)}, {"classes.dex", Noise(size / 2, rng)}});
  if (kind == "odt") return Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", body}});
  if (kind == "jar")
    return Zip({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}, {"a/B.class", Noise(size / 2, rng)}});
  return Zip({{"notes.txt", body}, {"data.bin", Noise(size / 3, rng)}});
}

std::string Ole2(size_t size, Rng& rng, std::string_view stream) {
  const size_t ss = 512, perSector = ss / 4;
  size_t dataSectors = std::max<size_t>(8, size / ss);  // at least 4096 bytes: a regular stream
  size_t fatSectors = 1;
  while (fatSectors * perSector < fatSectors + 1 + dataSectors) ++fatSectors;
  // One FAT sector maps 128 sectors, and the FAT covers itself and the directory too: 195 data
  // sectors make 197 in all, which needs two. The file is then header, FAT, one directory sector,
  // data.
  const uint32_t dirSector = static_cast<uint32_t>(fatSectors), firstData = dirSector + 1;
  W h;
  h.str("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").zeros(16).le16(0x3E).le16(3).le16(0xFFFE).le16(9).le16(6).zeros(6);
  h.le32(0).le32(fatSectors).le32(dirSector).le32(0).le32(4096).le32(0xFFFFFFFE).le32(0).le32(0xFFFFFFFE).le32(0);
  for (size_t i = 0; i < 109; ++i) h.le32(i < fatSectors ? i : 0xFFFFFFFF);
  W fat;
  // FFFFFFFD marks the FAT's own sectors and FFFFFFFE the end of a chain: the directory is a chain
  // of one, and a data sector's entry names the next sector.
  for (size_t i = 0; i < fatSectors; ++i) fat.le32(0xFFFFFFFD);
  fat.le32(0xFFFFFFFE);
  for (size_t i = 0; i < dataSectors; ++i) fat.le32(i + 1 < dataSectors ? firstData + i + 1 : 0xFFFFFFFE);
  while (fat.size() < fatSectors * ss) fat.le32(0xFFFFFFFF);
  auto entry = [](std::string_view name, uint8_t type, uint32_t child, uint32_t start, uint32_t bytes) {
    W e;
    for (char c : name) e.le16(static_cast<uint8_t>(c));
    e.le16(0);
    // The name field is 64 bytes of UTF-16 with its end mark, so a name may have at most 31
    // characters. The length is in bytes and counts that mark: WordDocument gives 26.
    e.zeros(64 - e.size());
    e.le16((name.size() + 1) * 2).u8(type).u8(1).le32(0xFFFFFFFF).le32(0xFFFFFFFF).le32(child);
    e.zeros(16).le32(0).zeros(16).le32(start).le32(bytes).le32(0);
    return e.s;
  };
  W dir;
  dir.str(entry("Root Entry", 5, 1, 0xFFFFFFFE, 0));
  dir.str(entry(stream, 2, 0xFFFFFFFF, firstData, dataSectors * ss));
  while (dir.size() < ss) dir.str(entry("", 0, 0xFFFFFFFF, 0, 0));
  return h.s + fat.s + dir.s + Noise(dataSectors * ss, rng);
}

std::string Rtf(size_t size, Rng& rng) {
  // The escaped braces and backslash must not be counted as groups when the end is sought by
  // matching braces.
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + Words(size > 80 ? size - 80 : 32, rng) +
         " \\{braces\\} and a \\\\ backslash\\par}\n";
}

std::string Html(size_t size, Rng& rng) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Planted</title></head><body><p>" +
         Words(size > 120 ? size - 120 : 64, rng) + "</p></body></html>\n";
}

std::string Xml(size_t size, Rng& rng, bool svg, bool prolog = true) {
  // Both forms hold an inner element with the root's own name, so the first closing tag of that
  // name is not the end of the file.
  if (svg)
    return std::string(prolog ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "") +
           "<svg xmlns=\"http://www.w3.org/2000/svg\"><desc>" + Words(size > 150 ? size - 150 : 64, rng) +
           "</desc><svg id=\"inner\"></svg></svg>\n";
  return "<?xml version=\"1.0\"?>\n<!-- planted -->\n<catalog><item>" + Words(size > 120 ? size - 120 : 64, rng) +
         "</item><catalog>nested</catalog></catalog>\n";
}

std::string Gzip(size_t size, Rng& rng) {
  std::string plain = Words(size * 3, rng) + Noise(size / 2, rng);
  z_stream zs{};
  // Window bits of 31 mean 15 plus 16 for a gzip wrapper.
  deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the most that can come out, so a single call with Z_FINISH can complete,
  // and the string is then cut to the real length.
  std::string out(deflateBound(&zs, plain.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(plain.data());
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string SevenZip(size_t size, Rng& rng) {
  std::string packed = Noise(size > 100 ? size - 100 : 32, rng);
  std::string next = std::string("\x01\x04\x06", 3) + Noise(30, rng);
  W start;
  // The next header's offset is counted from the end of the 32-byte start header, so it equals the
  // packed length. This CRC has to be ready first, as the outer one covers it.
  start.le64(packed.size()).le64(next.size()).le32(Crc32(next.data(), next.size()));
  W w;
  w.str("7z\xBC\xAF\x27\x1C").u8(0).u8(4).le32(Crc32(start.s.data(), start.size())).str(start.s).str(packed).str(next);
  return w.s;
}

std::string Vint(uint64_t v) {
  std::string s;
  do {
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 gives AC 02.
    // The do loop makes zero one byte rather than none.
    uint8_t b = v & 0x7F;
    v >>= 7;
    s.push_back(static_cast<char>(b | (v ? 0x80 : 0)));
  } while (v);
  return s;
}

std::string Rar5(size_t size, Rng& rng) {
  auto block = [](const std::string& header) {
    // The size leaves out its own bytes, but the CRC covers them together with the header.
    std::string sized = Vint(header.size()) + header;
    W w;
    w.le32(Crc32(sized.data(), sized.size())).str(sized);
    return w.s;
  };
  std::string data = Noise(size > 100 ? size - 100 : 32, rng);
  std::string file = Vint(2) + Vint(2) + Vint(data.size()) + Vint(0) + Vint(data.size()) + Vint(0x20) + Vint(0) +
                     Vint(1) + Vint(8) + "file.bin";
  return std::string("Rar!\x1A\x07\x01\x00", 8) + block(Vint(1) + Vint(0) + Vint(0)) + block(file) + data +
         block(Vint(5) + Vint(0) + Vint(0));
}

std::string Rar4(size_t size, Rng& rng) {
  W w;
  w.str(std::string("Rar!\x1A\x07\x00", 7));
  W arch;
  // 13 counts the two CRC bytes written before it; that field keeps the low 16 bits of a CRC-32
  // over the rest of the header.
  arch.u8(0x73).le16(0).le16(13).zeros(6);
  w.le16(Crc32(arch.s.data(), arch.size()) & 0xFFFF).str(arch.s);
  std::string data = Noise(size > 100 ? size - 100 : 32, rng);
  std::string name = "file.bin";
  W file;
  file.u8(0x74)
      .le16(0x8000)
      .le16(32 + name.size())
      .le32(data.size())
      .le32(data.size())
      .u8(2)
      .le32(0)
      .le32(0)
      .u8(29)
      .u8(0x30);
  file.le16(name.size()).le32(0x20).str(name);
  w.le16(Crc32(file.s.data(), file.size()) & 0xFFFF).str(file.s).str(data);
  w.str(std::string("\xC4\x3D\x7B\x00\x40\x07\x00", 7));
  return w.s;
}

std::string Sqlite(size_t size, Rng& rng) {
  const uint32_t page = 4096;
  uint32_t pages = static_cast<uint32_t>(std::max<size_t>(2, size / page));
  W w;
  w.str(std::string("SQLite format 3\0", 16)).be16(page).u8(1).u8(1).u8(0).u8(64).u8(32).u8(32);
  // The first field, the change counter, equals the 3 written after the zeros on the next line;
  // SQLite relies on the page count beside it only when the two match.
  w.be32(3).be32(pages).be32(0).be32(0).be32(1).be32(4).be32(0).be32(0).be32(1).be32(0).be32(0).be32(0);
  w.zeros(20).be32(3).be32(3045001);
  w.u8(0x0D).zeros(7);
  w.zeros(page - w.size());
  w.str(Noise(uint64_t(pages - 1) * page, rng));
  return w.s;
}

// An x86-64 ELF file of the given type (1 object, 2 executable, 3 shared
// object, 4 core dump): objects have sections only, core dumps segments only.
std::string Elf(size_t size, Rng& rng, uint16_t type) {
  const bool segments = type != 1, sections = type != 4;
  size_t text = size > 400 ? size - 400 : 64;
  // The 64-byte header and the 56-byte segment entry fit below 0x100. At size 1000 the text is 600
  // bytes and ends at 856, where a core file ends; the other types add two 64-byte section
  // entries, up to 984.
  const uint64_t textAt = 0x100, shAt = textAt + text;
  W w;
  w.str(
       "\x7F"
       "ELF")
      .u8(2)
      .u8(1)
      .u8(1)
      .u8(0)
      .zeros(8);
  w.le16(type).le16(62).le32(1).le64(type == 2 ? 0x400000 + textAt : 0);
  w.le64(segments ? 64 : 0).le64(sections ? shAt : 0).le32(0);
  w.le16(64).le16(segments ? 56 : 0).le16(segments ? 1 : 0).le16(sections ? 64 : 0).le16(sections ? 2 : 0).le16(0);
  if (segments) w.le32(1).le32(5).le64(0).le64(0x400000).le64(0x400000).le64(shAt).le64(shAt).le64(0x1000);
  w.zeros(textAt - w.size());
  w.str(Noise(text, rng));
  if (sections) {
    w.zeros(64);
    w.le32(0).le32(1).le64(6).le64(0x400000 + textAt).le64(textAt).le64(text).le32(0).le32(0).le64(16).le64(0);
  }
  return w.s;
}

// A ustar archive of a few members (one a PNG, which must not be reported on
// its own), ended by two zero blocks and padded to a 10240-byte record.
std::string Tar(size_t size, Rng& rng) {
  auto octal = [](uint64_t v, size_t width) {
    // Makes width - 1 digits, filled from the right, and a zero byte: 0644 in 8 gives 0000644 and
    // the zero. The result has exactly the field's width, so replacing keeps the header at 512
    // bytes.
    std::string digits(width - 1, '0');
    for (size_t i = width - 1; i-- > 0; v >>= 3) digits[i] = static_cast<char>('0' + (v & 7));
    return digits + '\0';
  };
  auto header = [&](const std::string& name, char type, uint64_t bytes) {
    std::string h(512, '\0');
    h.replace(0, name.size(), name);
    h.replace(100, 8, octal(0644, 8));
    h.replace(108, 8, octal(1000, 8));
    h.replace(116, 8, octal(1000, 8));
    h.replace(124, 12, octal(bytes, 12));
    h.replace(136, 12, octal(1767225600, 12));
    h[156] = type;
    h.replace(257, 8,
              std::string("ustar\0"
                          "00",
                          8));
    h.replace(265, 4, "quay");
    h.replace(297, 4, "quay");
    // The checksum is taken over the header with its own field as eight spaces, so it has to be
    // the last value filled in. It is then written as six digits, a zero byte and a space.
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    h.replace(148, 7, octal(sum, 7));
    h[155] = ' ';
    return h;
  };
  auto padded = [](std::string data) {
    // Rounds up to whole 512-byte blocks: 600 becomes 1024 and 512 stays.
    data.resize((data.size() + 511) / 512 * 512, '\0');
    return data;
  };
  std::string out = header("harbour/", '5', 0);
  std::string picture = Png(size / 3, rng);
  out += header("harbour/light.png", '0', picture.size()) + padded(picture);
  std::string notes = Words(size > out.size() + 3000 ? size - out.size() - 3000 : 300, rng);
  out += header("harbour/notes.txt", '0', notes.size()) + padded(notes);
  out += std::string(1024, '\0');
  out.resize((out.size() + 10239) / 10240 * 10240, '\0');
  return out;
}

using Builder = std::function<std::string(size_t, Rng&)>;

// Keyed by the sample name; what follows a slash names a variant of the same kind. std::less<>
// lets a string_view be looked up without making a string.
const std::map<std::string, Builder, std::less<>>& Builders() {
  static const std::map<std::string, Builder, std::less<>> table = {
      {"jpeg", [](size_t n, Rng& r) { return Jpeg(n, r, false); }},
      {"jpeg/exif", [](size_t n, Rng& r) { return Jpeg(n, r, true); }},
      {"png", Png},
      {"gif", Gif},
      {"bmp", Bmp},
      {"tiff", [](size_t n, Rng& r) { return Tiff(n, r, false); }},
      {"tiff/mm", [](size_t n, Rng& r) { return Tiff(n, r, true); }},
      {"psd", Psd},
      {"wav", Wav},
      {"avi", Avi},
      {"avi/avix", AviExtended},
      {"webp", Webp},
      {"mp4", [](size_t n, Rng& r) { return IsoMedia(n, r, "isom"); }},
      {"mov", [](size_t n, Rng& r) { return IsoMedia(n, r, "qt  "); }},
      {"heic", [](size_t n, Rng& r) { return IsoMedia(n, r, "heic"); }},
      {"avif", [](size_t n, Rng& r) { return IsoMedia(n, r, "avif"); }},
      {"m4a", [](size_t n, Rng& r) { return IsoMedia(n, r, "M4A "); }},
      {"3gp", [](size_t n, Rng& r) { return IsoMedia(n, r, "3gp5"); }},
      {"mp3", [](size_t n, Rng& r) { return Mp3(n, r, true); }},
      {"mp3/raw", [](size_t n, Rng& r) { return Mp3(n, r, false); }},
      {"flac", Flac},
      {"ogg", [](size_t n, Rng& r) { return Ogg(n, r, OggCodec::kVorbis); }},
      {"opus", [](size_t n, Rng& r) { return Ogg(n, r, OggCodec::kOpus); }},
      {"oga", [](size_t n, Rng& r) { return Ogg(n, r, OggCodec::kFlac); }},
      {"ogv", [](size_t n, Rng& r) { return Ogg(n, r, OggCodec::kTheora); }},
      {"mkv", [](size_t n, Rng& r) { return Matroska(n, r, "matroska"); }},
      {"mkv/open", [](size_t n, Rng& r) { return Matroska(n, r, "matroska", true); }},
      {"webm", [](size_t n, Rng& r) { return Matroska(n, r, "webm"); }},
      {"pdf", [](size_t n, Rng& r) { return Pdf(n, r, false); }},
      {"pdf/updated", [](size_t n, Rng& r) { return Pdf(n, r, true); }},
      {"zip", [](size_t n, Rng& r) { return ZipKind("zip", n, r); }},
      {"docx", [](size_t n, Rng& r) { return ZipKind("docx", n, r); }},
      {"xlsx", [](size_t n, Rng& r) { return ZipKind("xlsx", n, r); }},
      {"odt", [](size_t n, Rng& r) { return ZipKind("odt", n, r); }},
      {"jar", [](size_t n, Rng& r) { return ZipKind("jar", n, r); }},
      {"pptx", [](size_t n, Rng& r) { return ZipKind("pptx", n, r); }},
      {"ods", [](size_t n, Rng& r) { return ZipKind("ods", n, r); }},
      {"odp", [](size_t n, Rng& r) { return ZipKind("odp", n, r); }},
      {"epub", [](size_t n, Rng& r) { return ZipKind("epub", n, r); }},
      {"apk", [](size_t n, Rng& r) { return ZipKind("apk", n, r); }},
      {"ppt", [](size_t n, Rng& r) { return Ole2(n, r, "PowerPoint Document"); }},
      {"msg", [](size_t n, Rng& r) { return Ole2(n, r, "__substg1.0_0037001F"); }},
      {"ole", [](size_t n, Rng& r) { return Ole2(n, r, "Contents"); }},
      {"doc", [](size_t n, Rng& r) { return Ole2(n, r, "WordDocument"); }},
      {"xls", [](size_t n, Rng& r) { return Ole2(n, r, "Workbook"); }},
      {"rtf", Rtf},
      {"html", Html},
      {"xml", [](size_t n, Rng& r) { return Xml(n, r, false); }},
      {"svg", [](size_t n, Rng& r) { return Xml(n, r, true); }},
      {"svg/bare", [](size_t n, Rng& r) { return Xml(n, r, true, false); }},
      {"gz", Gzip},
      {"tar", Tar},
      {"7z", SevenZip},
      {"rar", Rar5},
      {"rar/v4", Rar4},
      {"sqlite", Sqlite},
      {"elf", [](size_t n, Rng& r) { return Elf(n, r, 2); }},
      {"so", [](size_t n, Rng& r) { return Elf(n, r, 3); }},
      {"o", [](size_t n, Rng& r) { return Elf(n, r, 1); }},
      {"core", [](size_t n, Rng& r) { return Elf(n, r, 4); }},
  };
  return table;
}

}  // namespace

std::string Noise(size_t n, Rng& rng) {
  std::string s(n, '\0');
  // One draw fills eight bytes, and the bytes left over take a draw apiece: 13 bytes use six
  // draws. A changed length therefore changes the random bytes that come after it as well.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v = rng();
    std::memcpy(s.data() + i, &v, 8);
  }
  for (; i < n; ++i) s[i] = static_cast<char>(rng() & 0xFF);
  return s;
}

std::vector<std::string> Kinds() {
  std::vector<std::string> out;
  for (const auto& [k, _] : Builders()) out.push_back(k);
  return out;
}

// jpeg/exif gives jpeg. With no slash, find returns npos and the whole name is kept.
std::string ReportedKind(std::string_view sample) { return std::string(sample.substr(0, sample.find('/'))); }

std::string Make(std::string_view sample, size_t size, Rng& rng) {
  auto it = Builders().find(sample);
  if (it == Builders().end()) throw std::invalid_argument("no sample builder for " + std::string(sample));
  return it->second(size, rng);
}

// An existing file is emptied. The one seed drives both the noise and the samples, so the same
// calls in the same order draw the same numbers.
ImageBuilder::ImageBuilder(std::string path, uint64_t seed) : path_(std::move(path)), rng_(seed) {
  out_ = std::fopen(path_.c_str(), "wb");
  if (!out_) throw std::runtime_error("cannot create " + path_);
}

ImageBuilder::~ImageBuilder() { finish(); }

// The position moves on after a complete write, so it equals the number of bytes put into the
// image and serves as the offset that plant records.
void ImageBuilder::write(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
    throw std::runtime_error("cannot write " + path_);
  pos_ += bytes.size();
}

void ImageBuilder::noise(uint64_t n) {
  while (n > 0) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, 1 << 20));
    write(Noise(k, rng_));
    n -= k;
  }
}

void ImageBuilder::zeros(uint64_t n) {
  while (n > 0) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, 1 << 20));
    write(std::string(k, '\0'));
    n -= k;
  }
}

void ImageBuilder::align(uint64_t block) {
  // At position 1000 with blocks of 512, 24 bytes of noise lead to 1024. The block must not be
  // zero.
  if (pos_ % block) noise(block - pos_ % block);
}

Planted ImageBuilder::plant(std::string_view sample, size_t size, bool truncate) {
  std::string bytes = Make(sample, size, rng_);
  // Recorded before the write moves the position. A cut sample keeps its first half and the record
  // takes the shorter length: 1001 bytes leave 500.
  Planted p{std::string(sample), pos_, bytes.size(), pos_ % 512 == 0, truncate};
  if (truncate) {
    bytes.resize(bytes.size() / 2);
    p.length = bytes.size();
  }
  write(bytes);
  return p;
}

void ImageBuilder::finish() {
  // Closing writes out what stdio still buffers, so the image on disk may be incomplete before
  // this. The null pointer lets the destructor call it again without harm; nothing may be written
  // afterwards.
  if (out_) {
    std::fclose(out_);
    out_ = nullptr;
  }
}

}  // namespace delvescan::samples
