/*
 * Adapts two class-library components to Qt. TTimer wraps a QTimer and re-derives whether it runs
 * each time Enabled, Interval or the handler changes. TImage paints a QImage stretched, centred or
 * at the top-left corner. It re-decides after each picture, mode or size change whether Qt may
 * treat it as opaque.
 */
#include "ExtCtrls.h"

#include <QPainter>
#include <QTimer>

// The QTimer is a Qt child of the component, so it is destroyed with it; each timeout calls the
// handler held at that moment.
TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(new QTimer(this)) {
  QObject::connect(FTimer, &QTimer::timeout, this, [this] {
    if (FOnTimer) FOnTimer(this);
  });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Update();
}

void TTimer::SetInterval(unsigned value) {
  if (value == FInterval) return;
  FInterval = value;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = std::move(handler);
  Update();
}

// Stops first so that a change restarts the countdown from the full interval; it restarts only
// while enabled, with a non-zero interval and a handler.
void TTimer::Update() {
  FTimer->stop();
  if (FEnabled && FInterval != 0 && FOnTimer) FTimer->start(static_cast<int>(FInterval));
}

TImage::TImage(QWidget* parent) : TGraphicControl(parent) {
  PictureChanged();
}

void TImage::SetPicture(const QImage& picture) {
  FPicture = picture;
  PictureChanged();
}

void TImage::SetStretch(bool stretch) {
  FStretch = stretch;
  PictureChanged();
}

void TImage::SetCenter(bool center) {
  FCenter = center;
  PictureChanged();
}

// An alpha channel may leave holes, so only an opaque picture counts; unstretched, it must be at
// least as large as the control in both directions.
bool TImage::CoversControl() const {
  if (FPicture.isNull() || FPicture.hasAlphaChannel()) return false;
  return FStretch || (FPicture.width() >= width() && FPicture.height() >= height());
}

// Only an image that hides all of its rectangle may tell Qt it is opaque: Qt paints nothing beneath
// an opaque widget, and the free part would keep whatever was drawn there before.
void TImage::PictureChanged() {
  setAttribute(Qt::WA_OpaquePaintEvent, CoversControl());
  update();
}

// Growing the control can uncover free area around an unstretched picture, so opacity is checked
// again.
void TImage::resizeEvent(QResizeEvent*) {
  setAttribute(Qt::WA_OpaquePaintEvent, CoversControl());
}

void TImage::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter painter(this);
  if (FStretch) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FPicture);
  } else if (FCenter) {
    // Negative offsets when the picture is larger than the control, so it is cropped evenly on
    // both sides.
    painter.drawImage((width() - FPicture.width()) / 2, (height() - FPicture.height()) / 2, FPicture);
  } else {
    painter.drawImage(0, 0, FPicture);
  }
}
