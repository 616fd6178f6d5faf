/*
 * Helpers that the windows call while they are built. One invokes a Loaded() method on every child
 * widget whose meta-object declares one. Another reads a sound resource into a wave control, and
 * another gathers the program icon from five sizes. The last makes edits and memos refuse the card
 * field separator.
 */
#include "FormResources.h"

#include <QFile>
#include <QIcon>
#include <QMetaMethod>
#include <QWidget>

#include "CardBook.h"
#include "QMWave.h"
#include "StdCtrls.h"

void LoadedControls(QWidget* form) {
  for (QWidget* control : form->findChildren<QWidget*>()) {
    const QMetaObject* type = control->metaObject();
    const int loaded = type->indexOfMethod("Loaded()");
    if (loaded >= 0) type->method(loaded).invoke(control);
  }
}

void LoadWaveResource(TQMWave& wave, const char* resource) {
  QFile file(QString::fromLatin1(resource));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  TMemoryStream stream(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  try {
    wave.WaveData()->ReadData(stream);
  } catch (const EStreamError&) {
    // A resource that is found but does not read as a stream leaves the wave cleared rather than
    // half filled.
    wave.WaveData()->Clear();
  }
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 256}) icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size));
  return icon;
}

void KeepFieldSeparatorOut(QWidget* form) {
  const AnsiString separator(1, kFieldSeparator);
  const AnsiString reason = "its code separates the fields of a card";
  for (TEdit* edit : form->findChildren<TEdit*>()) edit->SetRefusedChars(separator, reason);
  for (TMemo* memo : form->findChildren<TMemo*>()) memo->SetRefusedChars(separator, reason);
}
