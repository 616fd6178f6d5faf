#include "CardListModel.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// A row's place in an order while it is sorted: a chunk of its key (see Chunk) as four numbers,
// and what decides between equal keys. Twenty bytes a row.
struct TSortEntry {
  std::array<std::uint32_t, 4> Key;
  std::uint32_t Tie;
};

constexpr std::size_t kChunkBytes = 15;
constexpr std::size_t kChunkGoesOn = kChunkBytes + 1;

// Fifteen bytes of a key from offset from, zeros past its end, then how many of its bytes are left
// there (kChunkGoesOn for more than fifteen), as four numbers in byte order: keys compare as their
// chunks do, and equal chunks that go on are decided by the next chunk.
std::array<std::uint32_t, 4> Chunk(std::string_view key, std::size_t from) {
  std::array<std::uint32_t, 4> chunk{};
  for (std::size_t i = 0; i < kChunkBytes; ++i) {
    const std::uint32_t byte = from + i < key.size() ? static_cast<unsigned char>(key[from + i]) : 0U;
    chunk[i / 4] = (chunk[i / 4] << 8) | byte;
  }
  const std::size_t left = key.size() > from ? key.size() - from : 0;
  chunk[3] = (chunk[3] << 8) | static_cast<std::uint32_t>(std::min(left, kChunkGoesOn));
  return chunk;
}

void SetChunk(TSortEntry& entry, const std::array<std::uint32_t, 4>& chunk) {
  entry.Key = chunk;
}

bool SameChunk(const TSortEntry& a, const TSortEntry& b) {
  return a.Key == b.Key;
}

bool ChunkGoesOn(const TSortEntry& entry) {
  return (entry.Key[3] & 0xFFU) == kChunkGoesOn;
}

struct EntryLess {
  bool operator()(const TSortEntry& a, const TSortEntry& b) const {
    for (std::size_t i = 0; i < a.Key.size(); ++i)
      if (a.Key[i] != b.Key[i]) return a.Key[i] < b.Key[i];
    return a.Tie < b.Tie;
  }
};

// How many threads share the work on count rows.
std::size_t PiecesFor(std::size_t count) {
  return std::clamp<std::size_t>(count / kRowsPerThread, 1, std::min(UsableProcessors(), 8u));
}

// Sorts on threads of their own where the machine has them: pieces first, then merged in pairs.
// The merges share one buffer, taken here: memory a thread takes stays with the thread's own heap,
// which gives back less of it.
template <typename T, typename Less>
void SortInPieces(typename std::vector<T>::iterator first, typename std::vector<T>::iterator last, Less less) {
  const auto size = static_cast<std::size_t>(last - first);
  const std::size_t pieces = PiecesFor(size);
  std::vector<std::size_t> bounds;
  for (std::size_t t = 0; t <= pieces; ++t) bounds.push_back(size * t / pieces);
  auto at = [&](std::size_t i) { return first + static_cast<std::ptrdiff_t>(i); };
  InParallel(pieces, [&](std::size_t t) { std::sort(at(bounds[t]), at(bounds[t + 1]), less); });
  std::vector<T> buffer;
  while (bounds.size() > 2) {
    // Each pair's first piece is moved to the buffer, then merged with the second into place.
    const std::size_t pairs = (bounds.size() - 1) / 2;
    std::vector<std::size_t> held{0};
    for (std::size_t k = 0; k < pairs; ++k) held.push_back(held.back() + bounds[2 * k + 1] - bounds[2 * k]);
    buffer.resize(held.back());
    InParallel(pairs, [&](std::size_t k) {
      const auto left = buffer.begin() + static_cast<std::ptrdiff_t>(held[k]);
      const auto leftEnd = std::move(at(bounds[2 * k]), at(bounds[2 * k + 1]), left);
      auto right = at(bounds[2 * k + 1]);
      const auto rightEnd = at(bounds[2 * k + 2]);
      auto out = at(bounds[2 * k]);
      auto from = left;
      while (from != leftEnd && right != rightEnd) *out++ = less(*right, *from) ? *right++ : *from++;
      std::move(from, leftEnd, out);
    });
    std::vector<std::size_t> next;
    for (std::size_t k = 0; k < pairs; ++k) next.push_back(bounds[2 * k]);
    if ((bounds.size() - 1) % 2 == 1) next.push_back(bounds[bounds.size() - 2]);
    next.push_back(bounds.back());
    bounds = std::move(next);
  }
}

// Splits [0, count) into about equal pieces whose bounds are places where begins(place) holds.
template <typename Begins>
std::vector<std::size_t> PieceBounds(std::size_t count, const Begins& begins) {
  const std::size_t pieces = PiecesFor(count);
  std::vector<std::size_t> bounds{0};
  for (std::size_t p = 1; p < pieces; ++p) {
    std::size_t at = std::max(count * p / pieces, bounds.back());
    while (at < count && !begins(at)) ++at;
    bounds.push_back(at);
  }
  bounds.push_back(count);
  return bounds;
}

// Orders the entries by their keys, then by their ties. Each entry holds the chunk of its key at
// offset from; cardOf(entry) is the card whose key keyOf(card, scratch) reads. The entries are
// sorted by chunk; then, while some group of two entries or more agrees on every chunk read so far
// and its last chunk goes on, the next chunk of each such entry is read and each such group sorted
// by it. The chunks are read in card order, which walks the book's memory once a round.
template <typename CardOf, typename KeyOf>
void SortByKeys(std::vector<TSortEntry>& entries, std::size_t from, const CardOf& cardOf, const KeyOf& keyOf) {
  const std::size_t count = entries.size();
  SortInPieces<TSortEntry>(entries.begin(), entries.end(), EntryLess());
  // startsGroup[i]: the key of entry i differs from that of entry i - 1 in the chunks read so far
  // (kReadOn while the group it starts is read on).
  constexpr std::uint8_t kSameGroup = 0, kNewGroup = 1, kReadOn = 2;
  std::vector<std::uint8_t> startsGroup(count + 1, kNewGroup);
  for (std::size_t i = 1; i < count; ++i)
    startsGroup[i] = SameChunk(entries[i - 1], entries[i]) ? kSameGroup : kNewGroup;
  // Calls found(begin, end) for each group in [begin, end), which begins and ends at group starts.
  auto forGroups = [&](std::size_t begin, std::size_t end, const auto& found) {
    for (std::size_t i = begin; i < end;) {
      std::size_t next = i + 1;
      while (next < end && startsGroup[next] == kSameGroup) ++next;
      found(i, next);
      i = next;
    }
  };
  auto sortGroup = [&](std::size_t begin, std::size_t end, bool onThreads) {
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(end);
    if (onThreads)
      SortInPieces<TSortEntry>(first, last, EntryLess());
    else
      std::sort(first, last, EntryLess());
    startsGroup[begin] = kNewGroup;
    for (std::size_t i = begin + 1; i < end; ++i)
      startsGroup[i] = SameChunk(entries[i - 1], entries[i]) ? kSameGroup : kNewGroup;
  };
  constexpr std::uint32_t kNotRead = 0xFFFFFFFF;
  std::vector<std::uint32_t> entryOf(count, kNotRead);  // card -> its entry, for the cards read on
  // Flags the groups in [begin, end) that are read on (two entries or more whose last chunk goes
  // on) and notes where their cards' entries are, the others' cards as not read. True for any.
  auto markGroups = [&](std::size_t begin, std::size_t end) {
    bool any = false;
    forGroups(begin, end, [&](std::size_t first, std::size_t last) {
      const bool readOn = last - first > 1 && ChunkGoesOn(entries[first]);
      if (readOn) startsGroup[first] = kReadOn;
      any = any || readOn;
      for (std::size_t i = first; i < last; ++i)
        entryOf[cardOf(entries[i])] = readOn ? static_cast<std::uint32_t>(i) : kNotRead;
    });
    return any;
  };
  // Group starts stay group starts, so the pieces stay whole groups from round to round.
  const std::vector<std::size_t> bounds =
      PieceBounds(count, [&](std::size_t i) { return startsGroup[i] != kSameGroup; });
  const std::size_t pieces = bounds.size() - 1;
  std::vector<char> marked(pieces, 0);
  InParallel(pieces, [&](std::size_t p) { marked[p] = markGroups(bounds[p], bounds[p + 1]) ? 1 : 0; });
  for (std::size_t at = from + kChunkBytes; std::find(marked.begin(), marked.end(), 1) != marked.end();
       at += kChunkBytes) {
    InParallel(pieces, [&](std::size_t p) {
      std::string scratch;
      for (std::size_t card = count * p / pieces; card < count * (p + 1) / pieces; ++card)
        if (entryOf[card] != kNotRead) SetChunk(entries[entryOf[card]], Chunk(keyOf(card, scratch), at));
    });
    // Each group read on is sorted by the chunk just read, and its own groups marked for the next
    // round. A group long enough is sorted on several threads of its own; the others share them.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> longGroups(pieces);
    InParallel(pieces, [&](std::size_t p) {
      marked[p] = 0;
      forGroups(bounds[p], bounds[p + 1], [&](std::size_t begin, std::size_t end) {
        if (startsGroup[begin] != kReadOn) return;
        if (PiecesFor(end - begin) > 1) {
          longGroups[p].emplace_back(begin, end);
          return;
        }
        sortGroup(begin, end, false);
        if (markGroups(begin, end)) marked[p] = 1;
      });
    });
    for (std::size_t p = 0; p < pieces; ++p)
      for (const auto& [begin, end] : longGroups[p]) {
        sortGroup(begin, end, true);
        if (markGroups(begin, end)) marked[p] = 1;
      }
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
  ReturnFreedMemory();  // the sort's working memory
}

std::string_view TCardListModel::CardText(std::size_t card, int column, std::string& scratch) const {
  // A card the list no longer holds shows nothing (the list changed while the rows were shown).
  if (!FCards || card >= static_cast<std::size_t>(FCards->Count())) return {};
  return ColumnText(*(FCards->begin() + static_cast<std::ptrdiff_t>(card)), column, scratch);
}

std::vector<std::uint32_t> TCardListModel::SortedCards(int column) const {
  const bool byName = column == colName;
  const std::size_t count = FCount;
  const std::size_t pieces = PiecesFor(count);
  auto firstOf = [&](std::size_t p) { return count * p / pieces; };
  // The bytes that every key shares are skipped.
  std::string firstScratch;
  const std::string first(count > 0 ? CardText(0, column, firstScratch) : std::string_view());
  std::vector<std::size_t> commons(pieces, first.size());
  InParallel(pieces, [&](std::size_t p) {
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
  // Equal names stand in book order; other equal keys in name order, and so in book order too.
  std::vector<TSortEntry> entries(count);
  InParallel(pieces, [&](std::size_t p) {
    std::string scratch;
    for (std::size_t card = firstOf(p); card < firstOf(p + 1); ++card) {
      entries[card].Tie = byName ? static_cast<std::uint32_t>(card) : FNameRank[card];
      SetChunk(entries[card], Chunk(CardText(card, column, scratch), common));
    }
  });
  auto cardOf = [&](const TSortEntry& entry) { return byName ? entry.Tie : FByName[entry.Tie]; };
  SortByKeys(entries, common, cardOf,
             [&](std::size_t card, std::string& scratch) { return CardText(card, column, scratch); });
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
  ReturnFreedMemory();  // the sort's working memory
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
