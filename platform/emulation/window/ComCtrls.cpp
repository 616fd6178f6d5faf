/*
 * Backs the list view with two Qt views over one model: a QListView for the icon, small-icon and
 * list styles, and a QTableView for the report. Both views are stacked over the same rectangle,
 * and only one is visible at a time. SetModel and SetViewStyle use Attach to hand the model and
 * the one shared row selection model to the view that is shown. Detach strips the hidden view and
 * discards its remembered row layout. Item drags and double-clicks reach the list view's own drag
 * and OnDblClick through a view subclass, right clicks reach its popup menu, and selection queries
 * read the shared selection model, so they answer alike in every style.
 */
#include "ComCtrls.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>

#include "Menus.h"

namespace {

// A selection of whole rows, whichever view asks.
class TRowSelectionModel final : public QItemSelectionModel {
 public:
  using QItemSelectionModel::QItemSelectionModel;
  void select(const QModelIndex& index, SelectionFlags command) override {
    // Adding Rows widens each picked index to its whole row, so a cell clicked in the report and
    // an item clicked in the list give the same selection; NoUpdate is passed on as it is.
    QItemSelectionModel::select(index, command == NoUpdate ? command : command | Rows);
  }
  void select(const QItemSelection& selection, SelectionFlags command) override {
    QItemSelectionModel::select(selection, command == NoUpdate ? command : command | Rows);
  }
};

}  // namespace

// Gives every item the list's picture, above its caption in the large-icon style.
class TListView::TItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QIcon Large;
  QIcon Small;
  bool IconAbove = true;

 protected:
  // Only column 0 gets the picture: large and 32 x 32 on top with centred, wrapped text in the
  // icon style, and small and 16 x 16 beside the caption otherwise.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0) return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = IconAbove ? Large : Small;
    option->decorationSize = IconAbove ? QSize(32, 32) : QSize(16, 16);
    if (IconAbove) {
      option->decorationPosition = QStyleOptionViewItem::Top;
      option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
      option->features |= QStyleOptionViewItem::WrapText;
    }
  }
};

// An item view whose drag is the list view's class-library drag, and whose double-click reaches
// the list view after the view has handled it (a double-click on no item clears the selection).
template <class TView>
class TListView::TDragView final : public TView {
 public:
  TDragView(TListView* owner) : TView(owner), FOwner(owner) {}

 protected:
  // Replaces Qt's own drag with the owner's class-library drag, started at once because the view
  // has already waited for its drag distance.
  void startDrag(Qt::DropActions) override { FOwner->BeginDrag(true); }
  // A plain click on no item clears the selection.
  void mousePressEvent(QMouseEvent* event) override {
    TView::mousePressEvent(event);
    if (event->modifiers() == Qt::NoModifier && !this->indexAt(event->position().toPoint()).isValid())
      this->clearSelection();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The base handler runs first, so OnDblClick sees the selection after the view has updated it,
    // including the clearing after a double-click on empty space.
    TView::mouseDoubleClickEvent(event);
    if (event->modifiers() == Qt::NoModifier && !this->indexAt(event->position().toPoint()).isValid())
      this->clearSelection();
    if (event->button() == Qt::LeftButton && FOwner->OnDblClick) FOwner->OnDblClick(FOwner);
  }

 private:
  TListView* FOwner;
};

TListView::TListView(QWidget* parent)
    : TControl(parent),
      FItemsView(new TDragView<QListView>(this)),
      FReportView(new TDragView<QTableView>(this)),
      FItemsDelegate(new TItemDelegate(this)),
      FReportDelegate(new TItemDelegate(this)) {
  // The report keeps small pictures beside the caption; SetViewStyle later decides the items
  // view's placement.
  FReportDelegate->IconAbove = false;
  // The views' startDrag begins the drag themselves; this lets a left press that the list view
  // itself receives start one too, through TControl::WndProc.
  DragMode = TDragMode::dmAutomatic;
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(FItemsView), static_cast<QAbstractItemView*>(FReportView)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is relative to the view's viewport; PopupAt maps it to the screen.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& position) { PopupAt(view, position); });
  }
  FItemsView->setItemDelegate(FItemsDelegate);
  FReportView->setItemDelegate(FReportDelegate);
  FItemsView->setUniformItemSizes(true);
  FItemsView->setResizeMode(QListView::Adjust);
  FItemsView->setMovement(QListView::Static);
  FItemsView->setDragEnabled(true);  // a static list turns dragging off
  SetUpRowHeader();
  FReportView->setWordWrap(false);
  FReportView->horizontalHeader()->setSectionsClickable(true);
  FReportView->horizontalHeader()->setHighlightSections(false);
  FReportView->horizontalHeader()->setResizeContentsPrecision(1000);
  connect(FReportView->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (OnColumnClick) OnColumnClick(this, column);
  });
  // There is no model yet, so this only shows the items view in the icon style; Attach does
  // nothing until SetModel.
  SetViewStyle(TViewStyle::vsIcon);
}

TListView::~TListView() = default;

void TListView::SetUpRowHeader() {
  QHeaderView* header = FReportView->verticalHeader();
  header->hide();
  header->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of one text line plus 4 pixels, so a font 13 pixels high gives rows
  // of 17; the header is hidden, so the rows have no numbers.
  header->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TListView::ReleaseRowLayouts() {
  ReleaseReportRows();
  ReleaseItemPlaces();
}

void TListView::ReleaseReportRows() {
  // The row header keeps a size for each row it had: a new header starts with none.
  FReportView->setVerticalHeader(new QHeaderView(Qt::Vertical, FReportView));
  // A fresh header has Qt's default settings, so the hidden, fixed row sizing has to be applied
  // again.
  SetUpRowHeader();
}

void TListView::ReleaseItemPlaces() {
  // The list's layout keeps the place of each item it had: a change of the list's mode and back
  // makes a new layout, which starts with none.
  FItemsView->setViewMode(QListView::IconMode);
  FItemsView->setViewMode(QListView::ListMode);
  FItemsView->setDragEnabled(true);  // a static list turns dragging off
}

void TListView::SetModel(QAbstractItemModel* model) {
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(FItemsView), static_cast<QAbstractItemView*>(FReportView)})
    if (view->model()) Detach(view);
  FModel = model;
  QItemSelectionModel* old = FSelection;
  // The new selection model is parented to the list view, and it replaces the old one in the views
  // before the old one is deleted, so no view is left holding a deleted selection model. With a
  // null model, Attach does nothing and no view shows rows.
  FSelection = new TRowSelectionModel(model, this);
  Attach(CurrentView());
  delete old;
}

void TListView::Attach(QAbstractItemView* view) {
  // With no model, or a view that already shows this one, there is nothing to hand over; this
  // check also keeps a repeated SetViewStyle from replacing the selection.
  if (!FModel || view->model() == FModel) return;
  QItemSelectionModel* before = view->selectionModel();
  view->setModel(FModel);
  // setModel makes the view a new selection model of its own; it is swapped for the shared one at
  // once, so every style sees the same selected rows.
  QItemSelectionModel* made = view->selectionModel();
  view->setSelectionModel(FSelection);
  // The selection models the view made for itself are no longer used.
  for (QItemSelectionModel* own : {before, made})
    if (own && own != FSelection && own->parent() == view) delete own;
}

void TListView::Detach(QAbstractItemView* view) {
  // The view stops showing rows, then drops the layout memory that it would otherwise keep for
  // rows that are gone.
  view->setModel(nullptr);
  if (view == FReportView)
    ReleaseReportRows();
  else
    ReleaseItemPlaces();
}

void TListView::SetViewStyle(TViewStyle style) {
  FViewStyle = style;
  const bool report = style == TViewStyle::vsReport;
  FItemsDelegate->IconAbove = style == TViewStyle::vsIcon;
  switch (style) {
    case TViewStyle::vsIcon:
      FItemsView->setFlow(QListView::LeftToRight);
      FItemsView->setWrapping(true);
      // An icon cell is 90 x 64 pixels, room for a 32-pixel picture above a wrapped caption. The
      // small-icon and list cells are 150 x 20, and they differ only in whether items run across
      // or down.
      FItemsView->setGridSize(QSize(90, 64));
      FItemsView->setIconSize(QSize(32, 32));
      break;
    case TViewStyle::vsSmallIcon:
      FItemsView->setFlow(QListView::LeftToRight);
      FItemsView->setWrapping(true);
      FItemsView->setGridSize(QSize(150, 20));
      FItemsView->setIconSize(QSize(16, 16));
      break;
    case TViewStyle::vsList:
      FItemsView->setFlow(QListView::TopToBottom);
      FItemsView->setWrapping(true);
      FItemsView->setGridSize(QSize(150, 20));
      FItemsView->setIconSize(QSize(16, 16));
      break;
    case TViewStyle::vsReport:
      FReportView->setIconSize(QSize(16, 16));
      break;
  }
  // Only the view shown holds the rows: the hidden one lets go of its layout of them.
  QAbstractItemView* shown = report ? static_cast<QAbstractItemView*>(FReportView) : FItemsView;
  QAbstractItemView* hidden = report ? static_cast<QAbstractItemView*>(FItemsView) : FReportView;
  const bool hadFocus = shown->hasFocus();
  // The shown view gets the model before it becomes visible, and the hidden view loses it
  // afterwards, so the rows are never on screen without a model.
  Attach(shown);
  FItemsView->setVisible(!report);
  FReportView->setVisible(report);
  if (hidden->model()) Detach(hidden);
  if (hadFocus) shown->setFocus();
  if (report) AutoSizeColumns();
  // Lays the items out again now that the delegate's IconAbove and the grid may have changed.
  FItemsView->doItemsLayout();
}

void TListView::SetItemImages(const QIcon& large, const QIcon& small) {
  for (TItemDelegate* delegate : {FItemsDelegate, FReportDelegate}) {
    delegate->Large = large;
    delegate->Small = small;
  }
}

void TListView::SetGridLines(bool value) {
  FReportView->setShowGrid(value);
}

void TListView::SetColor(const QColor& colour) {
  // A style sheet, since the window's own style sheet would polish a palette colour away.
  const QString sheet = QStringLiteral("QAbstractItemView { background-color: %1; }").arg(colour.name());
  FItemsView->setStyleSheet(sheet);
  FReportView->setStyleSheet(sheet);
}

void TListView::AutoSizeColumns() {
  FReportView->resizeColumnsToContents();
}

std::vector<int> TListView::SelectedRows() const {
  std::vector<int> rows;
  if (!FSelection) return rows;
  // Ranges can overlap or arrive out of order. For ranges 5–6 and 2–5, the loop gives 5, 6, 2, 3,
  // 4, 5, and sorting with unique turns this into 2, 3, 4, 5, 6.
  for (const QItemSelectionRange& range : FSelection->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int TListView::Selected() const {
  if (!FSelection) return -1;
  int first = -1;
  for (const QItemSelectionRange& range : FSelection->selection())
    if (first < 0 || range.top() < first) first = range.top();
  return first;
}

int TListView::SelCount() const {
  // Counts distinct rows, so overlapping ranges are not counted twice.
  return static_cast<int>(SelectedRows().size());
}

void TListView::ClearSelection() {
  if (FSelection) FSelection->clear();
}

QAbstractItemView* TListView::CurrentView() const {
  if (FViewStyle == TViewStyle::vsReport) return FReportView;
  return FItemsView;
}

void TListView::PopupAt(QAbstractItemView* view, const QPoint& position) {
  if (!PopupMenu) return;
  // PopupComponent is set before the menu opens, so the menu's handlers can tell that this list
  // raised it.
  PopupMenu->PopupComponent = this;
  const QPoint global = view->viewport()->mapToGlobal(position);
  PopupMenu->Popup(global.x(), global.y());
}

void TListView::resizeEvent(QResizeEvent* event) {
  TControl::resizeEvent(event);
  // The hidden view is sized as well, so a change of style shows a view that already fills the
  // control.
  FItemsView->setGeometry(rect());
  FReportView->setGeometry(rect());
}
