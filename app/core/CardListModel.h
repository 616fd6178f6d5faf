#pragma once
// The cards of the book as the list view shows them: one row per card with its name, address,
// phone, e-mail and web site, read from the card lines when they are shown or sorted and ordered by a
// row permutation, so that a large book costs no object and no copy of its texts per card.

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "StringList.h"
#include "SysUtils.h"

// The five texts of a card in the list: name = trim(trim(surname) + " " + trim(first name)),
// address = trim(trim(street) + " " + trim(city) + " " + trim(zip)), and the trimmed phone,
// e-mail and website. Missing fields are empty.
struct TListCard {
  AnsiString Name, Address, Phone, Email, WebSite;
};
[[nodiscard]] TListCard ReadListCard(std::string_view line);

// The list's order of two texts: -1, 0 or 1 by unsigned bytes, a prefix before the longer text.
[[nodiscard]] int CompareOrdinal(std::string_view a, std::string_view b);

class TCardListModel : public QAbstractTableModel {
 public:
  enum TColumn : int { colName, colAddress, colPhone, colEmail, colWebSite, kColumnCount };
  // A sort key: -1 the name (the item's caption), 0 to 3 the address, phone, e-mail or web site
  // (the index of the item's sub-item). Every column is a sort key, and every sort key a column.
  static constexpr int kSortByName = -1;
  [[nodiscard]] static constexpr int SortKeyOfColumn(int column) { return column - 1; }
  [[nodiscard]] static constexpr int ColumnOfSortKey(int sortKey) { return sortKey < 0 ? colName : sortKey + 1; }

  explicit TCardListModel(QObject* parent = nullptr);

  // Takes every card of the book, ordered by sortKey. The rows read their texts from the lines of
  // cards, which stay in use until the next Fill or Release.
  void Fill(const TStringList& cards, int sortKey);
  // Drops every row and gives their memory back; the sort key stays.
  void Release();
  // Orders the rows by sortKey; rows whose keys are equal keep name order, then book order.
  void SortBy(int sortKey);
  [[nodiscard]] int SortKey() const { return FSortKey; }

  // The text of a row (in the current order) in a column.
  [[nodiscard]] AnsiString Text(int row, int column) const;
  // The book index of the card a row shows.
  [[nodiscard]] int CardOf(int row) const;
  // The list's comparison of two rows by a sort key: -1, 0 or 1.
  [[nodiscard]] int Compare(int row1, int row2, int sortKey) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // The text of a card in a column: a view into its line, or into scratch for a joined text.
  [[nodiscard]] std::string_view CardText(std::size_t card, int column, std::string& scratch) const;
  // The cards ordered by a column; equal keys in name order, then book order.
  [[nodiscard]] std::vector<std::uint32_t> SortedCards(int column) const;
  void Order(int sortKey);

  const TStringList* FCards = nullptr;
  std::size_t FCount = 0;                // the cards at the fill, one row each
  std::vector<std::uint32_t> FOrder;     // row of the list -> card
  std::vector<std::uint32_t> FByName;    // the cards in name order
  std::vector<std::uint32_t> FNameRank;  // card -> its place in FByName
  int FSortKey = kSortByName;
};
