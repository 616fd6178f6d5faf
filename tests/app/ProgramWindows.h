/*
 * Builds the program's main window and nine more windows over a fresh book holding two cards, Ann
 * and Bob, with sound sent to a null device. All ten go into Windows, so a test can walk them or
 * pick one out with Find. Main holds the main window and the private Others holds eight more. The
 * print dialog, built over a print report made with the main window, is held by neither. The
 * destructor clears Others before resetting Main. SpeedButtons gathers a window's speed buttons
 * and leaves out those of windows it owns.
 */
#pragma once
// The program's windows, each built as the program builds it over a book of two cards, and the
// speed buttons each of them holds.

#include <QWidget>
#include <memory>
#include <vector>

#include "Form_About.h"
#include "Form_Export.h"
#include "Form_Grid.h"
#include "Form_Img.h"
#include "Form_Navigate.h"
#include "Form_Options.h"
#include "Form_Outlook.h"
#include "Form_Print.h"
#include "Form_PrintDlg.h"
#include "Form_Search.h"
#include "Sound.h"
#include "TestSupport.h"
#include "Unit_Main.h"
#include "VXCtrls.h"
#include "WindowFixtures.h"

namespace testing_support {

class ProgramWindows {
 public:
  ProgramWindows() {
    SetSoundDevice("null");
    // The book is written first, before any window exists.
    WriteBook(Folder.Path / "AddressBook.abk", {Card("Ann"), Card("Bob")});
    Main = std::make_unique<TForm_Main>();
    auto* report = new TFormPrint(Main.get());
    Windows = {Main.get(),
               Own(std::make_unique<TFormOptions>()),
               Own(std::make_unique<TFormAbout>()),
               Own(std::make_unique<TFormImg>()),
               Own(std::make_unique<TFormGrid>()),
               Own(std::make_unique<TFormSearch>()),
               Own(std::make_unique<TFormNavigate>()),
               Own(std::make_unique<TFormExport>()),
               Own(std::make_unique<TFormOutlook>()),
               new TFormPrintDlg(report, Main.get())};
  }
  ~ProgramWindows() {
    // Others is cleared first, so every window in it is destroyed while the main window still
    // exists.
    Others.clear();
    Main.reset();
  }
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  template <class TWindow>
  [[nodiscard]] TWindow* Find() const {
    // Windows are searched in list order, so Find<TForm_Main> gives Main, and a type matching no
    // listed window gives nullptr.
    for (QWidget* window : Windows)
      if (auto* found = dynamic_cast<TWindow*>(window)) return found;
    return nullptr;
  }

  TempProgramFolder Folder;
  std::unique_ptr<TForm_Main> Main;
  std::vector<QWidget*> Windows;

 private:
  QWidget* Own(std::unique_ptr<QWidget> window) {
    Others.push_back(std::move(window));
    return Others.back().get();
  }

  std::vector<std::unique_ptr<QWidget>> Others;
};

// The window's own speed buttons (not those of a window it owns).
inline std::vector<TVxSpeedButton*> SpeedButtons(QWidget* window) {
  std::vector<TVxSpeedButton*> buttons;
  // window() is the top-level window holding the widget, so a button inside an owned window that
  // findChildren also reaches is left out.
  for (QWidget* child : window->findChildren<QWidget*>())
    if (auto* button = dynamic_cast<TVxSpeedButton*>(child); button && button->window() == window)
      buttons.push_back(button);
  return buttons;
}

}  // namespace testing_support
