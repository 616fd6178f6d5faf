// The program's main block.
#include "Application.h"
#include "ContactsServer.h"
#include "DateUtil.h"
#include "Dialogs.h"
#include "Files.h"
#include "Form_About.h"
#include "Form_Img.h"
#include "Form_Options.h"
#include "ShellPrint.h"
#include "Termination.h"
#include "Unit_Main.h"
#include "VXConst.h"

int main(int argc, char** argv) {
  SurviveClosedPipes();  // before Qt writes its first warning
  TApplication Application(argc, argv);
  InitializeVXConst();
  InitializeDateUtil();
  RegisterShellPrint();
  Application.SetTitle("The Velmora Address Book");
  RegisterContactsServer();
  // One copy per program folder: two copies would each save their own cards over the other's.
  const TFolderLock folderLock(ProgramFolder());
  if (folderLock.State() == TFolderLock::TState::HeldElsewhere) {
    MessageBoxA(nullptr, "The address book is open in another window of this program.", ApplicationTitle(),
                MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  // The main form may show itself while it is made: a request to end that comes before the close
  // watch below is remembered by this one, and the close watch then acts on it in the event loop.
  const TTerminationWatch earlyRequests([] {});
  auto mainForm = std::make_unique<TForm_Main>();  // sets the global Form_Main
  const auto optionsWindow = std::make_unique<TFormOptions>();
  const auto aboutWindow = std::make_unique<TFormAbout>();
  const auto pictureBrowser = std::make_unique<TFormImg>();
  Application.CloseOnTermination(mainForm.get());
  Application.OnCommitData = [&mainForm] { mainForm->SaveForSessionEnd(); };
  // The form may be in its destructor, saving, when the display goes: Form_Main lasts to its end.
  Application.OnEndedFromInside = [] {
    if (Form_Main) Form_Main->EndWithoutDisplay();
  };
  mainForm->show();
  const int result = Application.Run();
  mainForm.reset();
  return result;
}
