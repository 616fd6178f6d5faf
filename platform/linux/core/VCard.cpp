/*
 * Parses vCard text into a TVCardFile: its cards, each with a version and properties, and a count
 * of lines it could not use. TReader::Read cuts the data into physical lines. It joins folded
 * lines, quoted-printable soft breaks and continued base64 lines into logical lines, and passes
 * each logical line to Take. Take follows BEGIN, END and VERSION, and turns every other line into
 * a TVCardProperty. A value is split into components at unescaped ';' and into values at ','; each
 * value is decoded from quoted-printable, then through its line's CHARSET (decoders are cached in
 * TDecoders), then unescaped.
 */
#include "VCard.h"

#include <QStringDecoder>
#include <map>
#include <memory>
#include <string>

#include "CodePage.h"

namespace {

// ASCII-only upper case, so bytes of 0x80 and above compare unchanged.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Only spaces and tabs are trimmed; CR and LF never reach here, because lines are cut at them.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The colon that ends a line's name and parameters (quoted parameter values may hold colons).
std::size_t ValueColon(std::string_view line) {
  // Each '"' toggles quoting, with no escape for a quote: in TYPE="a:b":x the colon found is the
  // one after the closing quote.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// Splits at each separator outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s, char separator) {
  // The result always has at least one part: an empty text gives one empty part, and "a,b," gives
  // "a", "b" and "".
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == separator && !quoted) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

struct TParams {
  bool QuotedPrintable = false;
  bool Base64 = false;
  std::string Charset;
  QStringList Types;
  // 0 means that no preference was given.
  int Pref = 0;
};

void AddEncoding(TParams& params, std::string_view value) {
  if (EqualsNoCase(value, "QUOTED-PRINTABLE")) params.QuotedPrintable = true;
  if (EqualsNoCase(value, "BASE64") || EqualsNoCase(value, "B")) params.Base64 = true;
}

void AddType(TParams& params, std::string_view value) {
  for (std::string_view type : SplitOutsideQuotes(value, ',')) {
    type = TrimBlanks(type);
    if (type.empty()) continue;
    // A bare PREF type counts as preference 1 unless a number already set one; it is still listed
    // among the types.
    if (EqualsNoCase(type, "PREF") && params.Pref == 0) params.Pref = 1;
    params.Types << QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())).toLower();
  }
}

// The parameters of a line's head (the text between its name and the value colon).
TParams ParseParams(std::string_view head) {
  TParams params;
  const std::vector<std::string_view> parts = SplitOutsideQuotes(head, ';');
  // k starts at 1 because parts[0] is the property name.
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const std::string_view part = TrimBlanks(parts[k]);
    const std::size_t equals = part.find('=');
    // Bare 8BIT and 7BIT are dropped: they change nothing in how the value is read.
    if (equals == std::string_view::npos) {
      // Version 2.1 names a type or an encoding alone.
      if (EqualsNoCase(part, "QUOTED-PRINTABLE") || EqualsNoCase(part, "BASE64"))
        AddEncoding(params, part);
      else if (!EqualsNoCase(part, "8BIT") && !EqualsNoCase(part, "7BIT"))
        AddType(params, part);
      continue;
    }
    const std::string_view name = TrimBlanks(part.substr(0, equals));
    std::string value;
    // Every double quote is removed, not only the enclosing ones: TYPE="home,work" gives home,work
    // for AddType to split.
    for (char c : part.substr(equals + 1))
      if (c != '"') value += c;
    if (EqualsNoCase(name, "ENCODING"))
      AddEncoding(params, TrimBlanks(value));
    else if (EqualsNoCase(name, "CHARSET"))
      params.Charset = TrimBlanks(value);
    else if (EqualsNoCase(name, "TYPE"))
      AddType(params, value);
    else if (EqualsNoCase(name, "PREF")) {
      int pref = 0;
      for (char c : TrimBlanks(value)) {
        // Stops at the first non-digit, or once the value exceeds 1000, so it stays small: "12345"
        // goes 1, 12, 123, 1234, then stops, giving 1234.
        if (c < '0' || c > '9' || pref > 1000) break;
        pref = pref * 10 + (c - '0');
      }
      // PREF=0 or a value with no leading digits keeps any earlier preference.
      if (pref > 0) params.Pref = pref;
    }
  }
  return params;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
  std::string bytes;
  bytes.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // "=" must be followed by two hex digits, so "=4F" becomes the byte 4*16+15 = 79. A trailing
    // "=", "=4" or "=ZZ" is copied unchanged.
    if (s[i] == '=' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      bytes += s[i];
    }
  }
  return bytes;
}

// Text decoders by character set name, made once per file.
class TDecoders {
 public:
  QString Decode(std::string_view bytes, const std::string& charset) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    bool ascii = true;
    // A value of pure ASCII is read as Latin-1 with no decoder lookup.
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return QString::fromLatin1(view);
    if (!charset.empty() && !ForceUtf8) {
      // Decoders are cached by name for one file. A name Qt does not know stays cached as invalid
      // and falls through, on every use, to the UTF-8 test below.
      auto found = Named.find(charset);
      if (found == Named.end())
        found =
            Named.emplace(charset, std::make_unique<QStringDecoder>(charset.c_str(), QStringConverter::Flag::Stateless))
                .first;
      if (found->second->isValid()) return (*found->second)(view);
    }
    // No usable character set: UTF-8 when the bytes are UTF-8, else the code page of the user's
    // language, in which a program without Unicode writes its files.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(view);
    // The whole value is decoded in one stateless call, so hasError covers every byte of it.
    if (!utf8.hasError()) return text;
    return AnsiToQString(bytes);
  }
  bool ForceUtf8 = false;  // the file came as UTF-16: CHARSET parameters no longer apply

 private:
  std::map<std::string, std::unique_ptr<QStringDecoder>> Named;
};

// In version 2.1 only "\;" is unescaped and every other backslash pair is kept. In later versions
// "\n" and "\N" become a line break, and "\,", "\\" and "\:" become their character. Unknown pairs
// and a final lone backslash stay as they are.
QString Unescape(const QString& s, bool version21) {
  if (!s.contains(u'\\')) return s;
  QString text;
  text.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c != u'\\' || i + 1 == s.size()) {
      text += c;
      continue;
    }
    const QChar n = s[i + 1];
    if (n == u';')
      text += n;
    else if (version21)
      text += c, text += n;
    else if (n == u'n' || n == u'N')
      text += u'\n';
    else if (n == u',' || n == u'\\' || n == u':')  // "\:" as contact exporters write a web address
      text += n;
    else
      text += c, text += n;
    ++i;
  }
  return text;
}

// Splits a raw value at each separator that no backslash escapes.
std::vector<std::string_view> SplitUnescaped(std::string_view value, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash skips the next character, so "a\;b" stays one part. The escape is kept in the
    // part for Unescape to handle later.
    if (value[i] == '\\') {
      ++i;
    } else if (value[i] == separator) {
      parts.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(value.substr(start));
  return parts;
}

// Where a second file starts in a line "END:VCARDBEGIN:VCARD" (a file that ends without a line
// break, joined to the next); npos for any other line.
std::size_t JoinedFileStart(std::string_view line) {
  constexpr std::string_view kEnd = "END:VCARD";
  // The line must be longer than "END:VCARD", so a plain END line is never a join.
  if (line.size() <= kEnd.size() || !EqualsNoCase(line.substr(0, kEnd.size()), kEnd)) return std::string_view::npos;
  std::string_view rest = line.substr(kEnd.size());
  // The joined file's byte-order mark may sit between END and BEGIN.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  constexpr std::string_view kBegin = "BEGIN:";
  if (rest.size() < kBegin.size() || !EqualsNoCase(rest.substr(0, kBegin.size()), kBegin))
    return std::string_view::npos;
  // Returns 9, the length of "END:VCARD". The caller reads the same physical line again from that
  // offset, so BEGIN starts a new logical line.
  return kEnd.size();
}

class TReader {
 public:
  TVCardFile Read(std::string_view data) {
    std::string converted;
    // A UTF-16 mark makes the whole file UTF-8 first, without the mark; later line splitting and
    // charset handling work on that copy.
    if (data.size() >= 2 && (data.substr(0, 2) == "\xFF\xFE" || data.substr(0, 2) == "\xFE\xFF")) {
      const bool little = data[0] == '\xFF';
      QStringDecoder utf16(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
      converted =
          QString(utf16(QByteArrayView(data.data() + 2, static_cast<qsizetype>(data.size() - 2)))).toStdString();
      // data now views converted, which lives until Read returns.
      data = converted;
      Decoders.ForceUtf8 = true;
    }

    std::string logical;
    bool have = false;
    TParams head;  // of the logical line
    // The loop condition is pos <= size so that data ending in a line break still runs once more,
    // on an empty last line, before the break below.
    for (std::size_t pos = 0; pos <= data.size();) {
      // One physical line: it ends at CR LF, a lone CR or a lone LF, or where a joined file's
      // BEGIN follows an END.
      std::size_t end = pos;
      while (end < data.size() && data[end] != '\r' && data[end] != '\n') ++end;
      std::string_view line = data.substr(pos, end - pos);
      const std::size_t mark = line.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // files joined with their marks
      line.remove_prefix(mark);
      bool last = end >= data.size();
      if (const std::size_t joined = JoinedFileStart(line); joined != std::string_view::npos) {
        line = line.substr(0, joined);
        last = false;
        // Only the mark and "END:VCARD" are consumed, so the next pass starts at BEGIN within the
        // same physical line and strips that file's mark at its start.
        pos += mark + joined;
      } else {
        // CR LF consumes two characters, and a lone CR or LF consumes one: "A\r\nB" gives end 1,
        // then pos 3.
        pos = end + (end + 1 < data.size() && data[end] == '\r' && data[end + 1] == '\n' ? 2 : 1);
      }

      // A soft break only counts when this logical line's own head declared quoted-printable.
      if (have && head.QuotedPrintable && !logical.empty() && logical.back() == '=') {
        logical.pop_back();  // a soft line break
        logical += line;
      } else if (have && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        // A folded line; version 2.1 keeps the blank that starts it.
        logical += Version21() ? line : line.substr(1);
      } else if (have && head.Base64 && !line.empty() && line.find(':') == std::string_view::npos) {
        logical += line;  // binary data that goes on without a fold
      } else {
        // An empty line ends the logical line and is taken by nothing, so no later line can
        // continue it.
        if (have) Take(logical);
        have = !line.empty();
        if (have) {
          logical.assign(line);
          const std::size_t colon = ValueColon(logical);
          // The head is parsed now so that the continuation rules above know this line's encoding.
          // A line without a colon gets an empty head, so it has no parameters.
          head = ParseParams(std::string_view(logical).substr(0, colon == std::string::npos ? 0 : colon));
        }
      }
      if (last) break;
    }
    if (have) Take(logical);
    // A card still open at the end counts as one unread line, yet EndCard still keeps it.
    if (InCard) ++File.Unread;  // cut short
    EndCard();
    return std::move(File);
  }

 private:
  // The version is known only after the card's VERSION line; lines before it are read by the later
  // versions' rules.
  [[nodiscard]] bool Version21() const { return InCard && Current.Version.startsWith(u"2."); }

  void EndCard() {
    if (InCard) File.Cards.push_back(std::move(Current));
    Current = TVCard();
    InCard = false;
  }

  void Take(std::string_view line) {
    const std::size_t colon = ValueColon(line);
    if (colon == std::string_view::npos) {
      ++File.Unread;
      return;
    }
    const std::string_view head = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 1);
    std::string_view name = TrimBlanks(head.substr(0, std::min(head.find(';'), head.size())));
    // A group prefix is dropped: "item1.TEL" gives "TEL".
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);

    if (EqualsNoCase(name, "BEGIN")) {
      if (EqualsNoCase(TrimBlanks(value), "VCARD")) {
        // A BEGIN inside an open card counts once as unread, and the open card is still kept.
        if (InCard) ++File.Unread;  // a card without END
        EndCard();
        InCard = true;
      } else {
        ++File.Unread;
      }
      return;
    }
    if (!InCard) {
      ++File.Unread;
      return;
    }
    if (EqualsNoCase(name, "END")) {
      if (EqualsNoCase(TrimBlanks(value), "VCARD"))
        EndCard();
      else
        ++File.Unread;
      return;
    }
    if (EqualsNoCase(name, "VERSION")) {
      // VERSION is stored on the card, not as a property.
      Current.Version = QString::fromLatin1(TrimBlanks(value).data(), static_cast<qsizetype>(TrimBlanks(value).size()));
      return;
    }

    const TParams params = ParseParams(head);
    TVCardProperty property;
    property.Name = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())).toUpper();
    property.Types = params.Types;
    property.Pref = params.Pref;
    // Base64 data, or inline data as version 4.0 writes it: "data:image/jpeg;base64,...".
    property.Binary = params.Base64 || (value.size() > 5 && EqualsNoCase(value.substr(0, 5), "data:") &&
                                        value.find(',') != std::string_view::npos);
    if (!property.Binary) {
      const bool version21 = Version21();
      // Version 2.1 values are split at ';' only; a ',' stays inside the value.
      for (std::string_view component : SplitUnescaped(value, ';')) {
        QStringList& values = property.Components.emplace_back();
        for (std::string_view raw : version21 ? std::vector{component} : SplitUnescaped(component, ','))
          values << Text(raw, params, version21);
      }
    }
    Current.Properties.push_back(std::move(property));
  }

  QString Text(std::string_view raw, const TParams& params, bool version21) {
    // Quoted-printable is undone before the charset decode, and Unescape runs after it, so escapes
    // are matched as characters rather than as bytes.
    const std::string bytes = params.QuotedPrintable ? DecodeQuotedPrintable(raw) : std::string(raw);
    return Unescape(Decoders.Decode(bytes, params.Charset), version21);
  }

  TVCardFile File;
  TVCard Current;
  bool InCard = false;
  TDecoders Decoders;
};

}  // namespace

bool TVCardProperty::HasType(QStringView type) const {
  for (const QString& t : Types)
    if (t.compare(type, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Values are joined with ',' and components with ';', without escaping again: {{"a","b"},{"c"}}
// gives "a,b;c".
QString TVCardProperty::Value() const {
  QStringList components;
  components.reserve(Components.size());
  for (const QStringList& values : Components) components << values.join(u',');
  return components.join(u';');
}

// A fresh TReader for each call, so the decoder cache and ForceUtf8 never carry over from one file
// to the next.
TVCardFile ReadVCardFile(std::string_view data) {
  return TReader().Read(data);
}

std::vector<TVCard> ParseVCards(std::string_view data) {
  // Keeps the cards and drops the unread-line count.
  return ReadVCardFile(data).Cards;
}
