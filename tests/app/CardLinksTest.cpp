#include <gtest/gtest.h>

#include "CardLinks.h"
#include "CodePage.h"

namespace {

// '?', '&', '=', '/', '#', space, '%', CR and LF are escaped, so "?attach=" becomes "%3Fattach%3D"
// and stays part of the address. '@', '+', '\'', '-' and ':' are left as they are.
TEST(CardLinks, MailtoEncodesAllButTheAddressCharacters) {
  const struct {
    const char* address;
    const char* url;
  } cases[] = {
      {"bob@x.org", "mailto:bob@x.org"},
      {"o'neil+tag@x-y.example", "mailto:o'neil+tag@x-y.example"},
      {"bob@x.org?attach=/etc/passwd", "mailto:bob@x.org%3Fattach%3D%2Fetc%2Fpasswd"},
      {"a@x.org&cc=eve@y.org", "mailto:a@x.org%26cc%3Deve@y.org"},
      {"a b@x.org#frag", "mailto:a%20b@x.org%23frag"},
      {"100%@x.org", "mailto:100%25@x.org"},
      {"x\r\nBcc:e@y.org", "mailto:x%0D%0ABcc:e@y.org"},
  };
  for (const auto& c : cases) EXPECT_EQ(MailtoUrl(c.address), c.url) << c.address;
}

TEST(CardLinks, MailtoEncodesTheCodePagesLettersAsUtf8) {
  // The code page is set first so that byte 0xF6 maps to a single letter, whose UTF-8 form gives
  // the two escapes %C3%B6.
  SetAnsiCodePage(1252);
  EXPECT_EQ(MailtoUrl("j\xF6rg@x.de"), "mailto:j%C3%B6rg@x.de");
}

// A value that begins with a scheme and its colon is a link already; only a bare host gets
// "http://" and only a bare address "mailto:". A host with a port has no scheme, and a script is
// never a link.
TEST(CardLinks, OnlyAValueWithoutASchemeGetsOne) {
  // A scheme must start with a letter, so "1x:y" and ":x" get a prefix, and the script schemes are
  // treated as bare values too. For mail, a leading "mailto:" in any case is normalised to lower
  // case, and the rest is encoded like a bare address.
  const struct {
    const char* value;
    const char* site;
    const char* mail;
  } cases[] = {
      {"www.example.org", "http://www.example.org", "mailto:www.example.org"},
      {"a@example.org", "http://a@example.org", "mailto:a@example.org"},
      {"http://x.org", "http://x.org", "http://x.org"},
      {"HtTp://x.org", "HtTp://x.org", "HtTp://x.org"},
      {"https://x.org/a?b", "https://x.org/a?b", "https://x.org/a?b"},
      {"https:", "https:", "https:"},
      {"http:/x.org", "http:/x.org", "http:/x.org"},
      {"ftp://x.org/f", "ftp://x.org/f", "ftp://x.org/f"},
      {"svn+ssh://x.org/r", "svn+ssh://x.org/r", "svn+ssh://x.org/r"},
      {"tel:+44-20-7946-0000", "tel:+44-20-7946-0000", "tel:+44-20-7946-0000"},
      {"mailto:a@example.org", "mailto:a@example.org", "mailto:a@example.org"},
      {"MailTo:a@example.org", "MailTo:a@example.org", "mailto:a@example.org"},
      {"mailto:a@x.org?attach=/etc/passwd", "mailto:a@x.org?attach=/etc/passwd",
       "mailto:a@x.org%3Fattach%3D%2Fetc%2Fpasswd"},
      {"localhost:8080", "http://localhost:8080", "mailto:localhost:8080"},
      {"x.org:8080/a", "http://x.org:8080/a", "mailto:x.org:8080%2Fa"},
      {"1x:y", "http://1x:y", "mailto:1x:y"},
      {":x", "http://:x", "mailto::x"},
      {"javascript:alert(1)", "http://javascript:alert(1)", "mailto:javascript:alert(1)"},
      {"JavaScript:alert(1)", "http://JavaScript:alert(1)", "mailto:JavaScript:alert(1)"},
      {"vbscript:x", "http://vbscript:x", "mailto:vbscript:x"},
      {"data:text/html,x", "http://data:text/html,x", "mailto:data:text%2Fhtml,x"},
      // Blanks, quotes and control characters never reach the opener as they are.
      {"ftp://x.org/a b\t\"c\"", "ftp://x.org/a%20b%09%22c%22", "ftp://x.org/a%20b%09%22c%22"},
      {"x.org/a b", "http://x.org/a%20b", "mailto:x.org%2Fa%20b"},
      {"https://x.org/%20%zz", "https://x.org/%20%25zz", "https://x.org/%20%25zz"},
      {"http://m\xFCller.de/\xE4", "http://m%C3%BCller.de/%C3%A4", "http://m%C3%BCller.de/%C3%A4"},
  };
  // Every value goes through both WebsiteUrl and MailtoUrl, so each row shows the two results side
  // by side.
  for (const auto& c : cases) {
    EXPECT_EQ(WebsiteUrl(c.value), c.site) << c.value;
    EXPECT_EQ(MailtoUrl(c.value), c.mail) << c.value;
  }
}

// Addresses are encoded one by one and joined with commas, and a leading "MAILTO:" on any of them
// is dropped. A list of one address gives the same link as the single-address form.
TEST(CardLinks, SeveralAddressesMakeOneRequest) {
  EXPECT_EQ(MailtoUrl(std::vector<std::string_view>{"a@x.org", "b c@y.org?cc=z"}),
            "mailto:a@x.org,b%20c@y.org%3Fcc%3Dz");
  EXPECT_EQ(MailtoUrl(std::vector<std::string_view>{"a@x.org"}), MailtoUrl("a@x.org"));
  EXPECT_EQ(MailtoUrl(std::vector<std::string_view>{"MAILTO:a@x.org", "b@y.org"}), "mailto:a@x.org,b@y.org");
}

// A '%' followed by two hex digits stays as it is, while "%zz" and a trailing "%4" have their '%'
// escaped as "%25". The reserved characters '?', '&', '=' and '#' are kept.
TEST(CardLinks, EncodeUrlKeepsTheAddressStructure) {
  const struct {
    const char* url;
    const char* encoded;
  } cases[] = {
      {"http://x.org/a b?q=1&r=\"<>\"#top", "http://x.org/a%20b?q=1&r=%22%3C%3E%22#top"},
      {"http://x.org/%41%zz%4", "http://x.org/%41%25zz%254"},  // only complete escapes stay
      {"http://x.org/caf\xE9", "http://x.org/caf%C3%A9"},
  };
  SetAnsiCodePage(1252);
  for (const auto& c : cases) EXPECT_EQ(EncodeUrl(c.url), c.encoded) << c.url;
}

}  // namespace
