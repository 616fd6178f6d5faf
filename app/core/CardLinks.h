#pragma once
// What the card's mail and web commands hand to the shell, and the encoding of addresses for
// links.

#include <string_view>
#include <vector>

#include "SysUtils.h"

// A link for the e-mail field: a value that begins with a scheme (HasUriScheme) is one already,
// made fit for a link (EncodeUrl); "mailto:" and the address otherwise, the address
// percent-encoded as UTF-8 except for the unreserved characters and !$'()*+,;:@, so that the field
// cannot add headers or attachments. An address written with "mailto:" in front is encoded so too.
// A plain address is unchanged.
[[nodiscard]] AnsiString MailtoUrl(std::string_view address);
// One request for several addresses: each without a "mailto:" of its own and encoded as above,
// separated by commas.
[[nodiscard]] AnsiString MailtoUrl(const std::vector<std::string_view>& addresses);
// The site when it begins with a scheme (HasUriScheme), else with "http://" in front; made fit
// for a link (EncodeUrl), so that the shell's opener gets no blank, quote or control character.
[[nodiscard]] AnsiString WebsiteUrl(std::string_view site);

// True when the value begins with a URI scheme and its colon ("http:", "ftp:", "mailto:"): a
// letter, then letters, digits, "+", "-" or ".". A host and its port ("localhost:8080") is no
// scheme, and neither are the schemes that run a script or carry a page ("javascript:", "vbscript:",
// "data:"), which no link takes from a card.
[[nodiscard]] bool HasUriScheme(std::string_view value);

// Percent-encodes text as UTF-8 (its bytes read in the ANSI code page): letters, digits and
// "-._~" stay, and so do the characters of keep; "%" in keep stays only before two hex digits.
[[nodiscard]] AnsiString PercentEncode(std::string_view text, std::string_view keep);
// The same, appended to out.
void AppendPercentEncoded(AnsiString& out, std::string_view text, std::string_view keep);
// The same for bytes that are already what the address names (a file's name on disk, say): each
// byte as it is, without reading it in the code page.
void AppendPercentEncodedBytes(AnsiString& out, std::string_view bytes, std::string_view keep);
// The characters an e-mail address keeps after "mailto:", and those an address of a link keeps.
inline constexpr std::string_view kMailtoKept = "!$'()*+,;:@";
inline constexpr std::string_view kUrlKept = ":/?#[]@!$&'()*+,;=%";
// An address made fit for a link: what a URL may not hold (blanks, quotes, "<", ">", non-ASCII
// characters ...) is percent-encoded; its delimiters and existing escapes stay.
[[nodiscard]] AnsiString EncodeUrl(std::string_view url);
