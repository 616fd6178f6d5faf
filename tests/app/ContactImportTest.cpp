/*
 * Checks how contacts are read from an automation-style contacts source into card fields. The
 * source is either a contacts server built from vCard fixture bytes or chains of TFake objects
 * whose members are lambdas. The tests cover the cleaning of addresses and phones, the field order
 * and the progress calls, and which characters the active code page cannot hold, which become '?'
 * and are counted in Changed. They also cover which failures while reading give empty card fields
 * and which end the reading. Every test switches code pages through SetAnsiCodePage, and the
 * fixture's TearDown sets 1252 again so no test sees another's code page.
 */
#include "ContactImport.h"

#include <gtest/gtest.h>

#include "CodePage.h"
#include "ContactsServer.h"
#include "TestSupport.h"

namespace {

// Reads a fixture under VAB_TEST_DATA/vcard as raw bytes, so the importer receives the file's own
// encoding.
std::string Fixture(const char* name) {
  return testing_support::ReadBytes(std::filesystem::path(VAB_TEST_DATA) / "vcard" / name);
}

// An automation object whose members are the given functions.
class TFake final : public IDispatch {
 public:
  using TMember = std::function<Variant(const std::vector<Variant>&)>;
  explicit TFake(std::map<std::string, TMember> members) : Members(std::move(members)) {}
  // A name with no member throws EOleError, as a real object would for a property it lacks. The
  // staging tests rely on this for unreadable properties.
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    const auto found = Members.find(std::string(Name));
    if (found == Members.end()) throw EOleError("Unknown name");
    return found->second(Args);
  }

 private:
  std::map<std::string, TFake::TMember> Members;
};

Variant Fake(std::map<std::string, TFake::TMember> members) {
  // The members capture their Variants by value, so a chain built from locals stays alive after
  // the builder returns.
  return Variant(IDispatchPtr(std::make_shared<TFake>(std::move(members))));
}

// An application whose folder holds `count` items, each answering only "CompanyName" and
// "HomeAddressCity".
Variant SparseApplication(int count) {
  // Every property but these two throws, so one item exercises both read and unreadable fields.
  const Variant item = Fake(
      {{"CompanyName", [](auto&) { return Variant("Acme"); }}, {"HomeAddressCity", [](auto&) { return Variant(7); }}});
  const Variant items = Fake({{"Count", [count](auto&) { return Variant(QString::number(count)); }}});
  // Items with no argument is the collection, which gives Count. Items with an index gives the
  // same item for every index.
  const Variant folder =
      Fake({{"Items", [=](const std::vector<Variant>& args) { return args.empty() ? items : item; }}});
  const Variant ns = Fake({{"GetDefaultFolder", [=](auto&) { return folder; }}});
  return Fake({{"GetNamespace", [=](auto&) { return ns; }}});
}

class ContactImportTest : public testing::Test {
 protected:
  void TearDown() override { SetAnsiCodePage(1252); }
};

TEST_F(ContactImportTest, CleansAddressesAndPhones) {
  const std::pair<const char*, const char*> addresses[] = {
      {"1 Road\r\nTown", "1 Road Town"},
      {"1 Road\nTown", "1 Road Town"},
      {"1 Road\rTown", "1 Road Town"},
      {"a\r\n\r\nb\n", "a  b "},
      {"plain", "plain"},
  };
  for (const auto& [given, cleaned] : addresses) {
    AnsiString text = given;
    CleanAddress(text);
    EXPECT_EQ(text, cleaned) << given;
  }
  const std::pair<const char*, const char*> phones[] = {
      {"(555) 123,4567", "555 123 4567"}, {"((1)),,2", "1  2"}, {"+30 210", "+30 210"}};
  for (const auto& [given, cleaned] : phones) {
    AnsiString text = given;
    CleanPhone(text);
    EXPECT_EQ(text, cleaned) << given;
  }
}

TEST_F(ContactImportTest, StagesEveryContactAsCardFieldsInFolderOrder) {
  int steps = 0;
  // The progress callback gets (done, total) once before each contact and once after the last, so
  // two contacts give three calls: done = 0, 1, 2.
  const TStagedContacts staged = StageContacts(Variant(CreateContactsServer(Fixture("v21.vcf"))), [&](int done, int n) {
    EXPECT_EQ(done, steps++);
    EXPECT_EQ(n, 2);
  });
  EXPECT_EQ(steps, 3);
  ASSERT_EQ(staged.Cards.size(), 2u);
  // The address's line break is joined with a space and the phone is cleaned as CleanPhone does,
  // in the staged order of the card fields.
  EXPECT_EQ(staged.Cards[0],
            (TCardFields{"M\xFCller", "J\xFCrgen", "Acme", "Line one Line two", "Springfield", "62701", "IL", "USA",
                         "555 123 4567", "555-0100", "j@example.com", "http://example.com/a very/long", "", ""}));
  EXPECT_EQ(staged.Cards[1][cfSurname], "Roe");
  EXPECT_EQ(staged.Cards[1][cfPhone], "555-2000");
  EXPECT_EQ(staged.Changed, 0);
}

TEST_F(ContactImportTest, CountsTheContactsWhoseCharactersTheCodePageCannotHold) {
  // v40 yields one card and v21 two, so the appended card is the fourth.
  const std::string data = Fixture("v40.vcf") + Fixture("v21.vcf") +
                           "BEGIN:VCARD\nN:Ma\xC3\xBF"
                           "er;Y\nEND:VCARD\n";  // the separator byte in Windows-1252
  TStagedContacts staged = StageContacts(Variant(CreateContactsServer(data)));
  ASSERT_EQ(staged.Cards.size(), 4u);
  // Each character the code page cannot hold becomes one '?'.
  EXPECT_EQ(staged.Cards[0][cfSurname], "????????????");
  EXPECT_EQ(staged.Cards[0][cfAddress], "???? 1");
  // The appended character is also replaced, because its byte in the code page would be the card
  // line's field separator.
  EXPECT_EQ(staged.Cards[3][cfSurname], "Ma?er");
  // Changed counts contacts, not characters: the v40 card and the appended card.
  EXPECT_EQ(staged.Changed, 2);

  SetAnsiCodePage(1253);
  // Under 1253 the same card is held whole, so nothing is replaced and Changed is 0.
  staged = StageContacts(Variant(CreateContactsServer(Fixture("v40.vcf"))));
  EXPECT_EQ(staged.Cards[0][cfSurname], "\xD0\xE1\xF0\xE1\xE4\xFC\xF0\xEF\xF5\xEB\xEF\xF2");
  EXPECT_EQ(staged.Changed, 0);
}

// The names and streets of the exporters' files as the book stores them, in the code pages of a
// Western (C.UTF-8) and a Greek (el_GR.UTF-8) user.
TEST_F(ContactImportTest, StagesTheExportersNamesAndStreetsInTheCodePage) {
  struct Case {
    unsigned codePage;
    const char* file;
    std::size_t card;
    AnsiString surname, firstName, street;
  };
  const Case cases[] = {
      {1252, "google.vcf", 0, "Smith", "Mary", "Suite 5 1 Main St, Building B"},
      {1252, "apple.vcf", 0, "Jones", "Anna", "12 Elm St Apt 3"},
      {1252, "apple.vcf", 1, "Blue Harbor Ltd", "", ""},
      {1252, "outlook.vcf", 0, "M\xFCller", "J\xFCrgen", "12 Oak Rd Flat 2"},
      {1252, "thunderbird.vcf", 1, "Nordmann", "Kari Anne", ""},
      {1252, "thunderbird.vcf", 2, "?????????", "?????", ""},
      {1252, "evolution.vcf", 0, "Picard", "Jean-Luc", "Appartement 12 5 Rue de la Paix"},
      {1252, "kaddressbook.vcf", 0, "Smith Jones", "Mary Ann",
       "Hauptstra\xDF"
       "e 5"},
      {1253, "thunderbird.vcf", 2, "\xD0\xE1\xF0\xE1\xE4\xDC\xEA\xE7\xF2", "\xCD\xDF\xEA\xEF\xF2", ""},
      {1253, "kaddressbook.vcf", 0, "Smith Jones", "Mary Ann", "Hauptstra?e 5"},
  };
  for (const Case& c : cases) {
    SetAnsiCodePage(c.codePage);
    const TStagedContacts staged = StageContacts(Variant(CreateContactsServer(Fixture(c.file))));
    // A file that yields fewer cards than the case names ends the test, rather than indexing past
    // the vector.
    ASSERT_LT(c.card, staged.Cards.size()) << c.file;
    const TCardFields& card = staged.Cards[c.card];
    EXPECT_EQ(card[cfSurname], c.surname) << c.codePage << " " << c.file << " " << c.card;
    EXPECT_EQ(card[cfFirstName], c.firstName) << c.codePage << " " << c.file << " " << c.card;
    EXPECT_EQ(card[cfAddress], c.street) << c.codePage << " " << c.file << " " << c.card;
  }
}

// A version 2.1 card states no character set: it is in UTF-8, or in the code page of the language
// of whoever wrote it, which is taken to be the user's. Only characters that the code page really
// cannot hold become "?" and are counted.
TEST_F(ContactImportTest, Version21TextWithoutACharacterSetIsUtf8OrTheLocalesCodePage) {
  struct Case {
    const char* locale;
    std::string name;     // the N value's bytes
    const char* surname;  // as read, in UTF-8
    const char* firstName;
    int changed;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0", "\u0418\u0432\u0430\u043d\u043e\u0432",
       "\u041f\u0451\u0442\u0440", 0},
      {"ru_RU.UTF-8", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2;\xD0\x9F\xD1\x91\xD1\x82\xD1\x80",
       "\u0418\u0432\u0430\u043d\u043e\u0432", "\u041f\u0451\u0442\u0440", 0},
      {"el_GR.UTF-8", "\xD0\xE1\xF0\xE1\xE4\xFC\xF0\xEF\xF5\xEB\xEF\xF2;\xC3\xE9\xFE\xF1\xE3\xEF\xF2",
       "\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2",
       "\u0393\u03b9\u03ce\u03c1\u03b3\u03bf\u03c2", 0},
      {"el_GR.UTF-8", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82;\xD0\x9F\xD1\x91\xD1\x82\xD1\x80",
       "\u039d\u03af\u03ba\u03bf\u03c2", "????", 1},
      {"de_DE.UTF-8", "M\xFCller;J\xFCrgen", "M\u00fcller", "J\u00fcrgen", 0},
  };
  for (const Case& c : cases) {
    // The locale's code page decides how an N value without a character set is read, whether the
    // bytes are UTF-8 or in that code page.
    SetAnsiCodePage(CodePageForLocale(c.locale));
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + c.name + "\r\nEND:VCARD\r\n";
    const TStagedContacts staged = StageContacts(Variant(CreateContactsServer(card)));
    ASSERT_EQ(staged.Cards.size(), 1u) << c.locale << " " << c.surname;
    // value_or("-") makes the case fail if the expected text itself cannot be held in the code
    // page.
    EXPECT_EQ(staged.Cards[0][cfSurname], QStringToAnsi(QString::fromUtf8(c.surname)).value_or("-"))
        << c.locale << " " << c.surname;
    EXPECT_EQ(staged.Cards[0][cfFirstName], QStringToAnsi(QString::fromUtf8(c.firstName)).value_or("-"))
        << c.locale << " " << c.surname;
    EXPECT_EQ(staged.Changed, c.changed) << c.locale << " " << c.surname;
  }
}

TEST_F(ContactImportTest, APropertyThatCannotBeReadGivesItsStandIn) {
  // Unreadable fields come out as "?" or as empty, depending on the field. The number 7 becomes
  // the text "7".
  const TStagedContacts staged = StageContacts(SparseApplication(1));
  ASSERT_EQ(staged.Cards.size(), 1u);
  EXPECT_EQ(staged.Cards[0], (TCardFields{"?", "?", "Acme", "", "7", "", "", "", "", "", "?", "?", "", ""}));
  // CountContacts reads the folder's Count, which the fake answers as text.
  EXPECT_EQ(CountContacts(SparseApplication(3)), 3);
}

TEST_F(ContactImportTest, FailuresOutsideThePropertiesEndTheReading) {
  const Variant noNamespace = Fake({});
  const Variant badCount = SparseApplication(0).Invoke("GetNamespace", {"MAPI"});  // no GetNamespace of its own
  // CountContacts gives 0 for an empty Variant and for any failure along the chain.
  EXPECT_EQ(CountContacts(Variant()), 0);
  EXPECT_EQ(CountContacts(noNamespace), 0);
  EXPECT_EQ(CountContacts(badCount), 0);
  // StageContacts lets the missing GetNamespace escape as EOleError, but gives no cards for an
  // empty Variant or a negative count.
  EXPECT_THROW((void)StageContacts(noNamespace), EOleError);
  EXPECT_TRUE(StageContacts(Variant()).Cards.empty());
  EXPECT_TRUE(StageContacts(SparseApplication(-2)).Cards.empty());
}

}  // namespace
