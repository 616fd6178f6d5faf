/*
 * Actions keep guarded pointers to the controls linked to them. They skip setters that store an
 * equal value, and tell the live controls through ActionChange after any real change. A destroyed
 * action unlinks its controls through SetAction(nullptr).
 */
#include "ActnList.h"

#include <algorithm>

#include "Controls.h"
#include "Graphics.h"

TBasicAction::~TBasicAction() {
  // Iterates a copy, because SetAction can unregister the control and so change FClients during
  // the loop.
  for (const QPointer<TControl>& client : std::vector<QPointer<TControl>>(FClients))
    if (client) client->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

void TBasicAction::RegisterChanges(TControl* client) {
  // A control that is already linked is not added twice.
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.emplace_back(client);
}

void TBasicAction::UnRegisterChanges(TControl* client) {
  // Also drops entries whose controls are already destroyed.
  std::erase_if(FClients, [client](const QPointer<TControl>& c) { return !c || c == client; });
}

void TBasicAction::Change() {
  // A copy again, since a control's ActionChange may link or unlink controls.
  for (const QPointer<TControl>& client : std::vector<QPointer<TControl>>(FClients))
    if (client) client->ActionChange(this, false);
}

void TCustomAction::SetCaption(const AnsiString& value) {
  if (value == FCaption) return;
  FCaption = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (value == FChecked) return;
  FChecked = value;
  Change();
}

void TCustomAction::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Change();
}

void TCustomAction::SetHint(const AnsiString& value) {
  if (value == FHint) return;
  FHint = value;
  Change();
}

void TCustomAction::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  Change();
}

void TCustomAction::SetActionList(TActionList* list) {
  if (list == FActionList) return;
  FActionList = list;
  Change();
}

TImageList* TActionList::Images() const {
  return FImages;
}

void TActionList::SetImages(TImageList* images) {
  FImages = images;
}
