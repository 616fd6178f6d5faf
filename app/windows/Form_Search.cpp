/*
 * Shows a small modal window with two search fields. Its Search button looks up a card in the main
 * window's book through FindCard and leaves the index in SelectedCard, which the opener reads
 * after the window closes. Enter in either field clicks Search through the event filter, while Esc
 * and the close button end the window without searching.
 */
#include "Form_Search.h"

#include <QKeyEvent>

#include "CardBook.h"
#include "CardLookup.h"
#include "CodePage.h"
#include "FormFrame.h"
#include "FormResources.h"
#include "QMWave.h"
#include "Unit_Main.h"
#include "VXCtrls.h"
#include "ui_Form_Search.h"

TFormSearch::TFormSearch(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TFormSearch>()) {
  ui->setupUi(this);
  setWindowFlags(BorderWindowFlags(Qt::Dialog, bsDialog, {}));
  setFixedSize(214, 174);
  KeyPreview = true;
  LoadedControls(this);
  KeepFieldSeparatorOut(this);
  for (TEdit* edit : {ui->Edit_Search1, ui->Edit_Search2}) edit->installEventFilter(this);
  auto* components = new TComponent();
  components->setParent(this);
  WaveSearch = new TQMWave(components);
  LoadWaveResource(*WaveSearch, ":/sounds/WaveSearch.wavedata");
  ui->Search->OnClick = [this](QObject* sender) { SearchClick(sender); };
  ui->BitBtn2->OnClick = [this](QObject* sender) { BitBtn2Click(sender); };
  FormCreate();
}

TFormSearch::~TFormSearch() = default;

void TFormSearch::FormCreate() {
  // The Search button is the window's one speed button, built on the custom control: it must
  // click, not drag.
  FFrame = new TSecondaryFrame(this, true, true, true);
  FFrame->SetSchemeImages(ui->Image_Bck, nullptr);
  FFrame->RefreshScheme();
}

void TFormSearch::FormActivate() {
  ui->Edit_Search1->setFocus(Qt::OtherFocusReason);
  FFrame->RefreshScheme();
  // SelectedCard is reset to -1 at each activation, so a window closed without searching selects
  // nothing; the opener ignores indices outside the book.
  SelectedCard = -1;
}

void TFormSearch::SearchClick(QObject*) {
  if (Form_Main) Form_Main->SoundPlay(WaveSearch);
  // Text that the code page cannot hold becomes empty before it is trimmed.
  const AnsiString first = Trim(QStringToAnsi(ui->Edit_Search1->text()).value_or(AnsiString()));
  const AnsiString second = Trim(QStringToAnsi(ui->Edit_Search2->text()).value_or(AnsiString()));
  SelectedCard = FindCard(MainWindowCards(), first, second);
  Close();
}

void TFormSearch::BitBtn2Click(QObject*) {
  Close();
}

void TFormSearch::FormKeyPress(char& Key) {
  // KeyPreview sends keys here first, and zeroing Esc keeps it from reaching the focused field.
  if (Key == '\x1B') {
    Key = 0;
    Close();
  }
}

bool TFormSearch::eventFilter(QObject* watched, QEvent* event) {
  // Edit_Search1KeyDown, shared by both edits: Enter searches, Esc closes.
  if (event->type() == QEvent::KeyPress && (watched == ui->Edit_Search1 || watched == ui->Edit_Search2)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ui->Search->Click();
      // Enter is consumed so that the field does not also receive it.
      return true;
    }
  }
  return TForm::eventFilter(watched, event);
}
