/*
 * Checks that encoding with a key keeps the length and is undone by decoding with the same key,
 * while another key gives different bytes.
 */
#include <gtest/gtest.h>

#include "platform/KeyedEncoding.h"

TEST(KeyedEncoding, RoundTripsAnyBytesAndKeepsLength) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  for (const std::string& text : {std::string(), std::string("ABCDEFGHIJKLMNOP"), allBytes + allBytes}) {
    String data = String::FromBytes(text);
    String encoded = KestrelmoorEncode(data, "QWHXLMRTZKEJBNAV");
    EXPECT_EQ(encoded.len(), data.len());
    // Empty text encodes to empty text, so only the longer inputs can differ from their encoding.
    if (!text.empty()) {
      EXPECT_NE(encoded.bytes(), text);
    }
    EXPECT_EQ(KestrelmoorDecode(encoded, "QWHXLMRTZKEJBNAV").bytes(), text);
  }
}

TEST(KeyedEncoding, AnotherKeyDoesNotDecode) {
  String secret("password for the file key");
  String encoded = KestrelmoorEncode(secret, "QWHXLMRTZKEJBNAV");
  EXPECT_NE(KestrelmoorDecode(encoded, "AAAAAAAAAAAAAAAA").bytes(), secret.bytes());
}
