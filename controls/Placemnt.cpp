/*
 * Saves a form's window placement, state and focused control to an INI file or the registry and
 * restores them, using the AppUtils storage helpers. After loading it takes over the form's
 * OnShow, OnCloseQuery and OnDestroy: it restores on show and stores on close or destroy, then
 * calls the form's own handlers, and it hands them back when it goes. TStoreUse keeps one store
 * open across nested reads and writes, and attached TIniLink objects are told to store or retrieve
 * their own data on each save and load. Size limits from TWinMinMaxInfo and the PreventResize
 * setting act through a window hook on WM_GETMINMAXINFO, which is attached only while needed.
 */
#include "Placemnt.h"

#include <algorithm>

#include "CodePage.h"
#include "Dialogs.h"
#include "Forms.h"
#include "VxHook.h"
#include "WindowProc.h"

namespace {

// Maps an index to its MINMAXINFO field; MinTrackWidth, and any value outside the enumeration,
// gives ptMinTrackSize.X.
int& Limit(MINMAXINFO& info, TWinMinMaxInfo::TIndex index) {
  switch (index) {
    case TWinMinMaxInfo::MaxPosLeft:
      return info.ptMaxPosition.X;
    case TWinMinMaxInfo::MaxPosTop:
      return info.ptMaxPosition.Y;
    case TWinMinMaxInfo::MaxSizeHeight:
      return info.ptMaxSize.Y;
    case TWinMinMaxInfo::MaxSizeWidth:
      return info.ptMaxSize.X;
    case TWinMinMaxInfo::MaxTrackHeight:
      return info.ptMaxTrackSize.Y;
    case TWinMinMaxInfo::MaxTrackWidth:
      return info.ptMaxTrackSize.X;
    case TWinMinMaxInfo::MinTrackHeight:
      return info.ptMinTrackSize.Y;
    case TWinMinMaxInfo::MinTrackWidth:
      break;
  }
  return info.ptMinTrackSize.X;
}

// Any unlisted value gives the current user's root.
HKEY RootKeyOf(TPlacementRegRoot root) {
  switch (root) {
    case prCurrentUser:
      return HKEY_CURRENT_USER;
    case prLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case prCurrentConfig:
      return HKEY_CURRENT_CONFIG;
    case prClassesRoot:
      return HKEY_CLASSES_ROOT;
    case prUsers:
      return HKEY_USERS;
    case prDynData:
      return HKEY_DYN_DATA;
  }
  return HKEY_CURRENT_USER;
}

}  // namespace

// ---- TWinMinMaxInfo ----

int TWinMinMaxInfo::Get(TIndex index) const {
  // The cast only lets Limit be shared between Get and Set; here the field is only read.
  return Limit(const_cast<MINMAXINFO&>(FMinMaxInfo), index);
}

void TWinMinMaxInfo::Set(TIndex index, int value) {
  int& limit = Limit(FMinMaxInfo, index);
  // An unchanged value does not notify the owner; a changed one makes the owner recheck the
  // maximized position and the hook.
  if (limit == value) return;
  limit = value;
  if (FOwner) FOwner->SizeLimitsChanged();
}

bool TWinMinMaxInfo::AllZero() const {
  // Zero means no limit, because AfterFormMessage copies only nonzero values over the window's
  // own.
  for (int i = MaxPosLeft; i <= MinTrackWidth; ++i)
    if (Get(static_cast<TIndex>(i)) != 0) return false;
  return true;
}

void TWinMinMaxInfo::Assign(const TPersistent* Source) {
  // The whole structure is copied and the owner is notified once; other sources go to the base
  // class.
  if (const auto* other = dynamic_cast<const TWinMinMaxInfo*>(Source)) {
    FMinMaxInfo = other->FMinMaxInfo;
    if (FOwner) FOwner->SizeLimitsChanged();
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TIniLink ----

TIniLink::~TIniLink() {
  OnStore = nullptr;
  OnRetrieve = nullptr;
  // Detaching removes the link from the placement's list, so later broadcasts no longer reach it.
  SetPlacement(nullptr);
}

void TIniLink::SetPlacement(TFormPlacement* value) {
  // AttachLink and DetachLink set FPlacement, not this method; moving a link detaches it from its
  // old placement first.
  if (value == FPlacement) return;
  if (FPlacement) FPlacement->DetachLink(this);
  if (value) value->AttachLink(this);
}

TStorageObject TIniLink::StorageObject() const {
  // An empty variant when the link is unattached makes the storage helpers return defaults and
  // skip writes.
  return FPlacement ? FPlacement->StorageObject() : TStorageObject{};
}

AnsiString TIniLink::SectionPrefix() const {
  // A set section "Main" gives "Main\"; with no placement or no set section the prefix is empty.
  if (!FPlacement || FPlacement->IniSectionAsSet().empty()) return {};
  return FPlacement->IniSectionAsSet() + "\\";
}

void TIniLink::DoStore() {
  if (OnStore) OnStore(this);
}

void TIniLink::DoRetrieve() {
  if (OnRetrieve) OnRetrieve(this);
}

// ---- TFormPlacement ----

// The storage for one save, restore, read or write: opened unless it is open already, and closed at
// the end (also on failure) only by the use that opened it, so that a nested save or restore never
// closes the storage an outer one still reads.
class TFormPlacement::TStoreUse {
 public:
  TStoreUse(TFormPlacement& placement, bool forReading)
      : Placement(placement), Opened(!placement.FOpenIni && !placement.FOpenRegistry) {
    if (!Opened) return;
    try {
      Placement.OpenStore(forReading);
    } catch (...) {
      // The destructor does not run when the constructor throws, so a store left half open, such
      // as a registry object whose key failed to open, is closed here.
      Placement.CloseStore();
      throw;
    }
  }
  ~TStoreUse() {
    if (Opened) Placement.CloseStore();
  }
  TStoreUse(const TStoreUse&) = delete;
  TStoreUse& operator=(const TStoreUse&) = delete;

 private:
  TFormPlacement& Placement;
  bool Opened;
};

// The handlers are named types rather than lambdas so that GiveBackFormEvents can find them with
// std::function::target and check that Self is this placement.
struct TFormPlacement::TShowHandler {
  TFormPlacement* Self;
  void operator()(QObject* sender) const { Self->HandleFormShow(sender); }
};
struct TFormPlacement::TCloseQueryHandler {
  TFormPlacement* Self;
  void operator()(QObject* sender, bool& canClose) const { Self->HandleFormCloseQuery(sender, canClose); }
};
struct TFormPlacement::TDestroyHandler {
  TFormPlacement* Self;
  void operator()(QObject* sender) const { Self->HandleFormDestroy(sender); }
};

// Options default to state and position only when the owner is a form.
TFormPlacement::TFormPlacement(QObject* AOwner)
    : TComponent(dynamic_cast<TComponent*>(AOwner)),
      Options(dynamic_cast<TForm*>(AOwner) ? fpState | fpPosition : 0),
      FMinMaxInfo(std::make_unique<TWinMinMaxInfo>(this)),
      FWindowHook(new TVxWindowHook(this)) {
  // The owner becomes the parent when the base constructor set none, for example when AOwner is
  // not a TComponent.
  if (!parent()) setParent(AOwner);
  // Every message the hook passes on goes to AfterFormMessage; the hook watches a window only
  // while HookOwnerForm has attached it.
  FWindowHook->AfterMessage = [this](QObject* sender, TMessage& message, bool& handled) {
    AfterFormMessage(sender, message, handled);
  };
}

TFormPlacement::~TFormPlacement() {
  // Closes any store left open, then detaches links from the back; DetachLink erases each one, so
  // the loop ends.
  CloseStore();
  while (!FLinkList.empty()) DetachLink(FLinkList.back());
  if (!HasState(csDesigning)) {
    UnhookOwnerForm();
    GiveBackFormEvents();
  }
  delete FWindowHook;  // before the limits it looks at
  FWindowHook = nullptr;
}

QWidget* TFormPlacement::OwnerForm() const {
  // A form that is going (its OnDestroy has run) is left alone.
  if (FFormGoing || !parent() || parent()->property("vabFormGoing").toBool()) return nullptr;
  // Null when the parent is not a TForm.
  return dynamic_cast<TForm*>(parent());
}

void TFormPlacement::Loaded() {
  // Read before the base Loaded runs; the form's events are taken over only when the component was
  // being loaded.
  const bool wasLoading = HasState(csLoading);
  TComponent::Loaded();
  if (HasState(csDesigning)) return;
  if (wasLoading) TakeOverFormEvents();
  UpdateHookNeed();
}

AnsiString TFormPlacement::IniFileName() const {
  // An explicit name wins, and at design time it is returned even when empty, so no default is
  // computed there.
  if (!FIniFileName.empty() || HasState(csDesigning)) return FIniFileName;
  return UseRegistry ? DefaultRegistryKey() : DefaultIniFileName();
}

AnsiString TFormPlacement::IniSection() const {
  if (!FIniSection.empty() || HasState(csDesigning)) return FIniSection;
  return DefaultSectionName(parent());
}

void TFormPlacement::SetPreventResize(bool value) {
  // Ignored without an owner form; the maximized position is adjusted before the border icon and
  // hook change.
  if (!OwnerForm() || value == FPreventResize) return;
  FPreventResize = value;
  AdjustMaximizedPosition();
  ApplyPreventResize();
}

void TFormPlacement::TakeOverFormEvents() {
  auto* form = dynamic_cast<TForm*>(OwnerForm());
  if (!form) return;
  // The form's current handlers are kept and called after ours; FDefaultMaximize records whether
  // the maximize icon was on, so that ApplyPreventResize can restore it.
  FSavedOnShow = form->OnShow;
  FSavedOnCloseQuery = form->OnCloseQuery;
  FSavedOnDestroy = form->OnDestroy;
  form->OnShow = TShowHandler{this};
  form->OnCloseQuery = TCloseQueryHandler{this};
  form->OnDestroy = TDestroyHandler{this};
  FTookOver = true;
  FDefaultMaximize = HasBorderIcon(form, biMaximize);
  if (FPreventResize) ApplyPreventResize();
}

void TFormPlacement::GiveBackFormEvents() {
  auto* form = dynamic_cast<TForm*>(OwnerForm());
  if (!form || !FTookOver) return;
  // Only what was taken over, and only where our handler is still in place.
  const auto ours = [this](const auto* handler) { return handler && handler->Self == this; };
  if (ours(form->OnShow.target<TShowHandler>())) form->OnShow = FSavedOnShow;
  if (ours(form->OnCloseQuery.target<TCloseQueryHandler>())) form->OnCloseQuery = FSavedOnCloseQuery;
  if (ours(form->OnDestroy.target<TDestroyHandler>())) form->OnDestroy = FSavedOnDestroy;
  FTookOver = false;
}

void TFormPlacement::HandleFormShow(QObject* sender) {
  // A showing during the restore (the restore shows the form) places nothing again.
  if (Active && !FRestoringOnShow) {
    FRestoringOnShow = true;
    CallHandlingExceptions([this] { LoadPlacement(); });
    FRestoringOnShow = false;
  }
  if (const TNotifyEvent handler = FSavedOnShow) handler(sender);
}

void TFormPlacement::HandleFormCloseQuery(QObject* sender, bool& canClose) {
  // The form's own handler runs first and may veto; the placement is stored only when closing
  // still goes ahead and the window exists.
  if (const auto handler = FSavedOnCloseQuery) handler(sender, canClose);
  if (canClose && Active && OwnerForm() && HandleAllocated(OwnerForm()))
    CallHandlingExceptions([this] { StorePlacement(); });
}

void TFormPlacement::HandleFormDestroy(QObject* sender) {
  // A destroy after a close that already stored saves nothing again; FSavingOnDestroy makes the
  // Visible value written as true.
  if (Active && !FWasSaved) {
    FSavingOnDestroy = true;
    CallHandlingExceptions([this] { StorePlacement(); });
    FSavingOnDestroy = false;
  }
  // The form is going: from here on nothing of it is touched.
  const TNotifyEvent handler = FSavedOnDestroy;
  // The saved handler was copied before this point. After unhooking, FFormGoing makes OwnerForm
  // return null, also inside the form's own OnDestroy.
  UnhookOwnerForm();
  FFormGoing = true;
  if (handler) handler(sender);
}

void TFormPlacement::StorePlacement() {
  // An active placement stores only after a restore has run; an inactive one stores at any time.
  if (!FWasRestored && Active) return;
  // One store stays open for the version, the window data, the links and OnSavePlacement, whose
  // own reads and writes reuse it.
  const TStoreUse store(*this, false);
  WriteInt("FormVersion", Version);
  StoreWindowData();
  FireSavePlacement();
  FWasSaved = true;
}

void TFormPlacement::StoreWindowData() {
  if (QWidget* form = OwnerForm()) {
    const TStorageObject storage = StorageObject();
    // Visible is written as true only for a save made from the form's destroy.
    if (Options & (fpState | fpPosition)) {
      WriteWindowPlacement(form, storage, IniSection());
      if (auto* reg = std::get_if<TRegIniFile*>(&storage))
        (*reg)->WriteBool(IniSection(), "Visible", FSavingOnDestroy);
      else if (auto* ini = std::get_if<TIniFile*>(&storage))
        (*ini)->WriteBool(IniSection(), "Visible", FSavingOnDestroy);
    }
    const QWidget* active = form->focusWidget();
    // The focused control is saved by object name, and only when it is a child rather than the
    // form itself.
    if ((Options & fpActiveControl) && active && active != form) {
      const AnsiString name = QStringToAnsi(active->objectName()).value_or("");
      if (auto* reg = std::get_if<TRegIniFile*>(&storage))
        (*reg)->WriteString(IniSection(), "ActiveControl", name);
      else if (auto* ini = std::get_if<TIniFile*>(&storage))
        (*ini)->WriteString(IniSection(), "ActiveControl", name);
    }
  }
  // Links store their own data even when there is no owner form.
  BroadcastToLinks(true);
}

void TFormPlacement::LoadPlacement() {
  // Cleared so that destroying the form after this restore stores again.
  FWasSaved = false;
  {
    const TStoreUse store(*this, true);
    // Stored data older than Version, or none at all (read as 0), is ignored: with Version 2 and a
    // stored 1, nothing is restored.
    if (ReadInt("FormVersion", 0) >= Version) {
      LoadWindowData();
      FWasRestored = true;
      FireRestorePlacement();
      if (QWidget* form = OwnerForm(); form && (Options & fpActiveControl)) {
        const AnsiString name = StorageReadString(StorageObject(), IniSection(), "ActiveControl", "");
        QWidget* control = name.empty() ? nullptr : form->findChild<QWidget*>(AnsiToQString(name));
        // The stored control gets focus only if it is still found, enabled and able to take focus.
        if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) control->setFocus();
      }
    }
    // Set even when nothing was restored, so the placement may store from now on.
    FWasRestored = true;
  }
  // Runs after the store has been closed at the end of the block above.
  AdjustMaximizedPosition();
}

void TFormPlacement::LoadWindowData() {
  if (QWidget* form = OwnerForm())
    ReadWindowPlacement(form, StorageObject(), IniSection(), (Options & fpState) != 0, (Options & fpPosition) != 0);
  BroadcastToLinks(false);
}

void TFormPlacement::FireSavePlacement() {
  if (OnSavePlacement) OnSavePlacement(this);
}

void TFormPlacement::FireRestorePlacement() {
  if (OnRestorePlacement) OnRestorePlacement(this);
}

void TFormPlacement::OpenStore(bool forReading) {
  // An open store is reused as it is.
  if (FOpenIni || FOpenRegistry) return;
  if (!UseRegistry) {
    FOpenIni = std::make_unique<TIniFile>(IniFileName());
    return;
  }
  FOpenRegistry = std::make_unique<TRegIniFile>(IniFileName());
  // Reading opens the registry with read access only; for a root other than the current user's,
  // that root is selected and the key is opened.
  if (forReading) FOpenRegistry->Access = KEY_READ;
  if (RegistryRoot != prCurrentUser) {
    FOpenRegistry->SetRootKey(RootKeyOf(RegistryRoot));
    FOpenRegistry->OpenKey(IniFileName(), !forReading);
  }
}

void TFormPlacement::CloseStore() {
  FOpenIni.reset();
  FOpenRegistry.reset();
}

TStorageObject TFormPlacement::StorageObject() const {
  // The variant holds the object that matches UseRegistry, or nothing when that store is not open.
  if (UseRegistry) return FOpenRegistry ? TStorageObject{FOpenRegistry.get()} : TStorageObject{};
  return FOpenIni ? TStorageObject{FOpenIni.get()} : TStorageObject{};
}

AnsiString TFormPlacement::ReadStr(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue) {
  // Each single read or write opens the store for itself unless an outer use already holds it
  // open.
  const TStoreUse store(*this, true);
  return StorageReadString(StorageObject(), section, key, defaultValue);
}

void TFormPlacement::WriteStr(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  const TStoreUse store(*this, false);
  StorageWriteString(StorageObject(), section, key, value);
}

int TFormPlacement::ReadInt(const AnsiString& key, int defaultValue) {
  const TStoreUse store(*this, true);
  return StorageReadInteger(StorageObject(), IniSection(), key, defaultValue);
}

void TFormPlacement::WriteInt(const AnsiString& key, int value) {
  const TStoreUse store(*this, false);
  StorageWriteInteger(StorageObject(), IniSection(), key, value);
}

void TFormPlacement::AttachLink(TIniLink* link) {
  // Duplicates are not checked; DetachLink erases every copy.
  FLinkList.push_back(link);
  link->FPlacement = this;
}

void TFormPlacement::DetachLink(TIniLink* link) {
  link->FPlacement = nullptr;
  std::erase(FLinkList, link);
}

void TFormPlacement::BroadcastToLinks(bool store) {
  // A copy is walked, so a link that attaches or detaches links while handling does not disturb
  // the loop.
  const std::vector<TIniLink*> links = FLinkList;
  for (TIniLink* link : links) {
    if (store)
      link->DoStore();
    else
      link->DoRetrieve();
  }
}

void TFormPlacement::AfterFormMessage(QObject*, TMessage& message, bool&) {
  QWidget* form = OwnerForm();
  // With PreventResize on, the size limits are not applied, and the form is held to its current
  // size instead.
  if (FPreventResize && form) {
    switch (message.Msg) {
      case WM_GETMINMAXINFO:
        if (HandleAllocated(form) && form->isVisible()) {
          auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
          const TRect bounds = WindowBounds(form);
          // Equal minimum and maximum track sizes fix the size at the current bounds, for example
          // 400 by 300.
          info->ptMinTrackSize = info->ptMaxTrackSize = {bounds.Width(), bounds.Height()};
          message.Result = 1;
        }
        break;
      case WM_NCHITTEST:
        // Hits on the sizing borders are reported as nowhere, so dragging an edge does not resize.
        if (message.Result >= HTLEFT && message.Result <= HTBOTTOMRIGHT) message.Result = 0;
        break;
      case WM_INITMENUPOPUP:
        // The window manager keeps the window menu; a fixed size leaves its Size and Maximize idle.
        if ((static_cast<std::uint32_t>(message.LParam) >> 16) != 0) message.Result = 1;
        break;
      default:
        break;
    }
    return;
  }
  if (message.Msg != WM_GETMINMAXINFO) return;
  auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
  if (HasSizeLimits()) {
    const MINMAXINFO& limits = FMinMaxInfo->Limits();
    // A zero limit leaves the window's own value in place: a minimum width of 200 with a minimum
    // height of 0 limits only the width.
    const auto copy = [](int from, int& to) {
      if (from != 0) to = from;
    };
    copy(limits.ptMinTrackSize.X, info->ptMinTrackSize.X);
    copy(limits.ptMinTrackSize.Y, info->ptMinTrackSize.Y);
    copy(limits.ptMaxTrackSize.X, info->ptMaxTrackSize.X);
    copy(limits.ptMaxTrackSize.Y, info->ptMaxTrackSize.Y);
    copy(limits.ptMaxSize.X, info->ptMaxSize.X);
    copy(limits.ptMaxSize.Y, info->ptMaxSize.Y);
    copy(limits.ptMaxPosition.X, info->ptMaxPosition.X);
    copy(limits.ptMaxPosition.Y, info->ptMaxPosition.Y);
  } else {
    // With no limits, only the maximized position is forced to the top-left corner.
    info->ptMaxPosition = {0, 0};
  }
  message.Result = 1;
}

void TFormPlacement::UpdateHookNeed() {
  // The hook is attached only while limits or PreventResize need it.
  if (HasSizeLimits() || FPreventResize)
    HookOwnerForm();
  else
    UnhookOwnerForm();
  // The window takes its new limits at once, not at its next sizing.
  if (QWidget* form = OwnerForm(); form && form->isVisible()) QueryWindowLimits(form);
}

void TFormPlacement::HookOwnerForm() {
  if (HasState(csDesigning)) return;
  if (QWidget* form = OwnerForm()) FWindowHook->SetWinControl(form);
}

void TFormPlacement::UnhookOwnerForm() {
  if (FWindowHook) FWindowHook->SetWinControl(nullptr);
}

void TFormPlacement::SizeLimitsChanged() {
  AdjustMaximizedPosition();
  // During loading the hook is left for Loaded to decide.
  if (!HasState(csLoading)) UpdateHookNeed();
}

void TFormPlacement::ApplyPreventResize() {
  QWidget* form = OwnerForm();
  if (HasState(csDesigning) || !form) return;
  // Refreshed while turning PreventResize on, so turning it off brings the maximize icon back as
  // it was.
  if (FPreventResize) FDefaultMaximize = HasBorderIcon(form, biMaximize);
  const bool wasActive = Active;
  // Active is off while the icon changes, so any show or close handling this triggers neither
  // stores nor restores; the old value is put back even when SetBorderIcon throws.
  Active = false;
  try {
    SetBorderIcon(form, biMaximize, !FPreventResize && FDefaultMaximize && FormBorderStyle(form) != bsDialog);
  } catch (...) {
    Active = wasActive;
    throw;
  }
  Active = wasActive;
  if (!HasState(csLoading)) UpdateHookNeed();
}

void TFormPlacement::AdjustMaximizedPosition() {
  QWidget* form = OwnerForm();
  // Also skipped while size limits apply, because the hook then copies their own maximized
  // position.
  if (!form || !HandleAllocated(form) || HasState(csLoading) || FPreventResize || HasSizeLimits()) return;
  WINDOWPLACEMENT placement;
  placement.length = sizeof(WINDOWPLACEMENT);
  GetWindowPlacement(form, &placement);
  // A hidden form stays hidden when the placement is set back.
  if (!IsWindowVisible(form)) placement.showCmd = SW_HIDE;
  // The maximized position moves up and left by the border thickness of the style, so a maximized
  // window's border lies off the screen.
  switch (FormBorderStyle(form)) {
    case bsNone:
      placement.ptMaxPosition = {0, 0};
      break;
    case bsSingle:
    case bsToolWindow:
      placement.ptMaxPosition = {-GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER)};
      break;
    case bsSizeable:
    case bsSizeToolWin:
      placement.ptMaxPosition = {-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
      break;
    case bsDialog:
      placement.ptMaxPosition = {-GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME)};
      break;
  }
  SetWindowPlacement(form, &placement);
}
