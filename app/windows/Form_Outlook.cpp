/*
 * Runs a paged import wizard that reads contacts through the automation object kept in OutlookApp
 * and adds them to the main window's Cards. Reaching the second page calls Connect, which fills
 * OutlookVersion, ContactCount and UnreadParts, and PGCtrlChange picks that page's texts from the
 * outcome. Finish on the last page calls ImportContacts, which stages every contact first and only
 * then writes them into the book through TForm_Main::AddCard. FImporting makes the wizard's
 * buttons do nothing while staging pumps events. The connection outlives the window until Cancel,
 * a result without contacts or the program's end clears it.
 */
#include "Form_Outlook.h"

#include <QApplication>
#include <QScreen>
#include <QSignalBlocker>

#include "CodePage.h"
#include "ContactImport.h"
#include "ContactsServer.h"
#include "Dialogs.h"
#include "Unit_Main.h"
#include "ui_Form_Outlook.h"

namespace {

// The contacts server's application object; empty when not connected. It outlives the window and
// is released when emptied or at the program's end.
Variant OutlookApp;

}  // namespace

// The window has a fixed size and is centred on the primary screen when there is one. Each button
// and each page change is routed to its handler before FormCreate resets the state.
TFormOutlook::TFormOutlook(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TFormOutlook>()) {
  ui->setupUi(this);
  setWindowFlags(BorderWindowFlags(Qt::Dialog, bsSingle, {biSystemMenu, biMinimize}));
  setFixedSize(425, 269);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  connect(ui->BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
  connect(ui->BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
  connect(ui->BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(ui->PGCtrl, &QStackedWidget::currentChanged, this, [this] { PGCtrlChange(); });
  connect(ui->rbOverride, &QRadioButton::clicked, this, [this] { rbOverrideClick(); });
  FormCreate();
}

TFormOutlook::~TFormOutlook() = default;

// Static: it reads only the unit's OutlookApp, so it can answer without a window.
bool TFormOutlook::Connected() {
  return !OutlookApp.IsEmpty();
}

// Drops any earlier connection and keeps the designed text of lblWarn in FImportNote, so that
// PGCtrlChange can put it back after a read-failure message has replaced it.
void TFormOutlook::FormCreate() {
  OutlookApp.Clear();
  ContactCount = 0;
  FImportNote = ui->lblWarn->text();
  ui->PBar->hide();
  ui->lblWarn->hide();
}

// Each activation restarts the wizard at the first page with append chosen. The signal blocker
// keeps PGCtrlChange from running for this reset, which is why the buttons are set by hand below.
void TFormOutlook::FormActivate() {
  {
    const QSignalBlocker quiet(ui->PGCtrl);
    ui->PGCtrl->setCurrentIndex(0);
  }
  ui->BtnNext->setEnabled(true);
  ui->BtnPrev->setEnabled(false);
  ui->PBar->hide();
  ui->rbAppend->setChecked(true);
}

void TFormOutlook::BtnPrevClick() {
  // While ImportContacts pumps events the wizard must not move, so the three buttons do nothing
  // then.
  if (FImporting) return;
  if (ui->PGCtrl->currentIndex() > 0) ui->PGCtrl->setCurrentIndex(ui->PGCtrl->currentIndex() - 1);
}

void TFormOutlook::BtnNextClick() {
  if (FImporting) return;
  // On the last page Next acts as Finish; PGCtrlChange relabels it there.
  if (ui->PGCtrl->currentIndex() < ui->PGCtrl->count() - 1)
    ui->PGCtrl->setCurrentIndex(ui->PGCtrl->currentIndex() + 1);
  else
    Finish();
}

void TFormOutlook::BtnCancelClick() {
  if (FImporting) return;
  // Cancel ends the connection, so the next import connects afresh.
  OutlookApp.Clear();
  ContactCount = 0;
  Close();
}

void TFormOutlook::PGCtrlChange() {
  // Only the second page (index 1) connects. Next stays disabled while Connect runs and is enabled
  // again below whatever the outcome, including an exception. The branches are tested in order: a
  // cancelled choice, then a read failure with its reason in lblWarn, then no server, then an
  // empty file, and only then the counts of a working connection. UnreadParts above zero replaces
  // the import note with the partial-read warning.
  const int page = ui->PGCtrl->currentIndex();
  ui->BtnPrev->setEnabled(page != 0);
  ui->BtnNext->setText(page == ui->PGCtrl->count() - 1 ? QStringLiteral("Finish") : QStringLiteral("Next >"));
  // The return to page 0 waits until the end, because changing pages inside the try would run this
  // handler again before this call has finished.
  bool chooseAgain = false;
  if (page == 1) {
    try {
      ui->BtnNext->setEnabled(false);
      ui->lblWarn->setText(FImportNote);
      const bool notAvailable = Connect();
      if (notAvailable && FChoiceCancelled) {
        chooseAgain = true;
      } else if (notAvailable && !FReadFailure.isEmpty()) {
        ui->lblOutlookVersion->setText(QStringLiteral("none"));
        ui->lblOutlookContacts->setText(QStringLiteral("0"));
        ui->lblWarn->setText(FReadFailure);
        ui->lblWarn->show();
        ui->lblFinish->setText(QStringLiteral("The file could not be read. Click [Finish] to end."));
      } else if (notAvailable) {
        ui->lblOutlookVersion->setText(QStringLiteral("vCard not available"));
        ui->lblOutlookContacts->setText(QStringLiteral("0"));
        ui->lblFinish->setText(QStringLiteral("vCard Import is not available. Click [Finish] to end."));
      } else if (ContactCount <= 0) {
        ui->lblOutlookVersion->setText(QStringLiteral("none"));
        ui->lblOutlookContacts->setText(QStringLiteral("0"));
        ui->lblFinish->setText(QStringLiteral("The file holds no contacts. Click [Finish] to end."));
      } else {
        ui->lblOutlookVersion->setText(OutlookVersion);
        ui->lblOutlookContacts->setText(QString::number(ContactCount));
        if (UnreadParts > 0)
          ui->lblWarn->setText(QStringLiteral(
              "Not all of this file could be read: what could not be read is left out, and the contacts found are "
              "imported without it."));
        ui->lblWarn->show();
        ui->lblFinish->setText(QStringLiteral("Click [Finish] to import your vCard Contacts"));
      }
    } catch (const std::exception&) {
      // the page shows what it had
    }
  }
  // Setting index 0 below re-enters this handler through currentChanged, which disables Prev and
  // relabels Next for the first page.
  ui->BtnNext->setEnabled(true);
  // No file chosen: back to the first page, whose Next asks again.
  if (chooseAgain) ui->PGCtrl->setCurrentIndex(0);
}

// Returns false, meaning available, at once when a connection already exists, keeping the version
// and counts it found then. Otherwise it tries an existing server object first and then a new one.
// A cancelled choice or a stream error is recorded for PGCtrlChange. Example: a cancelled first
// attempt followed by a second that throws some other error returns true with FChoiceCancelled
// still set.
bool TFormOutlook::Connect() {
  // Both are cleared on each call so that an earlier outcome cannot steer PGCtrlChange.
  FChoiceCancelled = false;
  FReadFailure.clear();
  if (!OutlookApp.IsEmpty()) return false;
  const auto attempt = [this](Variant (*obtain)(const AnsiString&)) {
    try {
      OutlookApp = obtain(kMailClientProgID);
      OutlookVersion = OutlookApp.Invoke("Version").ToText();
      ContactCount = CountContacts();
      try {
        UnreadParts = OutlookApp.Invoke("UnreadParts").ToInteger();
      } catch (const std::exception&) {
        UnreadParts = 0;  // a server that cannot tell
      }
      return true;
    } catch (const EOleCancelled&) {
      FChoiceCancelled = true;
      return false;
    } catch (const EStreamError& error) {
      FReadFailure = AnsiToQString(error.what());
      return false;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (attempt(GetActiveOleObject)) return false;
  if (attempt(CreateOleObject)) return false;
  return true;
}

int TFormOutlook::CountContacts() {
  return ::CountContacts(OutlookApp);
}

void TFormOutlook::CleanAddress(AnsiString& Text) {
  ::CleanAddress(Text);
}

void TFormOutlook::CleanPhone(AnsiString& Text) {
  ::CleanPhone(Text);
}

// True only when the user answers OK. It is asked when override is clicked and again at Finish.
bool TFormOutlook::ConfirmOverride() {
  return MessageBoxA(nullptr, "This will override your address book\r\nAre you sure ?", "Warning",
                     MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void TFormOutlook::Finish() {
  // Only a live connection with at least one contact imports. With override chosen the user
  // confirms once more, and a Cancel there closes the wizard without importing.
  if (!OutlookApp.IsEmpty() && ContactCount > 0) {
    if (ui->rbAppend->isChecked())
      ImportContacts();
    else if (ConfirmOverride())
      ImportContacts();
  } else {
    // A file without contacts is let go, so that the next import asks for a file again.
    OutlookApp.Clear();
    ContactCount = 0;
  }
  Close();
}

// Does nothing when not connected, when there is no main window, or during an import. The override
// choice is read before the buttons are disabled. Staging pumps events so the progress bar
// repaints. The first callback (done 0) sets the range, so a count of 40 gives 1..40 starting at
// 1; later calls show done+1 capped at the maximum, so done 40 still shows 40.
void TFormOutlook::ImportContacts() {
  if (OutlookApp.IsEmpty() || !Form_Main || FImporting) return;
  const bool replace = ui->rbOverride->isChecked();
  FImporting = true;
  for (QWidget* button :
       {static_cast<QWidget*>(ui->BtnPrev), static_cast<QWidget*>(ui->BtnNext), static_cast<QWidget*>(ui->BtnCancel)})
    button->setEnabled(false);
  // staged keeps the cards apart from the book until reading ends; a throw leaves failure set and
  // the book untouched.
  TStagedContacts staged;
  AnsiString failure;
  try {
    ui->PBar->show();
    QCoreApplication::processEvents();
    staged = StageContacts(OutlookApp, [this](int done, int count) {
      if (done == 0) {
        ui->PBar->setRange(1, std::max(1, count));
        ui->PBar->setValue(1);
      } else {
        ui->PBar->setValue(std::min(done + 1, ui->PBar->maximum()));
      }
      QCoreApplication::processEvents();
    });
  } catch (const std::exception& error) {
    failure = error.what();
  }
  for (QWidget* button :
       {static_cast<QWidget*>(ui->BtnPrev), static_cast<QWidget*>(ui->BtnNext), static_cast<QWidget*>(ui->BtnCancel)})
    button->setEnabled(true);
  FImporting = false;

  // The book changes only once every contact has been read, and in one step.
  if (!failure.empty()) {
    MessageBoxA(nullptr,
                Format("The contacts could not be read (%s). Your address book was not changed.", failure.c_str()),
                ApplicationTitle(), MB_OK | MB_ICONERROR);
    return;
  }
  if (staged.Cards.empty()) {
    MessageBoxA(nullptr, "No contacts were found. Your address book was not changed.", ApplicationTitle(),
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Each card is appended, because passing Cards.Count() as the index makes AddCard add rather
  // than replace. Replacing empties the book first and sets CurrentCard to 0 afterwards.
  TForm_Main& main = *Form_Main;
  if (replace) main.Cards.Clear();
  main.Cards.Reserve(main.Cards.Count() + static_cast<int>(staged.Cards.size()));
  for (const TCardFields& card : staged.Cards)
    main.AddCard(this, main.Cards.Count(), card[cfSurname], card[cfFirstName], card[cfCompany], card[cfAddress],
                 card[cfCity], card[cfZip], card[cfState], card[cfCountry], card[cfPhone], card[cfCellular],
                 card[cfEmail], card[cfWebsite], card[cfNotes], card[cfPicture]);
  if (replace) main.CurrentCard = 0;
  // Example: 3 cards with 2 changed gives "3 contacts were imported. 2 of them held", followed by
  // the shared ending.
  if (staged.Changed > 0) {
    const AnsiString imported = staged.Cards.size() == 1 ? AnsiString("1 contact was imported. It held")
                                                         : Format("%zu contacts were imported. %d of them held",
                                                                  staged.Cards.size(), staged.Changed);
    MessageBoxA(nullptr, imported + " characters that your address book cannot keep; each such character became \"?\".",
                ApplicationTitle(), MB_OK | MB_ICONINFORMATION);
  }
}

// Declining the confirmation falls back to append.
void TFormOutlook::rbOverrideClick() {
  // The two buttons exclude each other: choosing append clears the replace choice.
  if (ui->rbOverride->isChecked() && !ConfirmOverride()) ui->rbAppend->setChecked(true);
}
