/*
 * Builds the links that the card's mail and web commands open: percent-encoding of text as UTF-8
 * or as raw bytes, a test for a leading URI scheme, and the mailto and website URLs built from
 * them. MailtoUrl and WebsiteUrl ask HasUriScheme whether a value is a link already, then encode
 * it through PercentEncode, which converts to UTF-8 only when some byte is non-ASCII and then
 * hands the bytes to AppendPercentEncodedBytes.
 */
#include "CardLinks.h"

#include <QByteArray>
#include <algorithm>

#include "CodePage.h"

namespace {

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool StartsCaseless(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && LowerCase(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

void AppendPercentEncoded(AnsiString& out, std::string_view text, std::string_view keep) {
  // Declared outside the branch because text is repointed at its bytes and must stay valid until
  // the encoding below is done.
  QByteArray utf8;
  // ASCII text has the same bytes in the code page and in UTF-8, so the conversion is skipped.
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    utf8 = AnsiToQString(text).toUtf8();
    text = std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  }
  AppendPercentEncodedBytes(out, text, keep);
}

void AppendPercentEncodedBytes(AnsiString& out, std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A NUL is never kept, even if find would match one in keep; a "%" is kept only as an escape,
    // so "%2F" stays while "%zz" or a "%" near the end becomes "%25".
    const bool kept =
        IsUnreserved(c) || (c != '\0' && keep.find(c) != std::string_view::npos &&
                            (c != '%' || (i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2]))));
    if (kept) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      // High nibble, then low nibble, in upper case: a blank (0x20) becomes "%20", byte 0xE9
      // becomes "%E9".
      const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 15]};
      out.append(escape, 3);
    }
  }
}

AnsiString PercentEncode(std::string_view text, std::string_view keep) {
  AnsiString result;
  result.reserve(text.size());
  AppendPercentEncoded(result, text, keep);
  return result;
}

AnsiString EncodeUrl(std::string_view url) {
  return PercentEncode(url, kUrlKept);
}

namespace {

bool IsSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The address without the "mailto:" it may begin with.
std::string_view MailAddress(std::string_view address) {
  constexpr std::string_view kMailto = "mailto:";
  return StartsCaseless(address, kMailto) ? address.substr(kMailto.size()) : address;
}

}  // namespace

bool HasUriScheme(std::string_view value) {
  const std::size_t colon = value.find(':');
  // A colon at the start leaves an empty scheme.
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view scheme = value.substr(0, colon);
  const char first = scheme.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
  if (!std::all_of(scheme.begin(), scheme.end(), IsSchemeCharacter)) return false;
  const AnsiString name = LowerCase(scheme);
  // Compared in lower case, so "JavaScript:" is refused as well.
  if (name == "javascript" || name == "vbscript" || name == "data") return false;
  // Digits up to the end of the host part make a port.
  const std::string_view rest = value.substr(colon + 1);
  const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
  return digits == 0 || (digits < rest.size() && std::string_view("/?#").find(rest[digits]) == std::string_view::npos);
}

AnsiString MailtoUrl(std::string_view address) {
  const std::string_view bare = MailAddress(address);
  // Equal sizes mean no "mailto:" was cut off; only then may the value be a link of another
  // scheme, which goes through EncodeUrl instead.
  if (bare.size() == address.size() && HasUriScheme(address)) return EncodeUrl(address);
  return "mailto:" + PercentEncode(bare, kMailtoKept);
}

AnsiString MailtoUrl(const std::vector<std::string_view>& addresses) {
  AnsiString url = "mailto:";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) url += ',';
    // Each address loses its own "mailto:" so that the request carries only the one in front.
    url += PercentEncode(MailAddress(addresses[i]), kMailtoKept);
  }
  return url;
}

AnsiString WebsiteUrl(std::string_view site) {
  if (HasUriScheme(site)) return EncodeUrl(site);
  return "http://" + EncodeUrl(site);
}
