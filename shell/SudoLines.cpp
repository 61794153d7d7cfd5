#include "shell/SudoLines.h"

#include <algorithm>
#include <random>
#include <string>

#include "base/Text.h"

namespace SudoLines {

namespace {

constexpr const char* kTryAgain = "Sorry, try again.";

}  // namespace

const String& PromptMarker() {
  static const String marker = [] {
    std::random_device source;
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "lq-";
    for (int i = 0; i < 20; ++i) text += kDigits[source() % 16];
    return String(text);
  }();
  return marker;
}

String PromptTemplate() { return "[sudo] password for %p (" + PromptMarker() + "): "; }

bool IsPrompt(const String& text) {
  // The template itself (printed by `env`, say) still holds the unexpanded
  // "%p"; sudo's prompt has the user's name there.
  // The marker first: a byte search, which a long tool line passes quickly.
  return text.findExact(PromptMarker()) > 0 && text.contains("[sudo] password for ") && text.findExact("%p (") == 0;
}

bool EndsPromptLine(const String& line, bool followsPrompt) {
  if (!followsPrompt) return false;
  // With pwfeedback sudo shows a "*" for each character it reads.
  const std::string_view rest = base::Trim(line.bytes());
  return std::all_of(rest.begin(), rest.end(), [](char c) { return c == '*'; });
}

String UnmarkedQuestion(const String& pending) {
  String question = pending.trim();
  if (question.empty() || !question.endsWith(":") || IsPrompt(pending)) return String();
  return question;
}

bool IsAuthenticated(const String& line) {
  return line.bytes().starts_with("AUTHENTICATED") || line.right(15) == "$ AUTHENTICATED";
}

bool BeginsTryAgain(const String& line) { return line.bytes().starts_with(kTryAgain); }

bool HoldsTryAgain(const String& line) { return line.contains(kTryAgain); }

bool GaveUpAfterRefusals(const String& line) { return line.findExact("incorrect password attempt") > 0; }

bool RefusesAccount(const String& line) { return line.findExact("is not in the sudoers file") > 0; }

bool EndsAttempt(const String& line) {
  const std::string& text = line.bytes();
  for (const char* start :
       {"sudo: ", kTryAgain, "AUTHENTICATED", "AUTHENTIKILL", "PROCESSEDAUTHENTICATION", "DONEXT", "ALLDONE"}) {
    if (text.starts_with(start)) return true;
  }
  return line.right(8) == "$ DONEXT" || IsAuthenticated(line) || RefusesAccount(line) ||
         line.findExact("may not run sudo") > 0;
}

}  // namespace SudoLines
