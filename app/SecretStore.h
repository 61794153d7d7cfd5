#pragma once

#include "platform/String.h"

// Where the administrator password is remembered between runs: the desktop's
// secret store (a Secret Service on the session bus) when one answers, else
// only this process's memory for the run. The preferences file never holds
// it.
namespace SecretStore {

// True when a Secret Service answered on the session bus. Asked once per run
// (Reset asks again).
bool UsesSecretService();
// Keeps the password; false when the store refused it (it is then kept in
// memory only).
bool Store(const String& password);
// The remembered password, or "" when none is known.
String Lookup();
// Forgets it.
void Clear();
// Forgets what this run learnt about the store (tests).
void Reset();

}  // namespace SecretStore
