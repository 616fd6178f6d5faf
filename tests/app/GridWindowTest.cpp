/*
 * Tests that open the list window from the main window's Grid button over a book written in a
 * temporary folder, driving it while it is modal. Helper functions find each row's rectangle in
 * whichever view is current, so one click works in the icon views and in the report alike. The
 * tests cover the card the main window goes to, sorting by menu and by column header, the four
 * views sharing one selection, and how the window reopens after closing. They also cover mail,
 * visit and dial through the buttons, the right-click menu and drag and drop, with FakeOpener
 * taking the place of the system's opener.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ActnList.h"
#include "CardListModel.h"
#include "ComCtrls.h"
#include "FakeOpener.h"
#include "Form_Grid.h"
#include "Menus.h"
#include "Sound.h"
#include "TapiDial.h"
#include "Unit_Main.h"
#include "VXCtrls.h"
#include "WindowFixtures.h"
#include "ui_Form_Grid.h"
#include "ui_Unit_Main.h"

namespace {

using testing_support::ChooseFromMenu;
using testing_support::FakeOpener;
using testing_support::MenuItem;
using testing_support::MessageBoxRecorder;
using testing_support::TempProgramFolder;
using testing_support::UserClick;
using testing_support::WhileMenuOpen;

// Sets the six fields given, with the last four empty unless passed; every other field keeps its
// value-initialized default.
std::string CardLine(std::string_view surname, std::string_view first, std::string_view phone = "",
                     std::string_view email = "", std::string_view web = "", std::string_view street = "") {
  CardValues values{};
  values[cfSurname] = surname;
  values[cfFirstName] = first;
  values[cfPhone] = phone;
  values[cfEmail] = email;
  values[cfWebsite] = web;
  values[cfAddress] = street;
  return BuildCardLine(values);
}

// The main window over a book; the list view is opened through its Grid button.
class GridWindow : public testing::Test {
 protected:
  void SetUp() override { SetSoundDevice("null"); }
  void TearDown() override { Window.reset(); }

  void Start(const std::vector<std::string>& cards) {
    // With no cards, no book file is written, so the main window starts with an empty book.
    if (!cards.empty()) testing_support::WriteBook(Folder.Path / "AddressBook.abk", cards);
    Window = std::make_unique<TForm_Main>();
    ASSERT_TRUE(testing_support::ShowActive(*Window, {200, 150}));
  }

  // Clicks Grid and, once the list view is active, runs drive on it; closes it if still open.
  TFormGrid* Grid(const std::function<void(TFormGrid&)>& drive) {
    // The returned pointer is null when the click opens no list view, as for the empty book.
    // Otherwise it points to the window after it has been driven and closed.
    return testing_support::DriveModal(
        Window.get(), [this] { UserClick(Window->Controls().VxSpeedButton3); }, drive);
  }

  QString Surname() { return Window->Controls().Edit_SurName->text(); }

  TempProgramFolder Folder;
  std::unique_ptr<TForm_Main> Window;
  MessageBoxRecorder Boxes;
};

// Reads the name column row by row, so the result is the order the list shows, not the order of
// cards in the book.
std::vector<std::string> Names(const TFormGrid& grid) {
  std::vector<std::string> names;
  for (int row = 0; row < grid.Model().rowCount(); ++row)
    names.emplace_back(grid.Model().Text(row, TCardListModel::colName));
  return names;
}

QRect ItemRect(TFormGrid& grid, int row) {
  // Column 0 of the current view's index gives the item in the icon views and the first cell in
  // the report.
  QAbstractItemView* view = grid.Controls().LV->CurrentView();
  return view->visualRect(grid.Model().index(row, 0));
}

void ClickRow(TFormGrid& grid, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(grid.Controls().LV->CurrentView()->viewport(), Qt::LeftButton, modifiers,
                    ItemRect(grid, row).center());
}

// Right-clicks the row's item, which pops up the list's menu.
void RightClickRow(TFormGrid& grid, int row) {
  QWidget* viewport = grid.Controls().LV->CurrentView()->viewport();
  const QPoint at = ItemRect(grid, row).center();
  QTest::mouseClick(viewport, Qt::RightButton, {}, at);
  // QTest's click does not raise a context menu event, so one is sent by hand at the same point
  // after the click.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
}

// Right-clicks the row's item and chooses caption from the list's menu.
void ChooseForRow(TFormGrid& grid, int row, const QString& caption) {
  ChooseFromMenu([&] { RightClickRow(grid, row); }, caption);
}

// Chooses the sort key or the view from the drop-down menu of the button beside the list.
void ChooseSort(TFormGrid& grid, int key) {
  // key and view are item positions in the drop-down menus; the click goes through the item's
  // action.
  ChooseFromMenu(grid.Controls().VxSpeedButton3, grid.PMSRT->Items(key)->Action());
}
void ChooseView(TFormGrid& grid, int view) {
  ChooseFromMenu(grid.Controls().VxSpeedButton4, grid.PMView->Items(view)->Action());
}

void SelectRows(TFormGrid& grid, std::initializer_list<int> rows) {
  // Each row is Control-clicked in the order given, on a cleared selection. Rows are positions in
  // the sorted list, not card numbers.
  grid.Controls().LV->ClearSelection();
  for (int row : rows) ClickRow(grid, row, Qt::ControlModifier);
}

// Drags the selected items from row onto target, as the mouse does.
void DragRowOnto(TFormGrid& grid, int row, QWidget* target) {
  QWidget* viewport = grid.Controls().LV->CurrentView()->viewport();
  const QPoint from = ItemRect(grid, row).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  // Moves of 10, 20 and 30 pixels right from the pressed point. The check that follows confirms a
  // drag began before the mouse heads for the target.
  for (int step = 1; step <= 3; ++step) QTest::mouseMove(viewport, from + QPoint(10 * step, 0));
  EXPECT_TRUE(grid.Controls().LV->Dragging());
  // The target's centre is mapped into viewport coordinates, because the moves and the release are
  // sent to the viewport that holds the press.
  const QPoint onTarget = viewport->mapFromGlobal(target->mapToGlobal(target->rect().center()));
  QTest::mouseMove(viewport, onTarget);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, onTarget);
}

TEST_F(GridWindow, EmptyBookShowsTheMessageAndOpensNothing) {
  Start({});
  EXPECT_EQ(Grid([](TFormGrid&) {}), nullptr);
  EXPECT_EQ(Boxes.Shown, (std::vector<AnsiString>{"Your Address Book is Empty - ZuruVavad is not available"}));
}

TEST_F(GridWindow, GoToTakesBackExactlyTheCardClicked) {
  // Duplicate names, a name that is a prefix of another, a card without surname and one with no name.
  Start({CardLine("Leeds", "Tom", "", "t@x.org"), CardLine("Lee", "Ann"), CardLine("Lee", "Ann", "", "", "", "2nd"),
         CardLine("", "Solo"), CardLine("", "")});
  Window->Controls().Edit_SurName->setFocus();
  struct Case {
    std::function<void(TFormGrid&)> choose;
    int card;  // -1: the card on view stays
  };
  // Maps a card number to its row in the sorted list, with -1 when no row holds it. The two "Lee
  // Ann" rows can only be told apart this way.
  auto rowOfCard = [](TFormGrid& grid, int card) {
    for (int row = 0; row < grid.Model().rowCount(); ++row)
      if (grid.Model().CardOf(row) == card) return row;
    return -1;
  };
  const Case cases[] = {
      {[&](TFormGrid& g) {
         QTest::mouseDClick(g.Controls().LV->CurrentView()->viewport(), Qt::LeftButton, {},
                            ItemRect(g, rowOfCard(g, 1)).center());
       },
       1},
      {[&](TFormGrid& g) {
         QTest::mouseDClick(g.Controls().LV->CurrentView()->viewport(), Qt::LeftButton, {},
                            ItemRect(g, rowOfCard(g, 2)).center());
       },
       2},
      {[&](TFormGrid& g) {
         ClickRow(g, rowOfCard(g, 4));
         ChooseFromMenu([&] { RightClickRow(g, rowOfCard(g, 4)); }, QStringLiteral("Go To"));
       },
       4},
      // A double-click on no item clears the selection and closes without a card.
      {[&](TFormGrid& g) {
         ClickRow(g, rowOfCard(g, 0));
         QWidget* viewport = g.Controls().LV->CurrentView()->viewport();
         QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->rect().bottomRight() - QPoint(5, 5));
       },
       -1},
      {[&](TFormGrid& g) {
         ClickRow(g, rowOfCard(g, 0));
         // A click on this button closes the list with the selection left on card 0, yet
         // SelectedCard is -1 and the main window keeps its card.
         UserClick(g.Controls().VxSpeedButton5);
       },
       -1},
  };
  int onView = 0;
  for (const Case& c : cases) {
    TFormGrid* grid = Grid([&](TFormGrid& g) {
      EXPECT_EQ(Names(g), (std::vector<std::string>{"", "Lee Ann", "Lee Ann", "Leeds Tom", "Solo"}));
      c.choose(g);
      EXPECT_FALSE(g.isVisible());
    });
    ASSERT_NE(grid, nullptr);
    // onView tracks the card the main window should show; a case that takes no card leaves it at
    // the previous one.
    if (c.card >= 0) onView = c.card;
    EXPECT_EQ(grid->SelectedCard, c.card);
    EXPECT_EQ(Window->CurrentCard, onView);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
  }
  // The last card taken is card 4, which has no address, so card 2's "2nd" must not remain in the
  // edit.
  EXPECT_EQ(Window->Controls().Edit_Address->text(), QString());
}

TEST_F(GridWindow, OpensCentredOnTheMainWindowAndStoresTheEditedCardFirst) {
  Start({CardLine("Baker", "Bob")});
  UserClick(Window->Controls().Button_New);
  // The new card has only a surname typed when Grid is clicked. It is stored first, so the list
  // shows "Adams" and the book then counts two cards.
  QTest::keyClicks(Window->Controls().Edit_SurName, QStringLiteral("Adams"));
  Grid([&](TFormGrid& g) {
    const QRect main = Window->frameGeometry();
    // Centring means equal margins: the main window's left edge plus half the difference between
    // the two frame widths, and the same for the heights.
    EXPECT_EQ(g.frameGeometry().left(), main.left() + (main.width() - g.frameGeometry().width()) / 2);
    EXPECT_EQ(g.frameGeometry().top(), main.top() + (main.height() - g.frameGeometry().height()) / 2);
    EXPECT_EQ(g.size(), QSize(500, 360));
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Adams", "Baker Bob"}));
    EXPECT_EQ(g.Controls().LV->geometry(), QRect(7, 67, 483, 259));
  });
  EXPECT_EQ(Window->Cards.Count(), 2);
}

TEST_F(GridWindow, SortsByMenuAndByColumnAndKeepsKeyAndViewBetweenOpenings) {
  Start({CardLine("lee", "", "3", "", "", "9 High St"), CardLine("Zed", "", "1"),
         CardLine("Abe", "", "", "", "", "1 Low St"), CardLine("\xC9mile", "", "2", "", "", "5 Mid St")});
  Grid([&](TFormGrid& g) {
    QAbstractItemModelTester tester(&g.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Abe", "Zed", "lee", "\xC9mile"}));
    // By address, Zed has none and comes first, then "1 Low St", "5 Mid St" and "9 High St".
    ChooseSort(g, 1);  // Address: the empty one first
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Zed", "Abe", "\xC9mile", "lee"}));
    ChooseView(g, 3);
    ASSERT_TRUE(g.Controls().LV->ReportView()->isVisible());
    QHeaderView* header = g.Controls().LV->ReportView()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));  // Phone
    EXPECT_EQ(g.SortColumn, 1);
    // By phone, Abe has none, then Zed 1, Émile 2 and lee 3.
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Abe", "Zed", "\xC9mile", "lee"}));
    // The menu keeps its earlier check mark.
    EXPECT_TRUE(g.ActionSort[1]->Checked());
    EXPECT_TRUE(g.PMSRT->Items(1)->Checked());
    EXPECT_FALSE(g.PMSRT->Items(2)->Checked());
    // The header click sets SortColumn to 1, while the menu's check stays on key 1 (Address) and
    // key 2 stays unchecked.
    EXPECT_EQ(g.LVCompare(0, 1), -1);
  });
  Grid([&](TFormGrid& g) {
    // The second opening keeps the header sort and the report view but starts with nothing
    // selected.
    EXPECT_EQ(g.SortColumn, 1);
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Abe", "Zed", "\xC9mile", "lee"}));
    EXPECT_TRUE(g.Controls().LV->ReportView()->isVisible());
    EXPECT_TRUE(g.PMView->Items(3)->Checked());
    EXPECT_EQ(g.Controls().LV->SelCount(), 0);
    ChooseSort(g, 0);
    EXPECT_EQ(Names(g), (std::vector<std::string>{"Abe", "Zed", "lee", "\xC9mile"}));
  });
}

// Only the view shown holds the rows, and closed, the list view holds none, nor the header its
// report sized them in; opened again, its items are laid out, dragged and sorted as before.
TEST_F(GridWindow, ClosedItHoldsNoRowsAndOpensAgainAsBefore) {
  Start({CardLine("B", "", "1", "b@x.org"), CardLine("A", "", "2", "a@x.org"), CardLine("C", "", "3")});
  FakeOpener opener(Folder);
  QPointer<QHeaderView> rowHeader;
  TFormGrid* grid = Grid([&](TFormGrid& g) {
    TListView* list = g.Controls().LV;
    // The window opens in the icon view, and the report's row header then has no sections at all.
    EXPECT_EQ(list->ReportView()->verticalHeader()->count(), 0);  // the icons are shown
    ChooseView(g, 3);
    rowHeader = list->ReportView()->verticalHeader();
    EXPECT_EQ(rowHeader->count(), 3);
    UserClick(g.Controls().VxSpeedButton5);
  });
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->isVisible());
  EXPECT_EQ(grid->Model().rowCount(), 0);
  // The QPointer is null after closing, so the report's row header was destroyed along with its
  // rows.
  EXPECT_TRUE(rowHeader.isNull());
  Grid([&](TFormGrid& g) {
    TListView* list = g.Controls().LV;
    EXPECT_EQ(Names(g), (std::vector<std::string>{"A", "B", "C"}));
    QHeaderView* rows = list->ReportView()->verticalHeader();
    EXPECT_FALSE(rows->isVisible());
    EXPECT_EQ(rows->count(), 3);
    EXPECT_EQ(rows->sectionResizeMode(0), QHeaderView::Fixed);
    QHeaderView* header = list->ReportView()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));  // Phone
    // By phone, B 1, A 2 and C 3 is also the order of the book itself.
    EXPECT_EQ(Names(g), (std::vector<std::string>{"B", "A", "C"}));
    ChooseView(g, 0);
    QListView* items = list->ItemsView();
    EXPECT_EQ(items->gridSize(), QSize(90, 64));
    EXPECT_EQ(items->movement(), QListView::Static);
    EXPECT_EQ(ItemRect(g, 1).top(), ItemRect(g, 0).top());  // side by side
    // Items in the icon view sit in cells 90 pixels wide, so row 1 lies exactly one cell to the
    // right of row 0.
    EXPECT_EQ(ItemRect(g, 1).left(), ItemRect(g, 0).left() + 90);
    SelectRows(g, {1});
    DragRowOnto(g, 1, g.Controls().VxSpeedButton1);
    // After the phone sort, row 1 is A, whose address is the only one mailed. Opened(n) appears to
    // give the output of the first n openings, one line each.
    EXPECT_EQ(opener.Opened(1), "mailto:a@x.org\n");
  });
}

TEST_F(GridWindow, FourViewsShareOneSelection) {
  Start({CardLine("A", ""), CardLine("B", ""), CardLine("C", "")});
  Grid([&](TFormGrid& g) {
    TListView* list = g.Controls().LV;
    EXPECT_EQ(list->ViewStyle(), TViewStyle::vsIcon);
    SelectRows(g, {0, 2});
    const std::pair<int, TViewStyle> views[] = {
        {3, TViewStyle::vsReport}, {2, TViewStyle::vsList}, {1, TViewStyle::vsSmallIcon}, {0, TViewStyle::vsIcon}};
    for (const auto& [action, style] : views) {
      ChooseView(g, action);
      EXPECT_EQ(list->ViewStyle(), style);
      EXPECT_EQ(list->ReportView()->isVisible(), style == TViewStyle::vsReport);
      EXPECT_EQ(list->ItemsView()->isVisible(), style != TViewStyle::vsReport);
      // Only the view action just chosen carries a check mark.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(g.ActionView[i]->Checked(), i == action);
      EXPECT_EQ(list->SelectedRows(), (std::vector<int>{0, 2}));
    }
    // A selection made in the report is whole rows, seen by the icons too.
    ChooseView(g, 3);
    ClickRow(g, 1);
    ChooseView(g, 0);
    EXPECT_TRUE(list->ItemsView()->selectionModel()->isSelected(g.Model().index(1, 0)));
    EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1}));
  });
}

TEST_F(GridWindow, MailVisitAndTheContextMenuWorkOnTheSelection) {
  Start({CardLine("A", "", "", "a@x.org", "HTTP://A.example"), CardLine("B", "", "555"),
         CardLine("C", "", "", "c d@y.org?cc=z", "c.example")});
  FakeOpener opener(Folder);
  Grid([&](TFormGrid& g) {
    // The menu's items, visible and enabled, as the right-click at shows them.
    using Items = std::vector<std::pair<bool, bool>>;
    auto menuAt = [&](const QPoint& at) {
      Items items;
      QWidget* viewport = g.Controls().LV->CurrentView()->viewport();
      WhileMenuOpen(
          [&] {
            QTest::mouseClick(viewport, Qt::RightButton, {}, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &event);
          },
          [&](QMenu& menu) {
            for (const char* caption : {"&Dial", "&Mail", "&Visit", "Go To"}) {
              const QAction* item = MenuItem(menu, QString::fromLatin1(caption));
              // Each pair is whether the item is in the menu at all and whether it is enabled, in
              // the order Dial, Mail, Visit, Go To.
              items.emplace_back(item != nullptr, item && item->isEnabled());
            }
          });
      return items;
    };
    const QPoint nowhere = g.Controls().LV->CurrentView()->viewport()->rect().bottomRight() - QPoint(5, 5);
    // A right-click on no item shows none of the four.
    EXPECT_EQ(menuAt(nowhere), (Items{{false, false}, {false, false}, {false, false}, {false, false}}));

    SelectRows(g, {1, 0});
    // The first selected in list order is A.
    EXPECT_EQ(menuAt(ItemRect(g, 1).center()), (Items{{true, false}, {true, true}, {true, true}, {true, true}}));
    SelectRows(g, {1});
    // With only B selected, Dial is enabled by its phone, Mail and Visit are off because B has
    // neither email nor site, and Go To stays on.
    EXPECT_EQ(menuAt(ItemRect(g, 1).center()), (Items{{true, true}, {true, false}, {true, false}, {true, true}}));
    EXPECT_EQ(g.Controls().LV->SelectedRows(), (std::vector<int>{1}));

    // B alone is selected, so the mail button opens nothing, and no line is added to the opener's
    // output.
    UserClick(g.Controls().VxSpeedButton1);  // the buttons stay enabled; B has no address: nothing
    SelectRows(g, {0, 1, 2});
    ChooseForRow(g, 0, QStringLiteral("&Mail"));
    (void)opener.Opened(1);  // each detached opener writes before the next one starts
    EXPECT_EQ(g.Controls().LV->SelectedRows(), (std::vector<int>{0, 1, 2}));
    ChooseForRow(g, 0, QStringLiteral("&Visit"));
    (void)opener.Opened(2);
    SelectRows(g, {2});
    UserClick(g.Controls().VxSpeedButton2);
  });
  EXPECT_EQ(opener.Opened(3), "mailto:a@x.org,c%20d@y.org%3Fcc%3Dz\nHTTP://A.example\nhttp://c.example\n");
}

TEST_F(GridWindow, DroppingSelectedItemsOnTheButtonsMailsAndVisits) {
  Start({CardLine("A", "", "", "a@x.org"), CardLine("B", "", "", "b@x.org", "b.example")});
  FakeOpener opener(Folder);
  Grid([&](TFormGrid& g) {
    SelectRows(g, {0, 1});
    // Row 0 is dragged, but both selected cards are mailed in one mailto.
    DragRowOnto(g, 0, g.Controls().VxSpeedButton1);           // the whole selection goes
    EXPECT_EQ(opener.Opened(1), "mailto:a@x.org,b@x.org\n");  // written before the next opener starts
    EXPECT_EQ(g.Controls().LV->SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(g.isVisible());
    ChooseView(g, 3);
    g.Controls().LV->Selection()->select(g.Model().index(1, 0), QItemSelectionModel::ClearAndSelect);
    // Only B is selected, so dropping on the visit button opens B's site alone.
    DragRowOnto(g, 1, g.Controls().VxSpeedButton2);
    // Only a list view is taken.
    bool accept = true;
    // accept starts true; a drag from the view button sets it false, and one from the list view
    // sets it back to true.
    g.Button_1DragOver(g.Controls().Button_1, g.Controls().VxSpeedButton4, 0, 0, TDragState::dsDragEnter, accept);
    EXPECT_FALSE(accept);
    g.Button_1DragOver(g.Controls().Button_1, g.Controls().LV, 0, 0, TDragState::dsDragEnter, accept);
    EXPECT_TRUE(accept);
  });
  EXPECT_EQ(opener.Opened(2), "mailto:a@x.org,b@x.org\nhttp://b.example\n");
}

TEST_F(GridWindow, DialHandsTheSelectedPhoneToTheMainWindowsDialer) {
  // No system bus, so no modem: the dialer reports that the call failed.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + Folder.File("no-bus")).c_str(), 1);
  Start({CardLine("A", ""), CardLine("B", "", " 555 1234 "), CardLine("C", "", "777")});
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  Grid([&](TFormGrid& g) {
    SelectRows(g, {0});
    UserClick(g.Controls().Button_1);  // no phone: nothing
    EXPECT_TRUE(Boxes.Shown.empty());
    // Rows 2 then 1 are clicked. The dialer still gets B's number, the first selected in list
    // order, with its surrounding spaces trimmed.
    SelectRows(g, {2, 1});
    UserClick(g.Controls().Button_1);
    EXPECT_EQ(Window->TapiDialer->TelephonNo(), "555 1234");
    g.Controls().LV->Selection()->select(g.Model().index(2, 0), QItemSelectionModel::ClearAndSelect);
    // Dropping C on the dial button dials its number, giving the second error box.
    DragRowOnto(g, 2, g.Controls().Button_1);
    EXPECT_EQ(Window->TapiDialer->TelephonNo(), "777");
  });
  EXPECT_EQ(Boxes.Shown, (std::vector<AnsiString>{"Error during dialing?!", "Error during dialing?!"}));
}

TEST_F(GridWindow, RightClickMenuSortsAndSwitchesViewsFromItsSubmenus) {
  Start({CardLine("B", "", "1"), CardLine("A", "", "2")});
  Grid([&](TFormGrid& g) {
    // Right-clicks the first item and chooses submenu's entry caption from the menu.
    auto choose = [&](const QString& submenu, const QString& caption) {
      bool chosen = false;
      // The timer is queued before the right-click because the menu runs its own event loop; the
      // callback finds the menu there as the active popup. If the entry is not found, the menu is
      // closed, so sendEvent returns and chosen stays false.
      QTimer::singleShot(0, &g, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        EXPECT_TRUE(g.GotoOpt->Action()->isVisible());  // an item is selected
        for (QAction* action : menu->actions()) {
          if (action->text() != submenu) continue;
          menu->setActiveAction(action);
          QMenu* sub = action->menu();
          EXPECT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 5000)) << submenu.toStdString();
          for (QAction* entry : sub->actions())
            if (entry->text() == caption) {
              QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(entry).center());
              chosen = true;
            }
        }
        if (!chosen) menu->close();
      });
      QWidget* viewport = g.Controls().LV->CurrentView()->viewport();
      const QPoint at = ItemRect(g, 0).center();
      QTest::mouseClick(viewport, Qt::RightButton, {}, at);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
      QApplication::sendEvent(viewport, &event);
      EXPECT_TRUE(chosen) << caption.toStdString();
    };
    choose(QStringLiteral("Sort by"), QStringLiteral("Phone"));
    // By phone, B with 1 comes before A with 2, and key 2 of the sort actions is checked.
    EXPECT_EQ(Names(g), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(g.ActionSort[2]->Checked());
    choose(QStringLiteral("View"), QStringLiteral("List"));
    EXPECT_EQ(g.Controls().LV->ViewStyle(), TViewStyle::vsList);
  });
}

}  // namespace
