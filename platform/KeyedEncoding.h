#pragma once

#include "platform/String.h"

// The keyed, length-preserving encoding of the preferences file. AES-128 in
// counter mode, with key and counter block derived from the key text by
// SHA-256, so any key text works and decoding with the same key inverts
// encoding for every byte string. The output is exactly as long as the input.
String KestrelmoorEncode(const String& data, const String& key);
String KestrelmoorDecode(const String& data, const String& key);
