#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/String.h"

// Menus as the system builds them: one menu bar object shared by the
// application and every window that shows a menu bar, menus and items with a
// name (the key for binding and look-up), a caption ("-" for a separator), a
// shortcut given as text ("Cmd+O": the platform's usual command modifier with
// O) and an auto-enable flag.
//
// Choosing an item runs the handler that the frontmost window bound to the
// item's name; when there is none or it returns false (not handled), the
// application-wide handler of that name runs. A quit item nobody handles
// quits the application. A handler bound to a name that no item has is kept
// and never runs.

class MenuItem {
 public:
  enum Kind { Plain, Quit, ApplicationMenu };
  MenuItem(const String& name, const String& text, const String& shortcut = String(), bool autoEnable = true,
           Kind kind = Plain);
  ~MenuItem();

  const String& Name() const { return name_; }
  Kind ItemKind() const { return kind_; }
  String Text() const { return text_; }
  void SetText(const String& text);
  bool IsSeparator() const { return text_ == "-"; }
  String KeyboardShortcut() const { return shortcut_; }
  void SetKeyboardShortcut(const String& shortcut);
  bool AutoEnable() const { return autoEnable_; }
  void SetAutoEnable(bool autoEnable);
  // Enabled: always with auto-enable, otherwise only once set enabled.
  bool Enabled() const;
  void SetEnabled(bool enabled);

  QAction* Action() const { return action_; }

 private:
  friend class Menu;
  friend class MenuBar;
  void ShowState();
  class MenuBar* bar_ = nullptr;
  String name_;
  String text_;
  String shortcut_;
  bool autoEnable_ = true;
  bool enabled_ = false;  // matters only without auto-enable
  Kind kind_ = Plain;
  QAction* action_;
};

class Menu {
 public:
  Menu(const String& name, const String& text);
  ~Menu();
  const String& Name() const { return name_; }
  String Text() const { return text_; }
  void SetText(const String& text);
  MenuItem* Append(std::unique_ptr<MenuItem> item);
  MenuItem* Append(const String& name, const String& text, const String& shortcut = String(), bool autoEnable = true,
                   MenuItem::Kind kind = MenuItem::Plain);
  MenuItem* Item(const String& name) const;
  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem* ItemAt(int index) const { return items_[index].get(); }
  QMenu* Qt() const { return menu_.get(); }

 private:
  friend class MenuBar;
  class MenuBar* bar_ = nullptr;
  String name_;
  String text_;
  std::unique_ptr<QMenu> menu_;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

class MenuBar : public QObject {
  Q_OBJECT
 public:
  MenuBar();
  ~MenuBar() override;

  Menu* Append(const String& name, const String& text);
  Menu* FindMenu(const String& name) const;  // by the menu's own name
  MenuItem* Item(const String& name) const;  // searched through every menu
  const std::vector<std::unique_ptr<Menu>>& Menus() const { return menus_; }

  // Application-wide handlers by item name; true means handled.
  void AddApplicationHandler(const String& name, std::function<bool()> handler);

  // What choosing the item of that name does (also for tests); false when no
  // item has that name or nobody handled it.
  bool Choose(const String& name);

 signals:
  void menusChanged();

 private:
  friend class MenuItem;
  bool Dispatch(MenuItem* item);
  std::vector<std::unique_ptr<Menu>> menus_;
  std::map<String, std::function<bool()>> appHandlers_;
};

// "Cmd+O" and friends as a key sequence: Cmd is the platform's command
// modifier (Ctrl here), Option or Alt is Alt, Shift is Shift, Control is the
// platform's other control modifier.
QKeySequence ShortcutFromText(const String& text);
