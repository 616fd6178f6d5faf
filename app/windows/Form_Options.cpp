/*
 * The options window. It holds the sound setting, sorting of the book, the list view, backup and
 * restore, import and export, and web page output, reached through buttons and three drop-down
 * menus. It reads and changes the main form's cards through Form_Main, and most handlers do
 * nothing when that is absent. The import and export windows are made on first use and deleted
 * with this one. The sound setting is read from the settings store on each activation and written
 * back on close.
 */
#include "Form_Options.h"

#include <QCheckBox>
#include <QIcon>

#include "BookTools.h"
#include "Dialogs.h"
#include "Files.h"
#include "FormFrame.h"
#include "FormResources.h"
#include "Form_Export.h"
#include "Form_Grid.h"
#include "Form_Outlook.h"
#include "Menus.h"
#include "QMWave.h"
#include "RegLib.h"
#include "TextLib.h"
#include "Unit_Extensions.h"
#include "Unit_Main.h"
#include "VXCtrls.h"
#include "ui_Form_Options.h"

namespace {

// The product's web site, scrambled as the program stores it.
constexpr const char* kWebSite = "VXQcPPPTPSTYQUPPUYQSPYPQPRQdQSTfTbQdQYPcQdQcPYTa";

constexpr TColor kSortCaption = static_cast<TColor>(0xE6FFFD);
constexpr TColor kSortedCaption = static_cast<TColor>(0xC0C0C0);

// The button's font is copied, recoloured and set back, so its other font settings stay.
void SetCaptionColour(TVxSpeedButton* button, TColor colour) {
  TFont font = button->Font();
  font.Color = colour;
  button->SetFont(font);
}

// The backup dialogs' common settings.
OpenDialogRequest BackupDialog(bool save) {
  OpenDialogRequest request;
  request.Title = save ? "Backup Address Book" : "Restore Address Book";
  request.Filter = "Address Book Backup|*.bkp";
  request.InitialDir = ProgramFolder();
  request.FileName = "Address Book Backup";
  request.DefaultExt = "bkp";
  request.Save = save;
  return request;
}

}  // namespace

TFormOptions* FormOptions = nullptr;

TFormOptions::TFormOptions(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TFormOptions>()) {
  // The global is set first, and the destructor clears it only while it still points here.
  FormOptions = this;
  ui->setupUi(this);
  setWindowFlags(BorderWindowFlags(Qt::Dialog, bsDialog, {}));
  setFixedSize(388, 328);
  KeyPreview = true;
  LoadedControls(this);
  auto* components = new TComponent();
  components->setParent(this);
  WaveSort = new TQMWave(components);
  LoadWaveResource(*WaveSort, ":/sounds/WaveSort.wavedata");
  CreateMenus();
  connect(ui->CheckSound, &QCheckBox::toggled, this, [this] { CheckSoundClick(ui->CheckSound); });
  ui->VxBtnSort->OnClick = [this](QObject* sender) { SButtonShortClick(sender); };
  ui->VxSpeedButton1->OnClick = [this](QObject* sender) { VxSpeedButton1Click(sender); };
  ui->VxBtnVisit->OnClick = [this](QObject* sender) { SButtonVisitClick(sender); };
  ui->VxBtnClose->OnClick = [this](QObject* sender) { Button_CloseClick(sender); };
  FormCreate();
}

TFormOptions::~TFormOptions() {
  delete FFormOutlook;
  delete FFormExport;
  if (FormOptions == this) FormOptions = nullptr;
}

void TFormOptions::CreateMenus() {
  auto* owner = new TComponent();
  owner->setParent(this);
  const char* images[] = {":/glyphs/web-16.png",    ":/glyphs/print-16.png",  ":/glyphs/restore-16.png",
                          ":/glyphs/backup-16.png", ":/glyphs/import-16.png", ":/glyphs/export-16.png"};
  auto item = [&](TPopupMenu* menu, const char* caption, int image, void (TFormOptions::*handler)(QObject*)) {
    TMenuItem* added = menu->Add(caption, [this, handler](QObject* sender) { (this->*handler)(sender); });
    // image indexes images in the order listed: 0 web, 1 print, 2 restore, 3 backup, 4 import, 5
    // export.
    added->Action()->setIcon(QIcon(QString::fromLatin1(images[image])));
  };
  pmImpExp = new TPopupMenu(owner);
  item(pmImpExp, "Import from vCard", 4, &TFormOptions::Import1Click);
  item(pmImpExp, "Export to CSV", 5, &TFormOptions::Export1Click);
  pmBackup = new TPopupMenu(owner);
  item(pmBackup, "Backup Address Book", 3, &TFormOptions::BackupAddressBook1Click);
  item(pmBackup, "Restore Address Book", 2, &TFormOptions::RestoreAddressBook1Click);
  PopupMenuExport = new TPopupMenu(owner);
  item(PopupMenuExport, "Export and view in browser", 0, &TFormOptions::Toprinter1Click);
  item(PopupMenuExport, "Export and send to printer", 1, &TFormOptions::Sendtoprinter1Click);
  ui->VxBtnImpExp->SetDropDownMenu(pmImpExp);
  ui->VxBtnBackup->SetDropDownMenu(pmBackup);
  ui->VxBtnHTML->SetDropDownMenu(PopupMenuExport);
}

void TFormOptions::FormCreate() {
  FFrame = new TSecondaryFrame(this, true, true, true);
  FFrame->SetSchemeImages(ui->Image_Bck, ui->Image_Tp);
  FFrame->RefreshScheme();
}

void TFormOptions::FormActivate() {
  FFrame->RefreshScheme();
  ClearFocus();
  // Each activation gives the sort button its unsorted caption colour back; a sort greys it.
  SetCaptionColour(ui->VxBtnSort, kSortCaption);
  {
    TRegLib settings;
    // The box is ticked when sounds are off. A missing PlaySounds value reads as 1, which leaves
    // the box unticked and sounds on.
    ui->CheckSound->setChecked(settings.ReadInteger(kSettingsKey, "PlaySounds", 1, true) != 1);
  }
  ClearFocus();
}

void TFormOptions::CheckSoundClick(QObject*) {
  // A tick turns the main form's sounds off at once; FormClose stores the same state.
  if (Form_Main) Form_Main->SoundsOn = !ui->CheckSound->isChecked();
}

void TFormOptions::FormClose() {
  TRegLib settings;
  const bool on = !ui->CheckSound->isChecked();
  // Unticked stores 1 and ticked stores 0, the reverse of the box, matching the read in
  // FormActivate.
  settings.WriteInteger(kSettingsKey, "PlaySounds", on ? 1 : 0);
  if (Form_Main) Form_Main->SoundsOn = on;
}

void TFormOptions::FormKeyPress(char& Key) {
  if (Key == '\x1B') {
    Key = 0;
    Close();
  }
}

void TFormOptions::SButtonShortClick(QObject*) {
  if (!Form_Main) return;
  // The book's cards are sorted in place, the sort sound is passed to SoundPlay, and the caption
  // stays grey until the next activation.
  SortCards(Form_Main->Cards);
  Form_Main->SoundPlay(WaveSort);
  SetCaptionColour(ui->VxBtnSort, kSortedCaption);
}

void TFormOptions::BackupAddressBook1Click(QObject*) {
  if (!Form_Main) return;
  if (std::optional<AnsiString> file = ExecuteOpenDialog(BackupDialog(true))) {
    try {
      // The current cards and both book file names go to WriteBackupFile; any std::exception is
      // handled and the window stays open.
      WriteBackupFile(Form_Main->Cards, *file, Form_Main->BookFile, Form_Main->BackupFile);
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
  ClearFocus();
}

void TFormOptions::RestoreAddressBook1Click(QObject*) {
  if (!Form_Main) return;
  if (const std::optional<AnsiString> file = ExecuteOpenDialog(BackupDialog(false))) {
    try {
      // The book is kept until the backup is read, but its file's pages make way for the backup's:
      // where the restore does not go ahead, they are read from the book file again.
      Form_Main->Cards.GiveBackFilePages();
      Form_Main->UndoList.GiveBackFilePages();
      // A read that throws goes to the handler before Cards is touched, so the book stays as it
      // was.
      TBackupContents contents = ReadBackupFile(*file);
      // A file that is not a whole backup is taken only on a clear Yes: Return and Esc keep the book.
      const AnsiString question = RestoreQuestion(contents, *file);
      // An empty question means the file is taken without asking.
      const bool restore = question.empty() || MessageBoxA(nullptr, question, ApplicationTitle(),
                                                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
      if (restore) Form_Main->Cards = std::move(contents.Cards);
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
  // Focus is cleared whether the dialog was cancelled, the restore refused or the read failed.
  ClearFocus();
}

void TFormOptions::VxSpeedButton1Click(QObject*) {
  if (!Form_Main) return;
  if (Form_Main->SayIfBookEmpty()) return;
  TFormGrid& grid = Form_Main->ListView();
  // Opener is set before every modal show, so the list centres on this window and keeps its chosen
  // card to itself.
  grid.Opener = this;
  grid.ShowModal();  // it centres itself on its opener; a card chosen there is not taken
  ClearFocus();
}

void TFormOptions::Export1Click(QObject*) {
  // The export window is made once, without a parent, and reused; the destructor deletes it, as it
  // does the import window.
  if (!FFormExport) FFormExport = new TFormExport;
  FFormExport->ShowModal();
  ClearFocus();
}

void TFormOptions::Import1Click(QObject*) {
  if (!FFormOutlook) FFormOutlook = new TFormOutlook;
  FFormOutlook->ShowModal();
  ClearFocus();
}

void TFormOptions::Toprinter1Click(QObject*) {
  // false views the page in the browser and true sends it to the printer, as the menu captions
  // give.
  MakePage(false);
}

void TFormOptions::Sendtoprinter1Click(QObject*) {
  MakePage(true);
}

void TFormOptions::MakePage(bool print) {
  if (!Form_Main) return;
  // A book named as the page would be overwritten by it.
  CallHandlingExceptions([&] {
    RefuseBookFiles(WebPageFile(print), Form_Main->BookFile, Form_Main->BackupFile, "web page", false);
    MakeWebPage(Form_Main->Cards, print, this);
  });
}

void TFormOptions::SButtonVisitClick(QObject*) {
  // The stored kWebSite text is turned into the text to open by HexXorToText and passed to
  // ExecuteFile.
  ExecuteFile(this, HexXorToText(kWebSite));
}

void TFormOptions::Button_CloseClick(QObject*) {
  Close();
}
