/*
 * Qt tool buttons that follow the class library's conventions: a click reaches OnClick with the
 * button as sender, and captions pass through the ANSI code page conversion.
 */
#include "Buttons.h"

#include "CodePage.h"

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}

void TSpeedButton::SetCaption(const AnsiString& caption) {
  setText(AnsiToQString(caption));
}

AnsiString TSpeedButton::Caption() const {
  // A text that the ANSI conversion cannot give back yields an empty caption, not a partial one.
  return QStringToAnsi(text()).value_or(AnsiString());
}

void TSpeedButton::SetCaptionColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, color);
  palette.setColor(QPalette::WindowText, color);
  setPalette(palette);
}

QColor TSpeedButton::CaptionColor() const {
  return palette().color(QPalette::ButtonText);
}

TBitBtn::TBitBtn(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}
