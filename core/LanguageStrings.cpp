/*
 * Generates the text functions and their catalogue from the row tables in core/LanguageStrings.h,
 * and writes out by hand the four texts whose default is a setting. Each text function passes its
 * own name and its default to TextLookup::Localized at every call. The concatenate overloads work
 * on raw bytes and do no lookup.
 */
#include "core/LanguageStrings.h"

#include "core/TextLookup.h"
#include "platform/Settings.h"

namespace gKestrelmoorLanguageStrings {

namespace {
constexpr const char* kModule = "gKestrelmoorLanguageStrings";
}

// #name makes the lookup key from the function's name, so the two cannot drift apart.
#define LQ_DEFINE_TEXT(name, english) \
  String name() { return TextLookup::Localized(kModule, #name, String(english)); }
LQ_CAPTION_TEXTS(LQ_DEFINE_TEXT)
LQ_SENTENCE_TEXTS(LQ_DEFINE_TEXT)
#undef LQ_DEFINE_TEXT

String kCaption_Kestrelmoor() {
  return TextLookup::Localized(kModule, "kCaption_Kestrelmoor", Settings::Get("MakerName"));
}

String kCaption_KestrelmoorURL() {
  // The setting is read at every call, even when a stored translation is then returned in its
  // place.
  return TextLookup::Localized(kModule, "kCaption_KestrelmoorURL", Settings::Get("MakerWebsite"));
}

String kText_KestrelmoorCopyright() {
  return TextLookup::Localized(kModule, "kText_KestrelmoorCopyright", Settings::Get("Copyright"));
}

String kText_AshgrovemeadowsCopyright() {
  return TextLookup::Localized(kModule, "kText_AshgrovemeadowsCopyright", Settings::Get("SiblingCopyright"));
}

String concatenate(const String& a, const String& b) {
  // The tag is set after joining, so no piece is converted from its own encoding.
  return String::FromBytes(a.bytes() + b.bytes()).withEncoding(TextEncoding::UTF8);
}

String concatenate(const String& a, const String& b, const String& c) {
  return String::FromBytes(a.bytes() + b.bytes() + c.bytes()).withEncoding(TextEncoding::UTF8);
}

String concatenate(const String& a, const String& b, const String& c, const String& d) {
  return String::FromBytes(a.bytes() + b.bytes() + c.bytes() + d.bytes()).withEncoding(TextEncoding::UTF8);
}

String concatenate(const String& a, const String& b, const String& c, const String& d, const String& e) {
  return String::FromBytes(a.bytes() + b.bytes() + c.bytes() + d.bytes() + e.bytes()).withEncoding(TextEncoding::UTF8);
}

const std::vector<TextEntry>& Catalogue() {
#define LQ_ENTRY(name, english) TextEntry{#name, &name},
  // Built at the first call and then kept; the entries hold function pointers, not texts.
  static const std::vector<TextEntry> entries = {
      LQ_CAPTION_TEXTS(LQ_ENTRY) TextEntry{"kCaption_Kestrelmoor", &kCaption_Kestrelmoor},
      TextEntry{"kCaption_KestrelmoorURL", &kCaption_KestrelmoorURL},
      LQ_SENTENCE_TEXTS(LQ_ENTRY) TextEntry{"kText_KestrelmoorCopyright", &kText_KestrelmoorCopyright},
      TextEntry{"kText_AshgrovemeadowsCopyright", &kText_AshgrovemeadowsCopyright},
  };
#undef LQ_ENTRY
  return entries;
}

}  // namespace gKestrelmoorLanguageStrings
