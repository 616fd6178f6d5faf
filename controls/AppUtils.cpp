/*
 * Helpers for saving and restoring window placement and settings. They split text into words on
 * spaces or commas, derive default INI file, registry key and section names from the program and
 * from objects, and read and write strings and integers through a storage variant that holds
 * either a registry object or an INI file object. WriteWindowPlacement and ReadWindowPlacement
 * build on these: they store a form's flags, show command, pixel density and positions, and they
 * check the stored values before moving the window or setting its state. Each position is stored
 * twice, once under a key for the current screen size and once under a plain key.
 */
#include "AppUtils.h"

#include <cxxabi.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdlib>
#include <memory>

#include "Application.h"
#include "CodePage.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Messages.h"
#include "Placement.h"
#include "WindowProc.h"

// When set, this supplies the INI file name in place of the program's base name.
std::function<AnsiString()> DefaultIniNameFunc;
// When true and the application title is not empty, the registry key uses the title in place of
// the program's base name.
bool UseApplicationTitle = false;
// An optional key placed between "Software\" and the program name in DefaultRegistryKey.
AnsiString RegistrySubKey;

namespace {

bool IsDelimiter(char c, std::string_view delimiters) {
  return delimiters.find(c) != std::string_view::npos;
}

AnsiString ProgramBaseName() {
  // The executable's name without its last suffix, or "program" when QStringToAnsi gives no value
  // for it.
  return QStringToAnsi(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()).value_or("program");
}

AnsiString NameOf(const QObject* object) {
  // Components carry their own Name; other objects fall back to objectName, or to an empty string
  // when it cannot be converted.
  if (const auto* component = dynamic_cast<const TComponent*>(object)) return component->Name;
  return QStringToAnsi(object->objectName()).value_or("");
}

bool IsForm(const QObject* object) {
  return dynamic_cast<const TForm*>(object) != nullptr;
}

// A value with the same quote at both ends would lose them when read back.
AnsiString Protected(std::string_view value) {
  // Example: 'abc' is written as "'abc'", so stripping one pair of quotes on reading gives 'abc'
  // back; a value such as "a' or a lone quote is stored as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return "\"" + AnsiString(value) + "\"";
  return AnsiString(value);
}

// StrToIntDef of a word: 0 for a word that is missing or not a number.
int WordNumber(int n, std::string_view text, int defaultValue) {
  // Words are split on spaces and commas, and the function returns defaultValue rather than 0. In
  // "10,20,3x", word 2 gives 20, while word 3 gives defaultValue because strtol stops at the x; a
  // value outside the 32-bit range also gives defaultValue.
  const AnsiString word = NthWord(n, text, " ,");
  if (word.empty()) return defaultValue;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) return defaultValue;
  return static_cast<int>(value);
}

bool OnSomeScreen(const TRect& r, const TScreenInfo& screen) {
  // With no monitor list the rectangle counts as visible. The comparisons are strict, so a
  // rectangle that only touches a monitor's edge (its Left equal to the monitor's Right) does not
  // count.
  if (screen.Monitors.empty()) return true;
  for (const TRect& m : screen.Monitors)
    if (r.Left < m.Right && m.Left < r.Right && r.Top < m.Bottom && m.Top < r.Bottom) return true;
  return false;
}

}  // namespace

// Returns the 1-based position where the n-th word starts, or 0 when n is not positive or the text
// has fewer words. With delimiters " ,", in "  ab,cd" word 1 starts at 3 and word 2 at 6.
int WordStartIndex(int n, std::string_view text, std::string_view delimiters) {
  const auto size = static_cast<int>(text.size());
  int p = 1;
  int count = 0;
  // Each pass skips a run of delimiters, counts the word found there and skips its characters, so
  // a run of several delimiters separates words like a single one; with n of 0 the loop never
  // starts.
  while (p <= size && count != n) {
    while (p <= size && IsDelimiter(text[static_cast<std::size_t>(p - 1)], delimiters)) ++p;
    if (p <= size) ++count;
    if (count == n) return n > 0 ? p : 0;
    while (p <= size && !IsDelimiter(text[static_cast<std::size_t>(p - 1)], delimiters)) ++p;
  }
  return 0;
}

// Starts at WordStartIndex and runs to the next delimiter or to the end: word 2 of "  ab,cd" is
// "cd", and a missing word gives an empty string.
AnsiString NthWord(int n, std::string_view text, std::string_view delimiters) {
  const int start = WordStartIndex(n, text, delimiters);
  if (start == 0) return {};
  std::size_t end = static_cast<std::size_t>(start - 1);
  while (end < text.size() && !IsDelimiter(text[end], delimiters)) ++end;
  return AnsiString(text.substr(static_cast<std::size_t>(start - 1), end - static_cast<std::size_t>(start - 1)));
}

AnsiString DefaultIniFileName() {
  // The function wins when set; otherwise a program named app gives "app.INI".
  if (DefaultIniNameFunc) return DefaultIniNameFunc();
  return ProgramBaseName() + ".INI";
}

AnsiString DefaultRegistryKey() {
  // With RegistrySubKey "Sub" and base name "App" the key is "Software\Sub\App"; without a sub key
  // it is "Software\App".
  AnsiString name = UseApplicationTitle && !ApplicationTitle().empty() ? ApplicationTitle() : ProgramBaseName();
  if (!RegistrySubKey.empty()) name = RegistrySubKey + "\\" + name;
  return "Software\\" + name;
}

AnsiString ClassNameOf(const QObject* object) {
  // Uses the dynamic type, so object must not be null, since typeid throws std::bad_typeid for a
  // null polymorphic pointer. Everything up to the last "::" is cut, so "ns::TFormGrid" gives
  // "TFormGrid"; if demangling fails the mangled name is used.
  const char* mangled = typeid(*object).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so std::free releases it.
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                         &std::free);
  AnsiString text = status == 0 && name ? AnsiString(name.get()) : AnsiString(mangled);
  if (const std::size_t colons = text.rfind("::"); colons != AnsiString::npos) text.erase(0, colons + 2);
  return text;
}

// A form gives its class name. A widget gets its form's class name, or else its parent widget's
// name, in front with no separator; a non-widget owned by a form gets class name, a dot and its
// name. So Edit1 on a form of class TFormMain gives "TFormMainEdit1", Placement1 gives
// "TFormMain.Placement1", and null gives an empty string.
AnsiString DefaultSectionName(const QObject* component) {
  if (!component) return {};
  if (IsForm(component)) return ClassNameOf(component);
  const AnsiString name = NameOf(component);
  if (const auto* control = qobject_cast<const QWidget*>(component)) {
    if (const TForm* form = GetParentForm(const_cast<QWidget*>(control))) return ClassNameOf(form) + name;
    if (const QWidget* parent = control->parentWidget()) return NameOf(parent) + name;
    return name;
  }
  if (const QObject* owner = component->parent(); owner && IsForm(owner)) return ClassNameOf(owner) + "." + name;
  return name;
}

AnsiString StorageReadString(TStorageObject storage, std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
  // Each storage function tries the registry object first, then the INI object; an empty variant
  // or a null pointer gives the default on reads and does nothing on writes.
  if (auto* reg = std::get_if<TRegIniFile*>(&storage); reg && *reg)
    return (*reg)->ReadString(section, key, defaultValue);
  if (auto* ini = std::get_if<TIniFile*>(&storage); ini && *ini) return (*ini)->ReadString(section, key, defaultValue);
  return AnsiString(defaultValue);
}

void StorageWriteString(TStorageObject storage, std::string_view section, std::string_view key,
                        std::string_view value) {
  // Only INI values pass through Protected; registry values are written as given.
  if (auto* reg = std::get_if<TRegIniFile*>(&storage); reg && *reg)
    (*reg)->WriteString(section, key, value);
  else if (auto* ini = std::get_if<TIniFile*>(&storage); ini && *ini)
    (*ini)->WriteString(section, key, Protected(value));
}

int StorageReadInteger(TStorageObject storage, std::string_view section, std::string_view key, int defaultValue) {
  if (auto* reg = std::get_if<TRegIniFile*>(&storage); reg && *reg)
    return (*reg)->ReadInteger(section, key, defaultValue);
  if (auto* ini = std::get_if<TIniFile*>(&storage); ini && *ini) return (*ini)->ReadInteger(section, key, defaultValue);
  return defaultValue;
}

void StorageWriteInteger(TStorageObject storage, std::string_view section, std::string_view key, int value) {
  if (auto* reg = std::get_if<TRegIniFile*>(&storage); reg && *reg)
    (*reg)->WriteInteger(section, key, value);
  else if (auto* ini = std::get_if<TIniFile*>(&storage); ini && *ini)
    (*ini)->WriteInteger(section, key, value);
}

void StorageEraseSection(TStorageObject storage, std::string_view section) {
  if (auto* reg = std::get_if<TRegIniFile*>(&storage); reg && *reg)
    (*reg)->EraseSection(section);
  else if (auto* ini = std::get_if<TIniFile*>(&storage); ini && *ini)
    (*ini)->EraseSection(section);
}

AnsiString ScreenSizeSuffix() {
  // Gives, for example, "(1920x1080)", which is appended to keys so that each screen size keeps
  // its own values.
  return Format("(%dx%d)", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

AnsiString ReadScreenString(TStorageObject storage, std::string_view section, std::string_view key) {
  // The value stored for this screen size wins. The plain key, which WriteScreenString fills for
  // any size, is the fallback, and an empty result means neither key exists.
  AnsiString value = StorageReadString(storage, section, AnsiString(key) + ScreenSizeSuffix(), "");
  if (value.empty()) value = StorageReadString(storage, section, key, "");
  return value;
}

void WriteScreenString(TStorageObject storage, std::string_view section, std::string_view key, std::string_view value) {
  // Both keys are written, so the plain key always holds the latest value from whatever screen
  // size was in use.
  StorageWriteString(storage, section, AnsiString(key) + ScreenSizeSuffix(), value);
  StorageWriteString(storage, section, key, value);
}

void WriteWindowPlacement(QWidget* form, TStorageObject storage, std::string_view section) {
  // Makes sure the window exists before its placement is queried.
  HandleNeeded(form);
  WINDOWPLACEMENT placement;
  placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(form, &placement);
  // A minimized main form is stored with the minimized show command, whatever GetWindowPlacement
  // returned.
  if (form == ApplicationMainForm() && IsIconic(form)) placement.showCmd = SW_SHOWMINIMIZED;
  StorageWriteInteger(storage, section, "Flags", static_cast<int>(placement.flags));
  StorageWriteInteger(storage, section, "ShowCmd", static_cast<int>(placement.showCmd));
  StorageWriteInteger(storage, section, "PixelsPerInch", ScreenInfo().PixelsPerInch);
  WriteScreenString(storage, section, "MinMaxPos",
                    Format("%d,%d,%d,%d", placement.ptMinPosition.X, placement.ptMinPosition.Y,
                           placement.ptMaxPosition.X, placement.ptMaxPosition.Y));
  const TRect& r = placement.rcNormalPosition;
  // Stored as left, top, right, bottom, the order in which ReadWindowPlacement reads words 1 to 4.
  WriteScreenString(storage, section, "NormPos", Format("%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom));
}

void ReadWindowPlacement(QWidget* form, TStorageObject storage, std::string_view section, bool loadState,
                         bool loadPosition) {
  if (!loadState && !loadPosition) return;
  WINDOWPLACEMENT placement;
  placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(form, &placement);
  // A hidden form keeps the hide command, so applying the placement later does not show it.
  if (!IsWindowVisible(form)) placement.showCmd = SW_HIDE;
  const TScreenInfo screen = ScreenInfo();
  if (loadPosition) {
    bool found = false;
    // The flags fall back to the window's current ones when none are stored.
    placement.flags =
        static_cast<unsigned>(StorageReadInteger(storage, section, "Flags", static_cast<int>(placement.flags)));
    const AnsiString minMax = ReadScreenString(storage, section, "MinMaxPos");
    if (!minMax.empty()) {
      found = true;
      // Missing numbers in MinMaxPos become 0, while missing numbers in NormPos keep the window's
      // current edges.
      placement.ptMinPosition = {WordNumber(1, minMax, 0), WordNumber(2, minMax, 0)};
      placement.ptMaxPosition = {WordNumber(3, minMax, 0), WordNumber(4, minMax, 0)};
    }
    const AnsiString normal = ReadScreenString(storage, section, "NormPos");
    if (!normal.empty()) {
      found = true;
      const TRect bounds = WindowBounds(form);
      placement.rcNormalPosition = {WordNumber(1, normal, bounds.Left), WordNumber(2, normal, bounds.Top),
                                    WordNumber(3, normal, bounds.Right), WordNumber(4, normal, bounds.Bottom)};
    }
    // Positions stored at another pixel density are dropped entirely, though the flags read above
    // are kept.
    if (StorageReadInteger(storage, section, "PixelsPerInch", screen.PixelsPerInch) != screen.PixelsPerInch)
      found = false;
    if (found) {
      TRect& r = placement.rcNormalPosition;
      const TBorderStyle border = FormBorderStyle(form);
      // A window that cannot be resized keeps its stored top-left corner but its current width and
      // height.
      if (border != bsSizeable && border != bsSizeToolWin) {
        const TRect bounds = WindowBounds(form);
        r = {r.Left, r.Top, r.Left + bounds.Width(), r.Top + bounds.Height()};
      }
      // An empty rectangle, or one no screen shows, would lose the window; one larger than the
      // screen, or reaching past it, would leave its title bar out of reach.
      if (r.Right > r.Left && r.Bottom > r.Top && OnSomeScreen(r, screen)) {
        r = FitIntoWorkArea(form, r);
        if (FormPosition(form) == poScreenCenter || FormPosition(form) == poDesktopCenter)
          SetFormPosition(form, poDesigned);
        SetWindowPlacement(form, &placement);
      }
    }
  }
  if (loadState) {
    QWidget* mainForm = ApplicationMainForm();
    const bool mainOrNone = !mainForm || form == mainForm;
    // With no stored ShowCmd, which reads as 0, the main form (or any form when there is no main
    // form) opens maximized if it is fsNormal with poDefault position; every other form opens
    // normal.
    const TWindowState defaultState =
        mainOrNone && FormStyle(form) == fsNormal && FormPosition(form) == poDefault ? wsMaximized : wsNormal;
    TWindowState state = defaultState;
    // Stored show commands fall into normal, minimized and maximized groups; any other value keeps
    // the default state.
    switch (StorageReadInteger(storage, section, "ShowCmd", 0)) {
      case 1:
      case 5:
      case 9:
        state = wsNormal;
        break;
      case 2:
      case 6:
      case 7:
        state = wsMinimized;
        break;
      case 3:
        state = wsMaximized;
        break;
      default:
        break;
    }
    // The main form is not minimized directly. It is recorded as normal and a minimize system
    // command is posted to the main form (or to this form when there is none), so it minimizes
    // when that message is processed; the update below is skipped in that case.
    if (state == wsMinimized && mainOrNone) {
      RecordFormWindowState(form, wsNormal);
      PostMessageA(mainForm ? mainForm : form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return;
    }
    SetFormWindowState(form, state);
  }
  form->update();
}
