/*
 * A small window of letter buttons over a sorted list box of card entries. Each activation lists
 * all entries, and a letter button lists those its letter selects. A double click on an entry
 * stores that entry's card index in SelectedCard and closes the window. The entries and their
 * order come from FOrder over the main form's cards, and closing clears the list and lets the
 * texts go. The chosen button's caption is shown red and the others black.
 */
#include "Form_Navigate.h"

#include <algorithm>

#include "Buttons.h"
#include "CardLookup.h"
#include "FormFrame.h"
#include "Unit_Main.h"
#include "ui_Form_Navigate.h"

namespace {

const QColor kChosenCaption(255, 0, 0);
const QColor kCaption(0, 0, 0);

}  // namespace

TFormNavigate::TFormNavigate(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TFormNavigate>()) {
  ui->setupUi(this);
  setWindowFlags(BorderWindowFlags(Qt::Dialog, bsDialog, {}));
  setFixedSize(211, 226);
  KeyPreview = true;
  ui->LB_Name->SetSorted(true);
  // Every speed button on the form, the all button included, gets SBAClick, which reads its letter
  // from its name.
  for (QWidget* child : findChildren<QWidget*>()) {
    auto* button = dynamic_cast<TSpeedButton*>(child);
    if (!button) continue;
    button->SetCaptionColor(kCaption);
    button->OnClick = [this](QObject* sender) { SBAClick(sender); };
  }
  ui->SBALL->SetCaptionColor(kChosenCaption);
  ui->LB_Name->OnDblClick = [this](QObject* sender) { LB_NameDblClick(sender); };
  ui->LB_Name->OnKeyPress = [this](QObject* sender, char& key) { LB_NameKeyPress(sender, key); };
  ui->BitBtn2->OnClick = [this](QObject* sender) { BitBtn2Click(sender); };
  FormCreate();
}

TFormNavigate::~TFormNavigate() = default;

void TFormNavigate::FormCreate() {
  FFrame = new TSecondaryFrame(this, true, true, false);
}

char TFormNavigate::LetterOf(QObject* button) const {
  const QString name = button ? button->objectName() : QString();
  // A name of SB and one capital gives that letter, so SBK gives 'K'. Any other name, such as
  // SBALL, gives '?', the same letter FormActivate fills with.
  if (name.size() == 3 && name.startsWith(u"SB") && name[2] >= u'A' && name[2] <= u'Z')
    return static_cast<char>(name[2].unicode());
  return '?';
}

void TFormNavigate::Fill(char letter) {
  TListBox* list = ui->LB_Name;
  // The old entries go before the main form check, so without a main form the list is left empty.
  list->Clear();
  if (!Form_Main) return;
  list->BeginUpdate();
  const TStringList& cards = Form_Main->Cards;
  const std::vector<TLetterListOrder::TEntry>& entries = FOrder.Entries(cards);
  // The list's room taken at once: growing it item by item would hold its old and new memory.
  const auto count = static_cast<std::size_t>(std::count_if(
      entries.begin(), entries.end(), [letter](const auto& entry) { return TLetterListOrder::Listed(entry, letter); }));
  list->Reserve(count, FOrder.TextBytes(count));
  // Each entry keeps the index of its card: equal entries, and entries that begin another
  // card's line, still fetch their own card.
  FOrder.ForEachListed(cards, letter, [list](std::string_view text, int card) { list->AddObject(text, card); });
  list->EndUpdateInOrder();
}

void TFormNavigate::FormActivate() {
  ui->LB_Name->setFocus(Qt::OtherFocusReason);
  SelectedCard = -1;
  ui->SBALL->SetCaptionColor(kChosenCaption);
  ChosenButton = ui->SBALL;
  // Each activation starts with the all button chosen and SelectedCard cleared, whatever was
  // chosen last time.
  Fill('?');
}

void TFormNavigate::SBAClick(QObject* Sender) {
  const char letter = LetterOf(Sender);
  if (ChosenButton) ChosenButton->SetCaptionColor(kCaption);
  auto* clicked = dynamic_cast<TSpeedButton*>(Sender);
  if (clicked) clicked->SetCaptionColor(kChosenCaption);
  ChosenButton = clicked;
  Fill(letter);
}

void TFormNavigate::LB_NameDblClick(QObject*) {
  const int index = ui->LB_Name->ItemIndex();
  if (index < 0 || !Form_Main) return;  // nothing selected: the window stays open
  // The list box holds each entry's card index as its object, so sorting the list does not lose
  // it.
  SelectedCard = ui->LB_Name->Objects(index);
  Close();
}

void TFormNavigate::LB_NameKeyPress(QObject*, char& Key) {
  // Escape closes the window and is swallowed by setting Key to 0. With KeyPreview on,
  // FormKeyPress does the same for the form.
  if (Key == '\x1B') {
    Key = 0;
    Close();
  }
}

void TFormNavigate::FormKeyPress(char& Key) {
  if (Key == '\x1B') {
    Key = 0;
    Close();
  }
}

void TFormNavigate::BitBtn2Click(QObject*) {
  Close();
}

void TFormNavigate::FormClose() {
  if (ChosenButton) ChosenButton->SetCaptionColor(kCaption);
  // The entries are listed afresh at every activation: a closed window keeps only their order.
  ui->LB_Name->Clear();
  FOrder.LetGoOfTexts();
  ReturnFreedMemory();
}
