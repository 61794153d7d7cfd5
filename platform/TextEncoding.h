#pragma once

// The text-encoding tag a String carries. Only the encodings the application
// names are listed; None marks raw bytes (big-endian numbers, records, file
// headers). Base, variant and format follow the older platform's numbering so
// that "base 0" still means Mac Roman.
enum class TextEncoding {
  None,
  UTF8,
  MacRoman,
  Latin1,
  ShiftJIS,
  EUCJP,
  ISO2022JP,
};

const char* TextEncodingName(TextEncoding encoding);
