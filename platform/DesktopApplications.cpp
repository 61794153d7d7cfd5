/*
 * Finds the application for a MIME type by combining the installed desktop entries with the
 * association lists. The three public functions differ only in how they obtain a QMimeType;
 * ForType() then makes the choice. It tries defaults for the type and its relatives first, then,
 * type by type, added associations and the entries that declare the type themselves. Folder order
 * carries the precedence throughout, so the lists and folders must stay sorted from most to least
 * important. Nothing is kept between calls: each search that gets past the type check reads the
 * files again and so sees the current settings.
 */
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <map>
#include <vector>

namespace DesktopApplications {

namespace {

// One "[Group]" of key=value lines, as desktop entries and association lists
// write them; values that are lists end their items with ";".
using Group = std::map<QString, QString>;
using Groups = std::map<QString, Group>;

// A file that cannot be opened gives no groups, which callers treat like an empty list. A group
// header that appears twice continues the same group.
Groups ReadGroups(const QString& path) {
  Groups groups;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return groups;
  QTextStream in(&file);
  QString group;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      group = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    // Skips lines without "=", lines with nothing before it, and lines ahead of the first group
    // header. A translated key such as "Name[de]" is stored under its full text and so never
    // replaces "Name".
    if (equals <= 0 || group.isEmpty()) continue;
    groups[group].emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());  // the first one counts
  }
  return groups;
}

// A missing key and an empty value both give an empty list; "a;b;" gives two items.
QStringList ListValue(const Group& group, const QString& key) {
  const auto it = group.find(key);
  return it == group.end() ? QStringList() : it->second.split(';', Qt::SkipEmptyParts);
}

QString Value(const Group& group, const QString& key) {
  const auto it = group.find(key);
  return it == group.end() ? QString() : it->second;
}

// A variable that is set but empty counts as unset, here and in EnvironmentFolders().
QString EnvironmentFolder(const char* name, const QString& fallbackUnderHome) {
  const QString value = qEnvironmentVariable(name);
  if (!value.isEmpty()) return value;
  return QDir::homePath() + "/" + fallbackUnderHome;
}

QStringList EnvironmentFolders(const char* name, const QString& fallback) {
  QString value = qEnvironmentVariable(name);
  if (value.isEmpty()) value = fallback;
  return value.split(':', Qt::SkipEmptyParts);
}

// The "applications" folders, most important first.
QStringList ApplicationFolders() {
  // The user's folder must come first: InstalledEntries keeps the first entry it meets for each
  // ID.
  QStringList folders{EnvironmentFolder("XDG_DATA_HOME", ".local/share") + "/applications"};
  for (const QString& dir : EnvironmentFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    folders << dir + "/applications";
  return folders;
}

// The association lists, most important first: the desktop's own list before
// the shared one in each folder, the user's folders before the system's.
QStringList AssociationLists() {
  // The names are lowered because they become part of a file name: "X:GNOME" looks for
  // x-mimeapps.list, then gnome-mimeapps.list, then mimeapps.list in each folder.
  QStringList desktops;
  for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
    desktops << desktop.toLower();
  QStringList folders{EnvironmentFolder("XDG_CONFIG_HOME", ".config")};
  folders << EnvironmentFolders("XDG_CONFIG_DIRS", "/etc/xdg");
  folders << ApplicationFolders();
  QStringList lists;
  for (const QString& folder : folders) {
    for (const QString& desktop : desktops) lists << folder + "/" + desktop + "-mimeapps.list";
    lists << folder + "/mimeapps.list";
  }
  return lists;
}

struct Entry {
  QString id;
  QString path;
  QString name;
  QStringList mimeTypes;
};

// Every installed desktop entry by its ID ("kde4/app.desktop" is
// "kde4-app.desktop"); of two with one ID the one in the more important
// folder counts. Hidden entries count as removed.
class InstalledEntries {
 public:
  InstalledEntries() {
    QSet<QString> seen;
    for (const QString& folder : ApplicationFolders()) {
      QStringList found;
      QDirIterator it(folder, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) found << it.next();
      // The iterator promises no order. Sorting makes the outcome repeatable when two paths in one
      // folder give the same ID, and when Listing() has several entries to choose from.
      found.sort();
      for (const QString& path : found) {
        QString id = QDir(folder).relativeFilePath(path);
        id.replace('/', '-');
        if (seen.contains(id)) continue;
        // The ID is taken before the entry is read, so a hidden or unusable entry in the user's
        // folder still masks the system entry of the same ID.
        seen.insert(id);
        const Groups groups = ReadGroups(path);
        const auto group = groups.find("Desktop Entry");
        if (group == groups.end()) continue;
        if (Value(group->second, "Hidden").compare("true", Qt::CaseInsensitive) == 0) continue;
        if (Value(group->second, "Type") != "Application") continue;
        entries_.push_back({id, path, Value(group->second, "Name"), ListValue(group->second, "MimeType")});
      }
    }
  }

  // The pointer leads into entries_, which is filled only by the constructor, so it holds for as
  // long as this object lives.
  const Entry* Find(const QString& id) const {
    for (const Entry& entry : entries_)
      if (entry.id == id) return &entry;
    return nullptr;
  }

  // Gives the first match in folder order, then path order, passing over the IDs that the
  // association lists removed for this type.
  const Entry* Listing(const QString& type, const QSet<QString>& removed) const {
    for (const Entry& entry : entries_)
      if (entry.mimeTypes.contains(type) && !removed.contains(entry.id)) return &entry;
    return nullptr;
  }

 private:
  std::vector<Entry> entries_;
};

DesktopApplication Describe(const Entry& entry) {
  QString name = entry.name;
  // ".desktop" has 8 characters, so "org.app.desktop" is shown as "org.app".
  if (name.isEmpty()) name = entry.id.endsWith(".desktop") ? entry.id.chopped(8) : entry.id;
  return {String::FromQString(name), FolderItem(String::FromQString(entry.path))};
}

// The type itself, its aliases, then its ancestors nearest first, without
// the catch-all that every binary file descends from.
QStringList CandidateTypes(const QMimeType& type) {
  // The order decides the outcome in ForType(), which tries the types one after the other. The
  // catch-all has to go, or an application registered for it would open every otherwise unmatched
  // binary file.
  QStringList types{type.name()};
  types << type.aliases();
  types << type.allAncestors();
  types.removeAll("application/octet-stream");
  types.removeDuplicates();
  return types;
}

std::optional<DesktopApplication> ForType(const QMimeType& type) {
  if (!type.isValid() || type.isDefault()) return std::nullopt;
  const QStringList types = CandidateTypes(type);
  // Read once for the whole search. Describe() copies what it needs, so the result outlives these
  // entries.
  const InstalledEntries installed;
  std::vector<Groups> lists;
  for (const QString& path : AssociationLists()) lists.push_back(ReadGroups(path));

  // A default chosen for the type (or for a parent type) wins.
  for (const QString& name : types)
    for (const Groups& list : lists) {
      const auto defaults = list.find("Default Applications");
      if (defaults == list.end()) continue;
      // IDs that are not installed are passed over and the next one is tried. With the types in
      // the outer loop, a default for the type itself in the last list still beats a parent type's
      // default in the first.
      for (const QString& id : ListValue(defaults->second, name))
        if (const Entry* entry = installed.Find(id)) return Describe(*entry);
    }
  // Otherwise an association, unless a list at least as important removed it.
  for (const QString& name : types) {
    // Starts empty for each type and grows from list to list. Removals are read before additions,
    // so a list's removal also cancels its own addition, while an addition in a more important
    // list has already won by then.
    QSet<QString> removed;
    for (const Groups& list : lists) {
      if (const auto group = list.find("Removed Associations"); group != list.end())
        for (const QString& id : ListValue(group->second, name)) removed.insert(id);
      if (const auto group = list.find("Added Associations"); group != list.end())
        for (const QString& id : ListValue(group->second, name))
          if (const Entry* entry = installed.Find(id); entry && !removed.contains(id)) return Describe(*entry);
    }
    // By now the removals of every list are gathered, so even the least important list can keep an
    // entry from being chosen by its own MimeType line.
    if (const Entry* entry = installed.Listing(name, removed)) return Describe(*entry);
  }
  return std::nullopt;
}

}  // namespace

std::optional<DesktopApplication> ForFile(const FolderItem& file) {
  if (file.IsNull() || !file.Exists()) return std::nullopt;
  return ForType(QMimeDatabase().mimeTypeForFile(file.POSIXPath().toQString()));
}

std::optional<DesktopApplication> ForExtension(const String& extension) {
  if (extension.empty()) return std::nullopt;
  // The database matches names against patterns, so a made-up name is enough and no such file has
  // to exist.
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName("file." + extension.toQString());
  // Several types may claim one extension; the first that leads to an application wins.
  for (const QMimeType& type : types)
    if (auto application = ForType(type)) return application;
  return std::nullopt;
}

std::optional<DesktopApplication> ForMimeType(const String& mimeType) {
  // An unknown name gives an invalid type, for which ForType() returns nothing.
  return ForType(QMimeDatabase().mimeTypeForName(mimeType.toQString()));
}

}  // namespace DesktopApplications
