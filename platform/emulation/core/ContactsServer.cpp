/*
 * Serves vCard contacts through late-bound objects shaped like a mail client's. ReadContacts turns
 * the data into one immutable TContactData. Every object in the chain shares that data through
 * shared_ptr, so an item stays usable after its application or folder is released. The chain is
 * application, GetNamespace("MAPI"), GetDefaultFolder(10), Items, Item(n), then a property name.
 * StartServer is the registered factory: it gets the file from an open dialog before building the
 * chain.
 */
#include "ContactsServer.h"

#include <array>
#include <cstdlib>

#include "Dialogs.h"
#include "Files.h"
#include "VCard.h"

namespace {

// The contact properties, in the order of TContact's values.
constexpr std::array<std::string_view, 12> kContactProperties = {
    "FirstName",        "LastName",           "HomeAddressStreet",   "HomeAddressCity",       "HomeAddressPostalCode",
    "HomeAddressState", "HomeAddressCountry", "HomeTelephoneNumber", "MobileTelephoneNumber", "CompanyName",
    "WebPage",          "Email1Address"};
// Indices into a TContact; each names the entry of kContactProperties at the same position, so
// both lists must change together.
enum : std::size_t {
  kFirstName,
  kLastName,
  kStreet,
  kCity,
  kPostalCode,
  kState,
  kCountry,
  kHomePhone,
  kMobilePhone,
  kCompany,
  kWebPage,
  kEmail
};

using TContact = std::array<QString, kContactProperties.size()>;

// Versions lists the distinct card versions; Unread is passed on from the vCard reader for
// "UnreadParts".
struct TContactData {
  QString Versions;
  std::vector<TContact> Contacts;
  int Unread = 0;
};

// Returns the first property whose name matches exactly and which fits accepts, or null. The
// pointer refers into card and is valid only while card lives.
const TVCardProperty* First(const TVCard& card, QStringView name,
                            const std::function<bool(const TVCardProperty&)>& fits) {
  for (const TVCardProperty& property : card.Properties)
    if (property.Name == name && fits(property)) return &property;
  return nullptr;
}

bool Any(const TVCardProperty&) {
  return true;
}

// A telephone number without the "tel:" of a URI value.
QString Number(const TVCardProperty* tel) {
  // Null gives empty text. A URI value such as "TEL:+1 555" becomes "+1 555", with the prefix
  // matched case ignored.
  if (!tel) return {};
  QString number = tel->Value().trimmed();
  if (number.startsWith(QStringLiteral("tel:"), Qt::CaseInsensitive)) number.remove(0, 4);
  return number;
}

// A part of the structured name: its several values ("Mary,Ann") joined by blanks.
QString NamePart(const TVCardProperty& n, int index) {
  // Blank values are skipped and the others trimmed, so values "Mary", " ", "Ann" give "Mary Ann".
  QStringList words;
  for (const QString& value : n.ComponentValues(index))
    if (!value.trimmed().isEmpty()) words << value.trimmed();
  return words.join(u' ');
}

// The name of a card that gives only its display name: its last word is the surname, the rest the
// first name; a company's card (display name and organisation the same) keeps it whole as the surname.
void NameFromDisplayName(const TVCard& card, TContact& contact) {
  // simplified collapses runs of blanks, so the last blank splits cleanly: "Anna  Maria Berg"
  // gives the first name "Anna Maria" and the surname "Berg". A single word becomes the surname.
  // kCompany must already be set by the caller.
  const TVCardProperty* fn = First(card, u"FN", Any);
  const QString display = fn ? fn->Value().simplified() : QString();
  if (display.isEmpty()) return;
  const qsizetype blank = display.lastIndexOf(u' ');
  if (display == contact[kCompany].simplified() || blank < 0) {
    contact[kLastName] = display;
  } else {
    contact[kLastName] = display.mid(blank + 1);
    contact[kFirstName] = display.left(blank);
  }
}

// The lines of a street in the order exporters write them: the extended address (the first line),
// the street (the second), then the post-office box; one blank between them.
QString Street(const TVCardProperty& adr) {
  // Example: box "PO 5", extended "Apt 3" and street "Main 1" give "Apt 3 Main 1 PO 5".
  QStringList parts;
  for (const int component : {1, 2, 0})
    if (const QString part = adr.Component(component).trimmed(); !part.isEmpty()) parts << part;
  return parts.join(u' ');
}

// The organisation is read before the name because NameFromDisplayName compares the display name
// with it. The display name is used only when the structured name gave neither part.
TContact ContactOf(const TVCard& card) {
  TContact contact;
  if (const TVCardProperty* org = First(card, u"ORG", Any)) contact[kCompany] = org->Component(0);
  if (const TVCardProperty* n = First(card, u"N", Any)) {
    contact[kLastName] = NamePart(*n, 0);
    contact[kFirstName] = NamePart(*n, 1);
  }
  if (contact[kLastName].isEmpty() && contact[kFirstName].isEmpty()) NameFromDisplayName(card, contact);
  // A home address is preferred; otherwise the first address of any type is used. Components 3 to
  // 6 follow the vCard ADR order of locality, region, postal code and country.
  const TVCardProperty* adr = First(card, u"ADR", [](const TVCardProperty& p) { return p.HasType(u"home"); });
  if (!adr) adr = First(card, u"ADR", Any);
  if (adr) {
    contact[kStreet] = Street(*adr);
    contact[kCity] = adr->Component(3);
    contact[kState] = adr->Component(4);
    contact[kPostalCode] = adr->Component(5);
    contact[kCountry] = adr->Component(6);
  }
  const auto otherLine = [](const TVCardProperty& p) {
    return p.HasType(u"cell") || p.HasType(u"fax") || p.HasType(u"pager") || p.HasType(u"work");
  };
  // The home number is a home line that is not also cell, fax, pager or work. Failing that, it is
  // the first number whose types are only voice or pref, which includes a number with no types.
  const TVCardProperty* home =
      First(card, u"TEL", [&](const TVCardProperty& p) { return p.HasType(u"home") && !otherLine(p); });
  if (!home)
    home = First(card, u"TEL", [](const TVCardProperty& p) {
      for (const QString& type : p.Types)
        if (type != u"voice" && type != u"pref") return false;
      return true;
    });
  contact[kHomePhone] = Number(home);
  contact[kMobilePhone] = Number(First(card, u"TEL", [](const TVCardProperty& p) { return p.HasType(u"cell"); }));
  // Picks the address with the lowest positive Pref, and otherwise keeps the first. Pref 0 counts
  // as no preference. Example: prefs 0, 2, 1 pick the third address.
  const TVCardProperty* email = nullptr;
  for (const TVCardProperty& property : card.Properties)
    if (property.Name == u"EMAIL" &&
        (!email || (property.Pref > 0 && (email->Pref == 0 || property.Pref < email->Pref))))
      email = &property;
  if (email) contact[kEmail] = email->Value().trimmed();
  if (const TVCardProperty* url = First(card, u"URL", Any)) contact[kWebPage] = url->Value().trimmed();
  return contact;
}

// Makes one contact per card, in file order, so Item(n) is the n-th card. Versions keep their
// first-seen order, as in "3.0, 4.0", and are empty when no card states one.
std::shared_ptr<const TContactData> ReadContacts(std::string_view vcardData) {
  auto data = std::make_shared<TContactData>();
  QStringList versions;
  const TVCardFile file = ReadVCardFile(vcardData);
  for (const TVCard& card : file.Cards) {
    data->Contacts.push_back(ContactOf(card));
    if (!card.Version.isEmpty() && !versions.contains(card.Version)) versions << card.Version;
  }
  data->Versions = versions.join(QStringLiteral(", "));
  data->Unread = file.Unread;
  return data;
}

// The count must match exactly; a property read given an argument also raises.
void ExpectArguments(std::string_view name, const std::vector<Variant>& args, std::size_t count) {
  if (args.size() != count)
    throw EOleError(Format("Invalid number of parameters for %.*s", static_cast<int>(name.size()), name.data()));
}

// Marked noreturn so that each Invoke may end with it and need no return value.
[[noreturn]] void UnknownName(std::string_view name) {
  throw EOleError(Format("Unknown name \"%.*s\"", static_cast<int>(name.size()), name.data()));
}

// Property names are matched with case ignored and answer as text. Index was checked by ItemAt
// when the item was made.
class TContactItem final : public IDispatch {
 public:
  TContactItem(std::shared_ptr<const TContactData> data, std::size_t index) : Data(std::move(data)), Index(index) {}
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    for (std::size_t p = 0; p < kContactProperties.size(); ++p)
      if (SameMemberName(Name, kContactProperties[p])) {
        ExpectArguments(Name, Args, 0);
        return Data->Contacts[Index][p];
      }
    UnknownName(Name);
  }

 private:
  std::shared_ptr<const TContactData> Data;
  std::size_t Index;
};

// Indexing starts at 1. With 3 contacts, Item(3) gives index 2, and 0 or 4 raises. Text that is
// not an integer raises in ToInteger.
Variant ItemAt(const std::shared_ptr<const TContactData>& data, const Variant& number) {
  const int index = number.ToInteger();
  if (index < 1 || static_cast<std::size_t>(index) > data->Contacts.size())
    throw EOleError("Array index out of bounds");
  return IDispatchPtr(std::make_shared<TContactItem>(data, static_cast<std::size_t>(index - 1)));
}

class TItems final : public IDispatch {
 public:
  explicit TItems(std::shared_ptr<const TContactData> data) : Data(std::move(data)) {}
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    if (SameMemberName(Name, "Count")) {
      ExpectArguments(Name, Args, 0);
      return static_cast<int>(Data->Contacts.size());
    }
    if (SameMemberName(Name, "Item")) {
      ExpectArguments(Name, Args, 1);
      return ItemAt(Data, Args[0]);
    }
    UnknownName(Name);
  }

 private:
  std::shared_ptr<const TContactData> Data;
};

// "Items" with no argument returns the collection; with one argument it returns the item directly,
// the same as Items.Item(n).
class TContactsFolder final : public IDispatch {
 public:
  explicit TContactsFolder(std::shared_ptr<const TContactData> data) : Data(std::move(data)) {}
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    if (!SameMemberName(Name, "Items")) UnknownName(Name);
    if (Args.empty()) return IDispatchPtr(std::make_shared<TItems>(Data));
    ExpectArguments(Name, Args, 1);
    return ItemAt(Data, Args[0]);
  }

 private:
  std::shared_ptr<const TContactData> Data;
};

class TNamespace final : public IDispatch {
 public:
  explicit TNamespace(std::shared_ptr<const TContactData> data) : Data(std::move(data)) {}
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    if (!SameMemberName(Name, "GetDefaultFolder")) UnknownName(Name);
    ExpectArguments(Name, Args, 1);
    // Only folder number 10 is served; any other number fails as the operation.
    constexpr int kContactsFolder = 10;
    if (Args[0].ToInteger() != kContactsFolder) throw EOleError("The operation failed");
    return IDispatchPtr(std::make_shared<TContactsFolder>(Data));
  }

 private:
  std::shared_ptr<const TContactData> Data;
};

class TContactsApplication final : public IDispatch {
 public:
  explicit TContactsApplication(std::shared_ptr<const TContactData> data) : Data(std::move(data)) {}
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    if (SameMemberName(Name, "Version")) {
      ExpectArguments(Name, Args, 0);
      return Data->Versions;
    }
    if (SameMemberName(Name, "UnreadParts")) {
      ExpectArguments(Name, Args, 0);
      return Data->Unread;
    }
    if (SameMemberName(Name, "GetNamespace")) {
      ExpectArguments(Name, Args, 1);
      // The namespace name is compared with case ignored. An object argument raises in ToText.
      if (Args[0].ToText().compare(QStringLiteral("MAPI"), Qt::CaseInsensitive) != 0)
        throw EOleError("The operation failed");
      return IDispatchPtr(std::make_shared<TNamespace>(Data));
    }
    UnknownName(Name);
  }

 private:
  std::shared_ptr<const TContactData> Data;
};

// The dialog starts in HOME when that is set. A cancelled dialog raises EOleCancelled, so the
// class does not start.
IDispatchPtr StartServer() {
  OpenDialogRequest request;
  request.Title = "Open vCard Contacts";
  request.Filter = "vCard Files|*.vcf;*.vcard|All Files|*";
  if (const char* home = std::getenv("HOME")) request.InitialDir = home;
  const std::optional<AnsiString> file = ExecuteOpenDialog(request);
  if (!file) throw EOleCancelled("No file was chosen");
  std::size_t size = 0;
  const auto bytes = ReadWholeFile(*file, size);
  // bytes may be freed on return: the contacts are copied into QString values and keep no view
  // into the buffer.
  return CreateContactsServer(std::string_view(bytes.get(), size));
}

}  // namespace

IDispatchPtr CreateContactsServer(std::string_view vcardData) {
  return std::make_shared<TContactsApplication>(ReadContacts(vcardData));
}

// StartServer runs for each CreateOleObject of this ProgID.
void RegisterContactsServer() {
  RegisterOleClass(kMailClientProgID, StartServer);
}
