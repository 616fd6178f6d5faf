#include "CardListModel.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

#include "CardBook.h"
#include "CodePage.h"

namespace {

std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The fields of a card line up to last, as views into the line; missing ones are empty.
std::array<std::string_view, cfWebsite + 1> ListFields(std::string_view line, int last = cfWebsite) {
  std::array<std::string_view, cfWebsite + 1> fields{};
  std::size_t start = 0;
  for (std::size_t k = 0; k <= static_cast<std::size_t>(last) && start < line.size(); ++k) {
    const void* found = std::memchr(line.data() + start, kFieldSeparator, line.size() - start);
    if (!found) break;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
    fields[k] = line.substr(start, end - start);
    start = end + 1;
  }
  return fields;
}

// Appends the parts joined by single blanks, the whole trimmed at both ends, to text.
void AppendJoined(std::string& text, std::initializer_list<std::string_view> parts) {
  const std::size_t begin = text.size();
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) text += ' ';
    text.append(Trimmed(part));
    first = false;
  }
  const std::string_view joined = Trimmed(std::string_view(text).substr(begin));
  const std::size_t lead = static_cast<std::size_t>(joined.data() - text.data()) - begin;
  text.resize(begin + lead + joined.size());
  text.erase(begin, lead);
}

// The text of a card line in a list column: a view into the line, or into scratch for the name and
// the address, which join fields.
std::string_view ColumnText(std::string_view line, int column, std::string& scratch) {
  switch (column) {
    case TCardListModel::colName: {
      const auto f = ListFields(line, cfFirstName);
      scratch.clear();
      AppendJoined(scratch, {f[cfSurname], f[cfFirstName]});
      return scratch;
    }
    case TCardListModel::colAddress: {
      const auto f = ListFields(line, cfZip);
      scratch.clear();
      AppendJoined(scratch, {f[cfAddress], f[cfCity], f[cfZip]});
      return scratch;
    }
    case TCardListModel::colPhone:
      return Trimmed(ListFields(line, cfPhone)[cfPhone]);
    case TCardListModel::colEmail:
      return Trimmed(ListFields(line, cfEmail)[cfEmail]);
    default:
      return Trimmed(ListFields(line, cfWebsite)[cfWebsite]);
  }
}

}  // namespace

namespace {

// Large books are read and sorted on several threads, each taking this many rows at least.
constexpr std::size_t kRowsPerThread = 16384;

// Runs job(0) to job(count - 1), on threads of their own where threads can be had.
void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::vector<std::thread> helpers;
  try {
    for (std::size_t i = 1; i < count; ++i) helpers.emplace_back(job, i);
  } catch (const std::system_error&) {
  }
  job(0);
  for (std::thread& helper : helpers) helper.join();
  for (std::size_t i = helpers.size() + 1; i < count; ++i) job(i);
}

// A row's place in an order: 24 bytes of its key past the bytes every key shares, as three numbers
// in byte order, the key's length, and what decides between equal keys.
struct TSortEntry {
  std::uint64_t High;
  std::uint64_t Middle;
  std::uint64_t Low;
  std::uint32_t Length;
  std::uint32_t Tie;
};

std::uint64_t Word(std::string_view text, std::size_t from) {
  std::uint64_t value = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    value = (value << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
  return value;
}

// Sorts on threads of their own where the machine has them: pieces first, then merged in pairs.
template <typename T, typename Less>
void SortInPieces(std::vector<T>& items, Less less) {
  const std::size_t pieces =
      std::clamp<std::size_t>(items.size() / kRowsPerThread, 1, std::min(UsableProcessors(), 8u));
  std::vector<std::size_t> bounds;
  for (std::size_t t = 0; t <= pieces; ++t) bounds.push_back(items.size() * t / pieces);
  auto at = [&](std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t>(i); };
  RunInParallel(pieces, [&](std::size_t t) { std::sort(at(bounds[t]), at(bounds[t + 1]), less); });
  while (bounds.size() > 2) {
    std::vector<std::size_t> next;
    const std::size_t pairs = (bounds.size() - 1) / 2;
    RunInParallel(pairs, [&](std::size_t k) {
      std::inplace_merge(at(bounds[2 * k]), at(bounds[2 * k + 1]), at(bounds[2 * k + 2]), less);
    });
    for (std::size_t k = 0; k < pairs; ++k) next.push_back(bounds[2 * k]);
    if ((bounds.size() - 1) % 2 == 1) next.push_back(bounds[bounds.size() - 2]);
    next.push_back(bounds.back());
    bounds = std::move(next);
  }
}

}  // namespace

TListCard ReadListCard(std::string_view line) {
  std::string scratch;
  auto text = [&](int column) { return AnsiString(ColumnText(line, column, scratch)); };
  return {text(TCardListModel::colName), text(TCardListModel::colAddress), text(TCardListModel::colPhone),
          text(TCardListModel::colEmail), text(TCardListModel::colWebSite)};
}

int CompareOrdinal(std::string_view a, std::string_view b) {
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

TCardListModel::TCardListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TCardListModel::Release() {
  beginResetModel();
  FCards = nullptr;
  FCount = 0;
  // Swapped with empty ones, which gives their memory back (an assignment of {} would keep it).
  std::vector<std::uint32_t>().swap(FOrder);
  std::vector<std::uint32_t>().swap(FByName);
  std::vector<std::uint32_t>().swap(FNameRank);
  endResetModel();
  ReturnFreedMemory();
}

void TCardListModel::Fill(const TStringList& cards, int sortKey) {
  Release();
  beginResetModel();
  FCards = cards.Count() > 0 ? &cards : nullptr;
  FCount = static_cast<std::size_t>(cards.Count());
  FByName = SortedCards(colName);
  FNameRank.resize(FByName.size());
  for (std::size_t i = 0; i < FByName.size(); ++i) FNameRank[FByName[i]] = static_cast<std::uint32_t>(i);
  FSortKey = sortKey;
  Order(sortKey);
  endResetModel();
}

std::string_view TCardListModel::CardText(std::size_t card, int column, std::string& scratch) const {
  // A card the list no longer holds shows nothing (the list changed while the rows were shown).
  if (!FCards || card >= static_cast<std::size_t>(FCards->Count())) return {};
  return ColumnText(*(FCards->begin() + static_cast<std::ptrdiff_t>(card)), column, scratch);
}

std::vector<std::uint32_t> TCardListModel::SortedCards(int column) const {
  const bool byName = column == colName;
  const std::size_t count = FCount;
  const std::size_t pieces = std::clamp<std::size_t>(count / kRowsPerThread, 1, std::min(UsableProcessors(), 8u));
  auto firstOf = [&](std::size_t p) { return count * p / pieces; };
  // Past the bytes that every key shares, 24 bytes of each key decide most comparisons.
  std::string firstScratch;
  const std::string first(count > 0 ? CardText(0, column, firstScratch) : std::string_view());
  std::vector<std::size_t> commons(pieces, first.size());
  RunInParallel(pieces, [&](std::size_t p) {
    std::string scratch;
    std::size_t common = first.size();
    for (std::size_t card = firstOf(p); card < firstOf(p + 1) && common > 0; ++card) {
      const std::string_view key = CardText(card, column, scratch);
      const std::size_t limit = std::min(common, key.size());
      std::size_t n = 0;
      while (n < limit && key[n] == first[n]) ++n;
      common = n;
    }
    commons[p] = common;
  });
  const std::size_t common = *std::min_element(commons.begin(), commons.end());
  const std::size_t held = common + 24;  // a key no longer than this is held whole by its entry
  // Equal names stand in book order; other equal keys in name order, and so in book order too.
  // Each piece of the book keeps the bytes of its keys past the held ones, for the ties below.
  std::vector<TSortEntry> entries(count);
  std::vector<std::string> tails(pieces);
  std::vector<std::uint32_t> tailAt(count);  // card -> where its key's tail starts in its piece's tails
  RunInParallel(pieces, [&](std::size_t p) {
    std::string scratch;
    for (std::size_t card = firstOf(p); card < firstOf(p + 1); ++card) {
      const std::string_view key = CardText(card, column, scratch);
      entries[card] = {Word(key, common), Word(key, common + 8), Word(key, common + 16),
                       static_cast<std::uint32_t>(key.size()),
                       byName ? static_cast<std::uint32_t>(card) : FNameRank[card]};
      tailAt[card] = static_cast<std::uint32_t>(tails[p].size());
      if (key.size() > held) tails[p].append(key.substr(held));
    }
  });
  auto cardOf = [&](const TSortEntry& entry) { return byName ? entry.Tie : FByName[entry.Tie]; };
  auto tailOf = [&](const TSortEntry& entry) {
    const std::size_t card = cardOf(entry);
    std::size_t p = card * pieces / std::max<std::size_t>(count, 1);
    while (p + 1 < pieces && firstOf(p + 1) <= card) ++p;
    while (p > 0 && firstOf(p) > card) --p;
    return std::string_view(tails[p]).substr(tailAt[card], entry.Length > held ? entry.Length - held : 0);
  };
  // First by the bytes the entries hold; a key held whole is then in place (a prefix before the
  // longer key).
  SortInPieces(entries, [](const TSortEntry& a, const TSortEntry& b) {
    if (a.High != b.High) return a.High < b.High;
    if (a.Middle != b.Middle) return a.Middle < b.Middle;
    if (a.Low != b.Low) return a.Low < b.Low;
    if (a.Length != b.Length) return a.Length < b.Length;
    return a.Tie < b.Tie;
  });
  // Then each run of entries that hold the same bytes and a longer key among them, by the bytes
  // past the held ones (keys hold no NUL, so equal held bytes mean an equal start). Pieces of the
  // entries that begin at the start of a run are done on threads of their own.
  auto sameBytes = [&](std::size_t i, std::size_t j) {
    return entries[i].High == entries[j].High && entries[i].Middle == entries[j].Middle &&
           entries[i].Low == entries[j].Low;
  };
  std::vector<std::size_t> bounds(pieces + 1, entries.size());
  for (std::size_t p = 0; p < pieces; ++p) {
    std::size_t at = std::max(firstOf(p), p > 0 ? bounds[p - 1] : 0);
    while (at > 0 && at < entries.size() && sameBytes(at - 1, at)) ++at;
    bounds[p] = at;
  }
  RunInParallel(pieces, [&](std::size_t p) {
    std::vector<std::pair<std::string_view, TSortEntry>> run;
    for (std::size_t begin = bounds[p]; begin < bounds[p + 1];) {
      std::size_t end = begin + 1;
      bool longer = entries[begin].Length > held;
      while (end < entries.size() && sameBytes(begin, end)) {
        longer = longer || entries[end].Length > held;
        ++end;
      }
      if (longer && end - begin > 1) {
        run.clear();
        for (std::size_t i = begin; i < end; ++i) run.emplace_back(tailOf(entries[i]), entries[i]);
        std::sort(run.begin(), run.end(), [](const auto& a, const auto& b) {
          const int byKey = a.first.compare(b.first);
          return byKey != 0 ? byKey < 0 : a.second.Tie < b.second.Tie;
        });
        for (std::size_t i = begin; i < end; ++i) entries[i] = run[i - begin].second;
      }
      begin = end;
    }
  });
  std::vector<std::uint32_t> cards(entries.size());
  for (std::size_t i = 0; i < cards.size(); ++i) cards[i] = cardOf(entries[i]);
  return cards;
}

void TCardListModel::Order(int sortKey) {
  FOrder = sortKey == kSortByName ? FByName : SortedCards(ColumnOfSortKey(sortKey));
}

void TCardListModel::SortBy(int sortKey) {
  FSortKey = sortKey;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  std::vector<std::uint32_t> entries;
  entries.reserve(static_cast<std::size_t>(persistent.size()));
  for (const QModelIndex& index : persistent) entries.push_back(FOrder[static_cast<std::size_t>(index.row())]);
  Order(sortKey);
  // Where each card now stands, for the indexes the views hold on to.
  QModelIndexList moved;
  moved.reserve(persistent.size());
  if (!persistent.isEmpty()) {
    std::vector<int> rowOf(FOrder.size());
    for (std::size_t row = 0; row < FOrder.size(); ++row) rowOf[FOrder[row]] = static_cast<int>(row);
    for (qsizetype i = 0; i < persistent.size(); ++i)
      moved.push_back(index(rowOf[entries[static_cast<std::size_t>(i)]], persistent[i].column()));
  }
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

AnsiString TCardListModel::Text(int row, int column) const {
  std::string scratch;
  return AnsiString(CardText(FOrder.at(static_cast<std::size_t>(row)), column, scratch));
}

int TCardListModel::CardOf(int row) const {
  return static_cast<int>(FOrder.at(static_cast<std::size_t>(row)));
}

int TCardListModel::Compare(int row1, int row2, int sortKey) const {
  const int column = ColumnOfSortKey(sortKey);
  std::string scratch1;
  std::string scratch2;
  return CompareOrdinal(CardText(FOrder.at(static_cast<std::size_t>(row1)), column, scratch1),
                        CardText(FOrder.at(static_cast<std::size_t>(row2)), column, scratch2));
}

int TCardListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FOrder.size());
}

int TCardListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TCardListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
    return {};
  return AnsiToQString(Text(index.row(), index.column()));
}

QVariant TCardListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kCaptions[kColumnCount] = {"Name", "Address", "Phone", "E-Mail", "Web Site"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
  return QString::fromLatin1(kCaptions[section]);
}

Qt::ItemFlags TCardListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}
