/*
 * Keeps one password in process memory and, when a Secret Service answers, in that service's
 * default collection too. Storing and clearing touch both places, while a lookup prefers the
 * service and falls back to memory. The first call that needs the service probes the bus, and the
 * answer holds until Reset. Without LQ_HAVE_LIBSECRET the same functions work on memory alone.
 */
#include "app/SecretStore.h"

// GLib's headers come before Qt's, whose keywords they would trip over.
#ifdef LQ_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <unistd.h>

namespace SecretStore {

namespace {
String gMemory;
// Empty means not probed yet, which differs from a probe that found no service.
std::optional<bool> gAvailable;

#ifdef LQ_HAVE_LIBSECRET
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.lanternquay.AdministratorPassword",
      SECRET_SCHEMA_NONE,
      {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Store, Lookup and Clear must all get the same value here, or they would address different items.
// With USER unset or empty, uid 1000 gives "1000".
QByteArray UserName() {
  QByteArray user = qgetenv("USER");
  if (user.isEmpty()) user = QByteArray::number(static_cast<qulonglong>(getuid()));
  return user;
}

bool ServiceAnswers() {
  // Without a session bus GLib would try to start one through X11; there is
  // then no store to use.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  if (!service) return false;
  // The proxy exists even when nobody owns the name; a service that answers
  // has a name owner.
  gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
  const bool answers = owner != nullptr;
  g_free(owner);
  g_object_unref(service);
  return answers;
}
#endif
}  // namespace

bool UsesSecretService() {
#ifdef LQ_HAVE_LIBSECRET
  if (!gAvailable) gAvailable = ServiceAnswers();
  return *gAvailable;
#else
  return false;
#endif
}

bool Store(const String& password) {
  // Memory comes first, so a refusal by the service still leaves Lookup something to return.
  gMemory = password;
#ifdef LQ_HAVE_LIBSECRET
  if (!UsesSecretService()) return true;
  GError* error = nullptr;
  const QByteArray user = UserName();
  const std::string secret = password.toStdString();
  const gboolean stored =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Lanternquay administrator password",
                                 secret.c_str(), nullptr, &error, "user", user.constData(), nullptr);
  if (error) g_error_free(error);
  return stored;
#else
  return true;
#endif
}

String Lookup() {
#ifdef LQ_HAVE_LIBSECRET
  if (UsesSecretService()) {
    GError* error = nullptr;
    const QByteArray user = UserName();
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "user", user.constData(), nullptr);
    if (error) g_error_free(error);
    // Null covers both a failed call and no matching item; either way the copy in memory answers.
    if (secret) {
      String password = String::FromBytes(std::string(secret)).withEncoding(TextEncoding::UTF8);
      secret_password_free(secret);
      return password;
    }
  }
#endif
  return gMemory;
}

void Clear() {
  // Both copies have to go, since Lookup would otherwise fall back to the one in memory.
  gMemory = String();
#ifdef LQ_HAVE_LIBSECRET
  if (!UsesSecretService()) return;
  GError* error = nullptr;
  const QByteArray user = UserName();
  secret_password_clear_sync(Schema(), nullptr, &error, "user", user.constData(), nullptr);
  if (error) g_error_free(error);
#endif
}

void Reset() {
  gMemory = String();
  gAvailable.reset();
}

}  // namespace SecretStore
