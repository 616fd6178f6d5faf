/*
 * The list view window. At each activation a TCardListModel is filled from the main window's cards
 * and shown in a list view, and the model is released again on close. The actions for dial, mail
 * and visit, the four views and the five sort keys are built once and bound to buttons and popup
 * menus. UpdateCheckMarks copies their check marks onto the menu items. The selection drives the
 * actions, while a double click or Go To records the card's book index in SelectedCard, but only
 * when the main form opened the window, and then closes it.
 */
#include "Form_Grid.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "ActnList.h"
#include "CardLinks.h"
#include "CardListModel.h"
#include "ComCtrls.h"
#include "FormFrame.h"
#include "FormResources.h"
#include "Menus.h"
#include "RegLib.h"
#include "TapiDial.h"
#include "Unit_Main.h"
#include "VXCtrls.h"
#include "ui_Form_Grid.h"

namespace {

const QColor kListColour(0xDF, 0xDF, 0xFF);  // $FFDFDF

TAction* NewAction(TComponent* owner, const AnsiString& caption, const AnsiString& hint = {}) {
  auto* action = new TAction(owner);
  action->SetCaption(caption);
  action->SetHint(hint);
  return action;
}

}  // namespace

TFormGrid::TFormGrid(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TFormGrid>()) {
  ui->setupUi(this);
  setWindowFlags(BorderWindowFlags(Qt::Dialog, bsDialog, {biSystemMenu, biMinimize, biMaximize}));
  setFixedSize(500, 360);
  LoadedControls(this);
  FModel = new TCardListModel(this);
  TListView* list = ui->LV;
  list->SetModel(FModel);
  list->SetItemImages(QIcon(QStringLiteral(":/icons/velmora-32.png")), QIcon(QStringLiteral(":/icons/velmora-16.png")));
  list->SetGridLines(true);
  list->SetColor(kListColour);
  CreateActions();
  list->PopupMenu = PMLV;
  list->OnColumnClick = [this](QObject* sender, int column) { LVColumnClick(sender, column); };
  list->OnDblClick = [this](QObject* sender) { LVDblClick(sender); };
  // All three action buttons share one drag-over test, and each has its own drop handler.
  for (TVxSpeedButton* button : {ui->Button_1, ui->VxSpeedButton1, ui->VxSpeedButton2})
    button->OnDragOver = [this](QObject* sender, QObject* source, int x, int y, TDragState state, bool& accept) {
      Button_1DragOver(sender, source, x, y, state, accept);
    };
  ui->Button_1->OnDragDrop = [this](QObject* s, QObject* source, int x, int y) { Button_1DragDrop(s, source, x, y); };
  ui->VxSpeedButton1->OnDragDrop = [this](QObject* s, QObject* source, int x, int y) {
    VxSpeedButton1DragDrop(s, source, x, y);
  };
  ui->VxSpeedButton2->OnDragDrop = [this](QObject* s, QObject* source, int x, int y) {
    VxSpeedButton2DragDrop(s, source, x, y);
  };
  ui->VxSpeedButton5->OnClick = [this](QObject* sender) { VxSpeedButton5Click(sender); };
  // FormCreate runs after setupUi because the frame takes Image_Bck and Image_Tp from the
  // controls.
  FormCreate();
}

TFormGrid::~TFormGrid() = default;

void TFormGrid::CreateActions() {
  // One owner, parented to the form, holds every action and popup menu made here, so they go when
  // the form goes.
  auto* components = new TComponent();
  components->setParent(this);
  ActionDial = NewAction(components, "&Dial", "     Dials the selected card\r\n(you can also drop a card here)");
  ActionMail = NewAction(components, "&Mail", "Mails one or more selected cards\r\n  (you can also drop cards here)");
  ActionVisit = NewAction(components, "&Visit",
                          "Visits the web page of the selected card\r\n     (you can also drop a card here)");
  ActionDial->OnExecute = [this](QObject* sender) { ActionDialExecute(sender); };
  ActionMail->OnExecute = [this](QObject* sender) { ActionMailExecute(sender); };
  ActionVisit->OnExecute = [this](QObject* sender) { ActionVisitExecute(sender); };
  using THandler = void (TFormGrid::*)(QObject*);
  const char* const views[] = {"Large Icons", "Small Icons", "List", "Details"};
  const THandler viewHandlers[] = {&TFormGrid::ActionView1Execute, &TFormGrid::ActionView2Execute,
                                   &TFormGrid::ActionView3Execute, &TFormGrid::ActionView4Execute};
  // views and viewHandlers follow ActionView's four slots in order, so action i runs ChooseView(i)
  // through ActionView{i+1}Execute.
  for (std::size_t i = 0; i < std::size(ActionView); ++i) {
    ActionView[i] = NewAction(components, views[i]);
    ActionView[i]->OnExecute = [this, handler = viewHandlers[i]](QObject* sender) { (this->*handler)(sender); };
  }
  const char* const sorts[] = {"Name", "Address", "Phone", "EMail", "URL"};
  const THandler sortHandlers[] = {&TFormGrid::ActionSort1Execute, &TFormGrid::ActionSort2Execute,
                                   &TFormGrid::ActionSort3Execute, &TFormGrid::ActionSort4Execute,
                                   &TFormGrid::ActionSort5Execute};
  // The check holds the sort captions, the handlers and the model's columns to one count, so each
  // sort action's index is its column.
  static_assert(std::size(sorts) == TCardListModel::kColumnCount && std::size(sortHandlers) == std::size(sorts));
  for (std::size_t i = 0; i < std::size(ActionSort); ++i) {
    ActionSort[i] = NewAction(components, sorts[i]);
    ActionSort[i]->OnExecute = [this, handler = sortHandlers[i]](QObject* sender) { (this->*handler)(sender); };
  }
  // The first view and the first sort start checked; UpdateCheckMarks below shows them on the
  // menus.
  ActionView[0]->SetChecked(true);
  ActionSort[0]->SetChecked(true);

  // Only the checkable view and sort items are recorded for UpdateCheckMarks; the Dial, Mail and
  // Visit items are not.
  auto itemFor = [this](TPopupMenu* menu, TAction* action) {
    TMenuItem* item = menu->Add(action->Caption(), [action](QObject*) { action->Execute(); });
    FCheckItems.push_back({action, item});
    return item;
  };
  PMSRT = new TPopupMenu(components);
  for (TAction* action : ActionSort) itemFor(PMSRT, action);
  PMView = new TPopupMenu(components);
  for (TAction* action : ActionView) itemFor(PMView, action);
  PMLV = new TPopupMenu(components);
  Dial1 = PMLV->Add(ActionDial->Caption(), [this](QObject*) { ActionDial->Execute(); });
  Mail1 = PMLV->Add(ActionMail->Caption(), [this](QObject*) { ActionMail->Execute(); });
  Visit1 = PMLV->Add(ActionVisit->Caption(), [this](QObject*) { ActionVisit->Execute(); });
  GotoOpt = PMLV->Add("Go To", [this](QObject* sender) { GotoOptClick(sender); });
  GotoOpt->SetDefault(true);
  Sep1 = PMLV->AddSeparator();
  PMLV->AddSubmenu("Sort by", PMSRT);
  PMLV->AddSubmenu("View", PMView);
  PMLV->OnPopup = [this](QObject* sender) { PMLVPopup(sender); };
  UpdateCheckMarks();

  ui->Button_1->SetAction(ActionDial);
  ui->VxSpeedButton1->SetAction(ActionMail);
  ui->VxSpeedButton2->SetAction(ActionVisit);
  ui->VxSpeedButton3->SetDropDownMenu(PMSRT);
  ui->VxSpeedButton4->SetDropDownMenu(PMView);
}

void TFormGrid::FormCreate() {
  // The frame: no caption bar, dragged by its face except over the speed buttons.
  FFrame = new TSecondaryFrame(this, true, true, true);
  FFrame->SetSchemeImages(ui->Image_Bck, ui->Image_Tp);
  FFrame->RefreshScheme();
  // The list starts sorted by key -1, which the header gives as the name.
  SortColumn = -1;
}

void TFormGrid::FormActivate() {
  // With an opener the window is centred on it: an 800×600 frame at (100, 100) and a 500×360 one
  // give (250, 220). With no opener it stays put.
  if (Opener) {
    const QRect opener = Opener->frameGeometry();
    const QRect own = frameGeometry();
    move(opener.left() + (opener.width() - own.width()) / 2, opener.top() + (opener.height() - own.height()) / 2);
  }
  FFrame->RefreshScheme();
  ClearFocus();
  // The items are made afresh from the book, in the order of the last sort key.
  TListView* list = ui->LV;
  // The list stays hidden while the model is refilled and its columns are sized to the new texts.
  list->hide();
  FModel->Fill(MainWindowCards(), SortColumn);
  list->AutoSizeColumns();
  list->show();
  // SelectedCard is cleared after the fill, so a card is reported only if this visit chooses one.
  SelectedCard = -1;
}

void TFormGrid::FormClose() {
  // The items are made afresh at every activation: a closed window keeps none of them, nor the
  // views their layout.
  FModel->Release();
  ui->LV->ReleaseRowLayouts();
  ReturnFreedMemory();
}

void TFormGrid::resizeEvent(QResizeEvent* event) {
  TForm::resizeEvent(event);
  FormResize();
}

void TFormGrid::FormResize() {
  ui->LV->update();
}

TListCard TFormGrid::ReadCard(int index) const {
  // With no main form, every card reads as an empty TListCard.
  return Form_Main ? ReadListCard(Form_Main->Cards[index]) : TListCard{};
}

int TFormGrid::LVCompare(int Item1, int Item2) const {
  return FModel->Compare(Item1, Item2, SortColumn);
}

int TFormGrid::FirstSelected() const {
  return ui->LV->Selected();
}

void TFormGrid::UpdateCheckMarks() {
  for (const TCheckItem& check : FCheckItems) check.Item->SetChecked(check.Action->Checked());
}

void TFormGrid::ChooseView(int view) {
  // Exactly one view action ends up checked. Callers pass 0 to 3, which also index styles without
  // a check.
  for (int i = 0; i < static_cast<int>(std::size(ActionView)); ++i) ActionView[i]->SetChecked(i == view);
  UpdateCheckMarks();
  const TViewStyle styles[] = {TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport};
  ui->LV->SetViewStyle(styles[view]);
}

void TFormGrid::ChooseSort(int column) {
  for (int i = 0; i < TCardListModel::kColumnCount; ++i) ActionSort[i]->SetChecked(i == column);
  UpdateCheckMarks();
  // The menu check follows the column, while SortColumn and the model take the sort key mapped
  // from that column.
  SortColumn = TCardListModel::SortKeyOfColumn(column);
  FModel->SortBy(SortColumn);
}

void TFormGrid::ActionView1Execute(QObject*) {
  ChooseView(0);
}
void TFormGrid::ActionView2Execute(QObject*) {
  ChooseView(1);
}
void TFormGrid::ActionView3Execute(QObject*) {
  ChooseView(2);
}
void TFormGrid::ActionView4Execute(QObject*) {
  ChooseView(3);
}
void TFormGrid::ActionSort1Execute(QObject*) {
  ChooseSort(TCardListModel::colName);
}
void TFormGrid::ActionSort2Execute(QObject*) {
  ChooseSort(TCardListModel::colAddress);
}
void TFormGrid::ActionSort3Execute(QObject*) {
  ChooseSort(TCardListModel::colPhone);
}
void TFormGrid::ActionSort4Execute(QObject*) {
  ChooseSort(TCardListModel::colEmail);
}
void TFormGrid::ActionSort5Execute(QObject*) {
  ChooseSort(TCardListModel::colWebSite);
}

void TFormGrid::LVColumnClick(QObject*, int Column) {
  // A header click sorts by that column's key but leaves the Sort by check marks as they were.
  SortColumn = TCardListModel::SortKeyOfColumn(Column);
  FModel->SortBy(SortColumn);
}

void TFormGrid::PMLVPopup(QObject*) {
  // Without a selection, the dial, mail, visit, separator and Go To items are hidden, leaving only
  // the two submenus. With a selection, each action item is enabled only when the first selected
  // row has text in its column.
  const int row = FirstSelected();
  const bool selected = row >= 0;
  for (TMenuItem* item : {Dial1, Mail1, Visit1, Sep1, GotoOpt}) item->SetVisible(selected);
  if (!selected) return;
  Dial1->SetEnabled(!FModel->Text(row, TCardListModel::colPhone).empty());
  Mail1->SetEnabled(!FModel->Text(row, TCardListModel::colEmail).empty());
  Visit1->SetEnabled(!FModel->Text(row, TCardListModel::colWebSite).empty());
}

void TFormGrid::ActionDialExecute(QObject*) {
  // Only the first selected row is dialled. A blank phone, a missing main form or no dialer ends
  // the call quietly.
  const int row = FirstSelected();
  if (row < 0) return;
  const AnsiString phone = Trim(FModel->Text(row, TCardListModel::colPhone));
  if (phone.empty() || !Form_Main || !Form_Main->TapiDialer) return;
  Form_Main->TapiDialer->SetTelephonNo(phone);
  Form_Main->TapiDialer->Dial();
}

void TFormGrid::ActionMailExecute(QObject*) {
  std::vector<AnsiString> emails;
  // Every selected row adds its e-mail, with blanks skipped, so one mailto URL addresses them all.
  // With none, nothing opens.
  for (int row : ui->LV->SelectedRows()) {
    AnsiString email = FModel->Text(row, TCardListModel::colEmail);
    if (!email.empty()) emails.push_back(std::move(email));
  }
  if (emails.empty()) return;
  // The views point into emails, which outlives the call.
  const std::vector<std::string_view> addresses(emails.begin(), emails.end());
  ExecuteFile(this, MailtoUrl(addresses));
}

void TFormGrid::ActionVisitExecute(QObject*) {
  const int row = FirstSelected();
  if (row < 0) return;
  // The trimmed web site of the first selected row is opened through WebsiteUrl; an empty one does
  // nothing.
  const AnsiString site = Trim(FModel->Text(row, TCardListModel::colWebSite));
  if (site.empty()) return;
  ExecuteFile(this, WebsiteUrl(site));
}

void TFormGrid::Button_1DragOver(QObject*, QObject* Source, int, int, TDragState, bool& Accept) {
  // Only a drag that starts on a list view is accepted, so drops come from the card list.
  Accept = dynamic_cast<TListView*>(Source) != nullptr;
}

void TFormGrid::Button_1DragDrop(QObject* Sender, QObject*, int, int) {
  // A drop acts on the list's current selection, the same as the button or the menu does.
  ActionDialExecute(Sender);
}

void TFormGrid::VxSpeedButton1DragDrop(QObject* Sender, QObject*, int, int) {
  ActionMailExecute(Sender);
}

void TFormGrid::VxSpeedButton2DragDrop(QObject* Sender, QObject*, int, int) {
  ActionVisitExecute(Sender);
}

void TFormGrid::LVDblClick(QObject*) {
  // The item clicked (the current one, when it is selected), else the first selected.
  int row = FirstSelected();
  const QModelIndex current = ui->LV->CurrentView()->currentIndex();
  // With rows 2 and 5 selected and row 5 current, row 5 is taken. With row 3 current but
  // unselected, the first selected row is taken.
  if (row >= 0 && current.isValid() && ui->LV->Selection()->isRowSelected(current.row())) row = current.row();
  // The card is handed back only when the main form opened the window; from the options window the
  // list just closes.
  if (row >= 0 && Form_Main && Opener == Form_Main) SelectedCard = FModel->CardOf(row);
  Close();
}

void TFormGrid::GotoOptClick(QObject* Sender) {
  LVDblClick(Sender);
}

void TFormGrid::VxSpeedButton5Click(QObject*) {
  Close();
}
