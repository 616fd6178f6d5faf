/*
 * Tests TFormPlacement: saving on close or destruction, restoring on show from an INI file or the
 * registry, the version check, links that store their own values, the resize and size-limit hooks,
 * the focused control, storage failures and nested restores. PlacedForm builds a form with a
 * placement that has been set up as loaded, and logs the order of its restore, save and show
 * events. The fixture fixes the screen information at 1024x768 and 96 pixels per inch. It also
 * replaces message boxes with a recorder that answers 1, and it puts both replacements back in
 * TearDown.
 */
#include "Placemnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "TestSupport.h"
#include "VxHook.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

class TEditorForm final : public TForm {};

// A form carrying a placement that was set up with it (loaded), as a form's layout does.
struct PlacedForm {
  // The form's own OnShow handler is set before the placement is made, and the placement's
  // handlers are set after Loaded. The logs in the tests show the restore coming before
  // "form.show".
  explicit PlacedForm(const AnsiString& iniFile, bool useRegistry = false) {
    Form = std::make_unique<TEditorForm>();
    Form->setGeometry(10, 20, 300, 200);
    Form->OnShow = [this](QObject*) { Log.push_back("form.show"); };
    Placement = new TFormPlacement(Form.get());
    Placement->ComponentState |= csLoading;
    Placement->SetIniFileName(iniFile);
    Placement->UseRegistry = useRegistry;
    Placement->Loaded();
    Placement->OnRestorePlacement = [this](QObject*) { Log.push_back("restored"); };
    Placement->OnSavePlacement = [this](QObject*) { Log.push_back("saved"); };
  }
  std::vector<std::string> Log;  // outlives the form, which may save as it goes
  // Declared after Log, so the form is destroyed first while its save handler can still write to
  // Log.
  std::unique_ptr<TEditorForm> Form;
  TFormPlacement* Placement;
};

class PlacemntTest : public testing::Test {
 protected:
  void SetUp() override {
    // The 96 here is the PixelsPerInch value that the first test expects to find in the saved INI
    // text.
    Previous = SetScreenInfoSource([] { return TScreenInfo{1024, 768, 96, {{0, 0, 1024, 768}}, true, {}, {}}; });
    PreviousBox = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
      Shown.push_back(r.Text);
      return 1;
    });
  }
  void TearDown() override {
    SetScreenInfoSource(Previous);
    SetMessageBoxHandler(PreviousBox);
    // Posted events are delivered before the global hook list is freed.
    QCoreApplication::sendPostedEvents();
    FreeGlobalHookList();
  }
  TempProgramFolder Folder;
  AnsiString Ini = Folder.File("editor.ini");
  TScreenInfoSource Previous;
  MessageBoxHandler PreviousBox;
  std::vector<AnsiString> Shown;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(PlacemntTest, APlacementIsSavedOnCloseAndRestoredOnShowInAnIniFileOrTheRegistry) {
  for (const bool registry : {false, true}) {
    // The same placement is tested twice: once with a registry key path and once with the INI file
    // path.
    const AnsiString name = registry ? "Software\\Editor" : Ini;
    {
      PlacedForm placed(name, registry);
      placed.Form->show();
      // The restore runs before the form's own OnShow handler.
      EXPECT_EQ(placed.Log, (Log{"restored", "form.show"}));
      placed.Form->setGeometry(40, 50, 400, 300);
      EXPECT_TRUE(placed.Form->close());
      EXPECT_TRUE(placed.Placement->WasSaved());
    }
    if (!registry) {
      const AnsiString text = ReadBytes(Ini);
      // Only the INI file can be read back as text, so the saved keys and their order are checked
      // only in that case.
      EXPECT_NE(text.find("[TEditorForm]\nFormVersion=0\nFlags=0\nShowCmd=1\nPixelsPerInch=96\n"), AnsiString::npos)
          << text;
      // The form is already hidden when close saves, so Visible=0 shows that the save happened at
      // close. A save at destruction would come later and would not record 0, because no save
      // since the restore is pending by then.
      EXPECT_NE(text.find("Visible=0\n"), AnsiString::npos) << "saved from the close, not the destruction";
    }
    PlacedForm again(name, registry);
    again.Form->show();
    // The first form is gone, so the geometry can only have come back from storage.
    EXPECT_EQ(again.Form->geometry(), QRect(40, 50, 400, 300)) << (registry ? "registry" : "INI file");
  }
}

TEST_F(PlacemntTest, DestructionSavesOnlyAfterARestoreWithoutASaveSince) {
  { PlacedForm neverShown(Ini); }
  // A form that was never shown has nothing restored, so its destruction writes nothing.
  EXPECT_FALSE(std::filesystem::exists(Ini)) << "a form never shown writes nothing";
  {
    PlacedForm placed(Ini);
    placed.Form->show();
  }
  // The form is still visible when it is destroyed, and the restore on show was never followed by
  // a save, so destruction saves with Visible=1.
  EXPECT_NE(ReadBytes(Ini).find("Visible=1\n"), AnsiString::npos);
}

TEST_F(PlacemntTest, TheFormsOwnHandlersStillRunAndARefusedCloseSavesNothing) {
  auto form = std::make_unique<TEditorForm>();
  Log log;
  bool allow = false;
  form->OnShow = [&](QObject*) { log.push_back("show"); };
  form->OnCloseQuery = [&](QObject*, bool& canClose) {
    log.push_back("query");
    canClose = allow;
  };
  form->OnDestroy = [&](QObject*) { log.push_back("destroy"); };
  auto* placement = new TFormPlacement(form.get());
  placement->ComponentState |= csLoading;
  placement->SetIniFileName(Ini);
  placement->Loaded();
  placement->OnSavePlacement = [&](QObject*) { log.push_back("saved"); };
  form->show();
  // The refused close runs the form's query handler but saves nothing.
  EXPECT_FALSE(form->close());
  allow = true;
  EXPECT_TRUE(form->close());
  form.reset();
  // The form's own handlers still run in their usual order. The save comes between the close query
  // that allowed the close and the destroy.
  EXPECT_EQ(log, (Log{"show", "query", "query", "saved", "destroy"}));
}

TEST_F(PlacemntTest, AnOlderStoredVersionIsNotRestoredAndTheNextSaveWritesTheCurrentOne) {
  WriteBytes(Ini, "[TEditorForm]\nFormVersion=1\nNormPos=40,50,440,350\n");
  PlacedForm placed(Ini);
  // The version is set after Loaded but before show. The stored value of 1 no longer matches, so
  // the stored geometry is ignored.
  placed.Placement->Version = 2;
  placed.Form->show();
  EXPECT_EQ(placed.Form->geometry(), QRect(10, 20, 300, 200));
  // There is no "restored" entry, yet WasRestored is true, so a later close still writes the
  // placement, now marked with version 2.
  EXPECT_EQ(placed.Log, Log{"form.show"});
  EXPECT_TRUE(placed.Placement->WasRestored());
  placed.Form->close();
  EXPECT_NE(ReadBytes(Ini).find("FormVersion=2\n"), AnsiString::npos);
}

TEST_F(PlacemntTest, LinksStoreAndRetrieveWhileTheStorageIsOpenAlsoWithoutAForm) {
  TComponent owner;
  owner.Name = "Owner";
  // With no form, the section name comes from the owner's Name, giving [Owner] in the expected
  // text.
  TFormPlacement placement(&owner);
  placement.SetIniFileName(Ini);
  placement.Active = false;  // an explicit save writes when the placement is not active
  TIniLink link;
  Log log;
  link.OnStore = [&](TIniLink* sender) {
    log.push_back("store");
    EXPECT_EQ(sender, &link);
    StorageWriteInteger(sender->StorageObject(), sender->SectionPrefix() + "List", "Count", 3);
  };
  link.OnRetrieve = [&](TIniLink* sender) {
    log.push_back("retrieve " + std::to_string(StorageReadInteger(sender->StorageObject(),
                                                                  sender->SectionPrefix() + "List", "Count", 0)));
  };
  link.SetPlacement(&placement);
  // The prefix is empty and the storage is monostate while no store or load is running, so links
  // can reach the storage only from inside their handlers.
  EXPECT_EQ(link.SectionPrefix(), "");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(link.StorageObject()));
  placement.StorePlacement();
  // The link's section [List] follows the placement's own section. No form means only FormVersion
  // is written.
  EXPECT_EQ(ReadBytes(Ini), "[Owner]\nFormVersion=0\n\n[List]\nCount=3\n");
  placement.LoadPlacement();
  placement.SetIniSection("Sec");
  // Once the placement has a section, the link prefix becomes that section followed by a
  // backslash.
  EXPECT_EQ(link.SectionPrefix(), "Sec\\");
  link.SetPlacement(nullptr);
  // A link that has been detached gets no further OnStore, so the log ends with "retrieve 3".
  placement.StorePlacement();
  EXPECT_EQ(log, (Log{"store", "retrieve 3"}));
}

TEST_F(PlacemntTest, APlacementMadeInCodeTakesNothingOverAndGivesBackOnlyItsOwnHandlers) {
  TEditorForm form;
  form.OnShow = [](QObject*) {};
  {
    // This placement is not set up as loaded, so it neither takes over the form's handlers nor
    // restores anything on show.
    TFormPlacement inCode(&form);
    inCode.SetIniFileName(Ini);
    form.show();
    EXPECT_FALSE(inCode.WasRestored());
  }
  EXPECT_TRUE(form.OnShow) << "a placement that took nothing gives nothing back";
  form.hide();

  int mine = 0;
  form.OnCloseQuery = [&](QObject*, bool&) { ++mine; };
  auto* loaded = new TFormPlacement(&form);
  loaded->ComponentState |= csLoading;
  loaded->SetIniFileName(Ini);
  loaded->Loaded();
  int later = 0;
  // This replaces OnShow while the loaded placement still holds the handlers it took.
  form.OnShow = [&](QObject*) { ++later; };  // somebody else's handler replaces the placement's
  // On deletion the placement gives back each handler that still holds its own. It leaves alone
  // any handler that someone else has put in since.
  delete loaded;
  form.show();
  EXPECT_EQ(later, 1) << "kept: it no longer held the placement's handler";
  bool canClose = true;
  form.OnCloseQuery(&form, canClose);
  EXPECT_EQ(mine, 1) << "given back";
  EXPECT_FALSE(form.OnDestroy) << "given back empty, as it was";
}

TEST_F(PlacemntTest, PreventResizeFixesTheSizeAndTakesAwayMaximizing) {
  PlacedForm placed(Ini);
  TEditorForm& form = *placed.Form;
  ASSERT_TRUE(HasBorderIcon(&form, biMaximize));
  // Turning the option on removes the maximize icon and hooks the form. After show, the minimum
  // and maximum sizes are both pinned to the size the form has.
  placed.Placement->SetPreventResize(true);
  EXPECT_FALSE(HasBorderIcon(&form, biMaximize));
  EXPECT_EQ(placed.Placement->WindowHook()->WinControl(), &form);
  form.show();
  const QSize size = form.size();
  EXPECT_EQ(form.minimumSize(), size);
  EXPECT_EQ(form.maximumSize(), size);

  const struct {
    unsigned msg;
    std::intptr_t lParam;
    std::intptr_t result;
  } cases[] = {{WM_NCHITTEST, 0, 0}, {WM_INITMENUPOPUP, 0x10000, 1}, {WM_INITMENUPOPUP, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(form.Perform(c.msg, 0, c.lParam), c.result) << c.msg;

  // Turning the option off restores the maximize icon, unhooks the form and lifts the size cap.
  placed.Placement->SetPreventResize(false);
  EXPECT_TRUE(HasBorderIcon(&form, biMaximize));
  EXPECT_EQ(placed.Placement->WindowHook()->WinControl(), nullptr);
  EXPECT_NE(form.maximumSize(), size);
}

TEST_F(PlacemntTest, SizeLimitsHookTheFormAndAllZeroUnhooksIt) {
  PlacedForm placed(Ini);
  TEditorForm& form = *placed.Form;
  form.show();
  TWinMinMaxInfo limits;
  limits.Set(TWinMinMaxInfo::MinTrackWidth, 250);
  limits.Set(TWinMinMaxInfo::MaxTrackHeight, 400);
  // Setting any non-zero limit hooks the form, and the limits are applied as the form's Qt minimum
  // and maximum sizes.
  placed.Placement->SetMinMaxInfo(limits);
  EXPECT_EQ(placed.Placement->WindowHook()->WinControl(), &form);
  EXPECT_EQ(form.minimumWidth(), 250);
  EXPECT_EQ(form.maximumHeight(), 400);
  // Changing the limits through the MinMaxInfo() reference takes effect without calling
  // SetMinMaxInfo again. Once every limit is zero, the hook is released and the Qt limits go back
  // to their defaults.
  placed.Placement->MinMaxInfo().Set(TWinMinMaxInfo::MinTrackWidth, 0);
  placed.Placement->MinMaxInfo().Set(TWinMinMaxInfo::MaxTrackHeight, 0);
  EXPECT_TRUE(placed.Placement->MinMaxInfo().AllZero());
  EXPECT_EQ(placed.Placement->WindowHook()->WinControl(), nullptr);
  EXPECT_EQ(form.minimumWidth(), 0);
  EXPECT_EQ(form.maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(PlacemntTest, TheFocusedControlIsStoredAndFocusedAgain) {
  {
    PlacedForm placed(Ini);
    placed.Placement->Options |= fpActiveControl;
    auto* name = new QLineEdit(placed.Form.get());
    name->setObjectName(QStringLiteral("EditName"));
    // An unnamed second edit makes sure the focused one is stored by its name, not by whether it
    // is the only edit.
    new QLineEdit(placed.Form.get());
    placed.Form->show();
    name->setFocus();
    placed.Form->close();
  }
  EXPECT_NE(ReadBytes(Ini).find("ActiveControl=EditName\n"), AnsiString::npos);
  PlacedForm placed(Ini);
  placed.Placement->Options |= fpActiveControl;
  // The named edit is created second this time, so it is found by its name, not by its position.
  new QLineEdit(placed.Form.get());
  auto* name = new QLineEdit(placed.Form.get());
  name->setObjectName(QStringLiteral("EditName"));
  placed.Form->show();
  EXPECT_EQ(placed.Form->focusWidget(), name);
}

TEST_F(PlacemntTest, AStorageFailureIsShownAndTheFormGoesOn) {
  // A plain file named "plain" stands where a folder should be, so the INI path inside it cannot
  // be written.
  WriteBytes(Folder.Path / "plain", "not a folder");
  PlacedForm placed(Folder.File("plain/editor.ini"));
  placed.Form->show();
  // The failure is reported once through the message box handler, and the close still goes ahead.
  EXPECT_TRUE(placed.Form->close());
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Unable to write to"), AnsiString::npos);
}

TEST_F(PlacemntTest, ARestoreNestedInAnotherLeavesTheOuterOnesStorageOpen) {
  WriteBytes(Ini, "[TEditorForm]\nActiveControl=EditName\n\n[List]\nCount=3\n");
  PlacedForm placed(Ini);
  placed.Placement->Options |= fpActiveControl;
  new QLineEdit(placed.Form.get());
  auto* name = new QLineEdit(placed.Form.get());
  name->setObjectName(QStringLiteral("EditName"));
  TIniLink link;
  int nested = 0;
  link.OnRetrieve = [&](TIniLink* sender) {
    // The first retrieve starts a second LoadPlacement inside the first one. Both reads give 3, so
    // the inner load's end does not close the storage that the outer load is still using.
    if (nested++ == 0) placed.Placement->LoadPlacement();
    placed.Log.push_back("count " + std::to_string(StorageReadInteger(sender->StorageObject(), "List", "Count", 0)));
  };
  link.SetPlacement(placed.Placement);
  placed.Form->show();
  EXPECT_EQ(placed.Log, (Log{"count 3", "restored", "count 3", "restored", "form.show"}));
  EXPECT_EQ(placed.Form->focusWidget(), name);
}
