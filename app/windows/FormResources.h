#pragma once
// What the windows take from their resources: the last step of loading their controls, the
// sounds and the program icon; and the rule of the edits whose text meets the card lines.

class QIcon;
class QWidget;
class TQMWave;

// Runs Loaded on every control of the form that has one, once its layout has set all properties.
void LoadedControls(QWidget* form);

// Loads a sound resource in the stream format into wave; a missing resource leaves it empty.
void LoadWaveResource(TQMWave& wave, const char* resource);

[[nodiscard]] QIcon ProgramIcon();

// The form's edits and memos take no card-line separator: typed or pasted, it comes in as "?".
void KeepFieldSeparatorOut(QWidget* form);
