/*
 * Keeps named menu items in step with the QActions that show them and routes a chosen item to a
 * handler. Setters store a value first and then push it to the action. A click reaches Dispatch
 * through the action's triggered signal and Choose reaches it by name, so both run the same chain
 * of handlers. The bar pointer passes from MenuBar::Append to the menu and from there to each item
 * added; without it a click does nothing.
 */
#include "platform/gui/Menu.h"

#include "platform/gui/Application.h"
#include "platform/gui/Event.h"
#include "platform/gui/Window.h"

QKeySequence ShortcutFromText(const String& text) {
  if (text.empty()) return QKeySequence();
  QStringList parts;
  QString key;
  const String plus = "+";
  const int64_t fields = text.countFields(plus);
  for (int64_t n = 1; n <= fields; ++n) {
    const String part = text.nthField(plus, n).trim();
    if (n == fields || part.empty()) {
      // The key itself; "Cmd++" leaves an empty last field for the plus key.
      key = part.empty() ? QStringLiteral("+") : part.toQString();
      if (part.empty()) break;
      continue;
    }
    // Qt's portable text writes the command modifier as Ctrl and a Mac's control key as Meta, so
    // "Cmd+Shift+O" becomes "Ctrl+Shift+O". A word not listed here passes through unchanged.
    if (part == "Cmd" || part == "Command")
      parts << QStringLiteral("Ctrl");
    else if (part == "Option" || part == "Opt" || part == "Alt")
      parts << QStringLiteral("Alt");
    else if (part == "Shift")
      parts << QStringLiteral("Shift");
    else if (part == "Control" || part == "Ctrl")
      parts << QStringLiteral("Meta");
    else
      parts << part.toQString();
  }
  parts << key;
  return QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

// --- MenuItem --------------------------------------------------------------

MenuItem::MenuItem(const String& name, const String& text, const String& shortcut, bool autoEnable, Kind kind)
    : name_(name), autoEnable_(autoEnable), kind_(kind), action_(new QAction()) {
  action_->setObjectName(name.toQString());
  if (kind == Quit) action_->setMenuRole(QAction::QuitRole);
  QObject::connect(action_, &QAction::triggered, [this] {
    // The bar is read at click time, because Append sets it only after construction.
    if (bar_) EventGuard::Run([this] { bar_->Dispatch(this); });
  });
  SetText(text);
  SetKeyboardShortcut(shortcut);
}

MenuItem::~MenuItem() { delete action_; }

void MenuItem::SetText(const String& text) {
  text_ = text;
  // text_ keeps the "-" that IsSeparator tests, while the action's own text stays empty.
  action_->setSeparator(IsSeparator());
  action_->setText(IsSeparator() ? QString() : text.toQString());
}

void MenuItem::SetKeyboardShortcut(const String& shortcut) {
  shortcut_ = shortcut;
  action_->setShortcut(ShortcutFromText(shortcut));
}

void MenuItem::SetAutoEnable(bool autoEnable) {
  autoEnable_ = autoEnable;
  ShowState();
}

bool MenuItem::Enabled() const { return autoEnable_ || enabled_; }

void MenuItem::SetEnabled(bool enabled) {
  // The flag is stored even under auto-enable, but has no effect until SetAutoEnable(false).
  enabled_ = enabled;
  ShowState();
}

void MenuItem::ShowState() { action_->setEnabled(Enabled()); }

// --- Menu ------------------------------------------------------------------

Menu::Menu(const String& name, const String& text) : name_(name), text_(text), menu_(new QMenu()) {
  menu_->setObjectName(name.toQString());
  menu_->setTitle(text.toQString());
}

// Members are destroyed in reverse order, so the items delete their actions before the QMenu goes.
Menu::~Menu() = default;

void Menu::SetText(const String& text) {
  text_ = text;
  menu_->setTitle(text.toQString());
}

MenuItem* Menu::Append(std::unique_ptr<MenuItem> item) {
  item->bar_ = bar_;
  // QMenu does not take ownership of an action added this way; the item still deletes it.
  menu_->addAction(item->Action());
  items_.push_back(std::move(item));
  if (bar_) emit bar_->menusChanged();
  return items_.back().get();
}

MenuItem* Menu::Append(const String& name, const String& text, const String& shortcut, bool autoEnable,
                       MenuItem::Kind kind) {
  return Append(std::make_unique<MenuItem>(name, text, shortcut, autoEnable, kind));
}

MenuItem* Menu::Item(const String& name) const {
  for (const auto& item : items_) {
    if (item->Name() == name) return item.get();
  }
  return nullptr;
}

// --- MenuBar ---------------------------------------------------------------

MenuBar::MenuBar() = default;
MenuBar::~MenuBar() = default;

Menu* MenuBar::Append(const String& name, const String& text) {
  menus_.push_back(std::make_unique<Menu>(name, text));
  // Set before the menu is handed out, since Menu::Append copies this pointer into each item.
  menus_.back()->bar_ = this;
  emit menusChanged();
  return menus_.back().get();
}

Menu* MenuBar::FindMenu(const String& name) const {
  for (const auto& menu : menus_) {
    if (menu->Name() == name) return menu.get();
  }
  return nullptr;
}

// When two menus hold an item of the same name, the menu appended earlier wins.
MenuItem* MenuBar::Item(const String& name) const {
  for (const auto& menu : menus_) {
    if (MenuItem* item = menu->Item(name)) return item;
  }
  return nullptr;
}

void MenuBar::AddApplicationHandler(const String& name, std::function<bool()> handler) {
  appHandlers_[name] = std::move(handler);
}

bool MenuBar::Choose(const String& name) {
  MenuItem* item = Item(name);
  // A disabled action emits no triggered signal, so choosing by name needs its own check to match
  // a click.
  if (!item || !item->Enabled() || item->IsSeparator()) return false;
  return Dispatch(item);
}

bool MenuBar::Dispatch(MenuItem* item) {
  if (Window* window = Window::Frontmost()) {
    if (window->HandleMenu(item->Name())) return true;
  }
  auto found = appHandlers_.find(item->Name());
  // Calling an empty function would throw, so one counts as not handled.
  if (found != appHandlers_.end() && found->second && found->second()) return true;
  if (item->ItemKind() == MenuItem::Quit) {
    Application::Quit();
    return true;
  }
  return false;
}
