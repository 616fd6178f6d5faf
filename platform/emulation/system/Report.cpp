/*
 * Builds a banded report from records and prints it through Qt. A band holds labels, images and
 * shapes placed in millimetres. LayOut asks OnNeedData for one record after another and snapshots
 * each record's captions and pictures. Print splits the snapshots into pages, sets up a QPrinter
 * from PrinterSettings, and paints the bands into slots across columns and then down the page,
 * scaled from millimetres to device units. Images come from a cache shared by the band's elements,
 * which is cleared when a layout starts and again when Print returns. PrinterSetup edits
 * PrinterSettings through a replaceable handler, or through the Qt print dialog when no handler is
 * set.
 */
#include "Report.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <utility>

#include "CodePage.h"
#include "Jpeg.h"

namespace {

// Built on first use; PrinterSetup tests it and falls back to the Qt dialog while it holds nothing
// callable.
TQRPrinterSetupHandler& SetupHandler() {
  static TQRPrinterSetupHandler handler;
  return handler;
}

// A pen of one screen pixel (1/96 inch), at least one device pixel wide.
constexpr double kThinPenMm = 25.4 / 96;

QColor ColourOf(TColor colour) {
  return QColor::fromRgb(ColorToQRgb(colour));
}

// Fills a printer from settings, with a PDF file name taking precedence over a printer name. It
// writes the user's choices back only when the dialog is accepted and returns false on cancel,
// leaving settings as they were.
bool ShowPrintDialog(TQRPrinterSettings& settings, int pageCount) {
  QPrinter printer(QPrinter::HighResolution);
  if (!settings.OutputFileName.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(settings.OutputFileName);
  } else if (!settings.PrinterName.isEmpty()) {
    printer.setPrinterName(settings.PrinterName);
  }
  printer.setCopyCount(settings.Copies);
  printer.setPageOrientation(settings.Orientation);
  printer.setDuplex(settings.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  // The report makes its copies itself, always collated: the dialog offers no choice of it.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintShowPageSize);
  // Before the first Print, FPageCount is 0, so the range offered is capped at 9999.
  dialog.setMinMax(1, pageCount > 0 ? pageCount : 9999);
  // FromPage 0 means every page; a ToPage below FromPage is raised to it, so 5..2 shows as 5..5.
  if (settings.FromPage > 0) {
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(settings.FromPage, std::max(settings.FromPage, settings.ToPage));
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  // PrinterName is kept only when the output is not a PDF file.
  settings.OutputFileName = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
  settings.PrinterName = settings.OutputFileName.isEmpty() ? printer.printerName() : QString();
  settings.Copies = std::max(1, printer.copyCount());
  const bool range = printer.printRange() == QPrinter::PageRange;
  settings.FromPage = range ? printer.fromPage() : 0;
  settings.ToPage = range ? printer.toPage() : 0;
  settings.Orientation = printer.pageLayout().orientation();
  settings.Duplex = printer.duplex() != QPrinter::DuplexNone;
  return true;
}

}  // namespace

// Returns the previous handler so the caller can put it back.
TQRPrinterSetupHandler SetPrinterSetupHandler(TQRPrinterSetupHandler handler) {
  return std::exchange(SetupHandler(), std::move(handler));
}

// ---- elements ----

TQRLabel::TQRLabel(double left, double top, double pointSize, bool bold)
    : TQRPrintable(left, top, 0, 0), Font(QStringLiteral("Arial")) {
  Font.setPointSizeF(pointSize);
  Font.setBold(bold);
}

// Keyed by file name alone: a second request for the same file returns the first image loaded,
// whatever width and height it asks for.
QImage TQRPictureCache::Load(const AnsiString& fileName, int width, int height) {
  if (const auto found = Pictures.find(fileName); found != Pictures.end()) return found->second;
  TJPEGImage jpeg;
  jpeg.LoadScaledFromFile(fileName, width, height);
  return Pictures.emplace(fileName, jpeg.Bitmap()).first->second;
}

void TQRImage::LoadFromFile(const AnsiString& fileName) {
  // Enough pixels for 300 dots an inch.
  constexpr double kPixelsPerMm = 300 / 25.4;
  // A 50 mm wide image asks for ceil(50 × 300 / 25.4) = ceil(590.55) = 591 pixels.
  Picture = Cache->Load(fileName, static_cast<int>(std::ceil(Width * kPixelsPerMm)),
                        static_cast<int>(std::ceil(Height * kPixelsPerMm)));
}

// Elements holds the label from here on; the returned pointer lets the caller set its caption and
// other fields.
TQRLabel* TQRBand::AddLabel(double left, double top, double pointSize, bool bold) {
  auto* label = new TQRLabel(left, top, pointSize, bold);
  Elements.emplace_back(label);
  return label;
}

TQRImage* TQRBand::AddImage(double left, double top, double width, double height) {
  auto* image = new TQRImage(left, top, width, height, Cache);
  Elements.emplace_back(image);
  return image;
}

TQRShape* TQRBand::AddShape(double left, double top, double width, double height, TQRShapeType shape, TColor pen) {
  auto* element = new TQRShape(left, top, width, height, shape, pen);
  Elements.emplace_back(element);
  return element;
}

// Takes the captions and pictures in element order. Paint reads them back in that same order, so
// the elements must match those present when the contents were taken, or at() throws.
TQRBand::TContents TQRBand::Contents() const {
  TContents contents;
  for (const auto& element : Elements) {
    if (const auto* label = dynamic_cast<const TQRLabel*>(element.get()))
      contents.Captions.push_back(label->Caption);
    else if (const auto* image = dynamic_cast<const TQRImage*>(element.get()))
      contents.Pictures.push_back(image->Picture);
  }
  return contents;
}

void TQRBand::Paint(QPainter& painter, const QRectF& target, const TContents& contents) const {
  // A 100 mm band drawn 1181 device units wide gives about 11.81 units per mm, which is 300 dpi.
  const double scale = target.width() / Width;  // device units per mm
  const double dpi = painter.device()->logicalDpiY();
  auto rectOf = [&](const TQRPrintable& element) {
    return QRectF(target.left() + element.Left * scale, target.top() + element.Top * scale, element.Width * scale,
                  element.Height * scale);
  };
  painter.save();
  painter.setClipRect(target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(target, ColourOf(Color));
  std::size_t caption = 0;
  std::size_t picture = 0;
  for (const auto& element : Elements) {
    if (const auto* label = dynamic_cast<const TQRLabel*>(element.get())) {
      const QString text = AnsiToQString(contents.Captions.at(caption++));
      // An empty caption draws nothing, not even its background, but still uses up its place in
      // Captions.
      if (text.isEmpty()) continue;
      // The font's size in mm, whatever the device's resolution.
      QFont font = label->Font;
      // The factor scale × 25.4 / dpi is 1 when the band is drawn at the device's own rate, as
      // Print does. A target drawn smaller shrinks the text with it.
      font.setPointSizeF(label->Font.pointSizeF() * scale * 25.4 / dpi);
      const QFontMetricsF metrics(font, painter.device());
      QRectF box = rectOf(*label);
      box.setSize(QSizeF(metrics.horizontalAdvance(text), metrics.height()));
      // The box fits the text and is cut at the band's right edge, so the background fill stays
      // inside the band.
      box.setRight(std::min(box.right(), target.right()));
      if (!label->Transparent) painter.fillRect(box, ColourOf(label->Color));
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    } else if (dynamic_cast<const TQRImage*>(element.get())) {
      const QImage& image = contents.Pictures.at(picture++);
      if (!image.isNull()) painter.drawImage(rectOf(*element), image);
    } else if (const auto* shape = dynamic_cast<const TQRShape*>(element.get())) {
      // At 600 dpi the scale is 23.62, so the pen is 0.2646 × 23.62 ≈ 6.25 units wide. It is never
      // thinner than 1 unit.
      const double width = std::max(1.0, kThinPenMm * scale);
      painter.setPen(QPen(ColourOf(shape->PenColor), width));
      painter.setBrush(Qt::NoBrush);
      const QRectF box = rectOf(*shape);
      // A rectangle is inset by half the pen width so its whole stroke stays inside the box. Any
      // other shape draws a horizontal line through the middle of the box.
      if (shape->Shape == TQRShapeType::qrsRectangle)
        painter.drawRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
      else
        painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
    }
  }
  painter.restore();
}

// ---- the report ----

TQuickRep::TQuickRep(QObject* parent) : QObject(parent), FBand(std::make_unique<TQRBand>(100, 50, &FCache)) {}

TQuickRep::~TQuickRep() = default;

// Replaces the band, and with it the elements added to the old one.
void TQuickRep::SetBand(double width, double height) {
  FBand = std::make_unique<TQRBand>(width, height, &FCache);
}

namespace {

struct PageArea {
  double Width;
  double Height;
};

// The page as the chosen orientation turns it.
PageArea PageOf(const TQuickRep& report) {
  // Landscape swaps the sides, so 210 × 297 becomes 297 × 210.
  const bool landscape = report.PrinterSettings.Orientation == QPageLayout::Landscape;
  return landscape ? PageArea{report.PageHeight, report.PageWidth} : PageArea{report.PageWidth, report.PageHeight};
}

// The set-up's page range within a report of pages pages: the part of it that lies inside, or
// every page when none does (a range chosen for an earlier, longer report).
std::pair<int, int> PagesToPrint(const TQRPrinterSettings& settings, int pages) {
  // With pages 7 and the range 0..0, the result is 1..7. With pages 3 and a stored range of 5..9,
  // from 5 exceeds to 3, so the result is 1..3. With pages 0, the result is 1..0, which prints
  // nothing.
  const int from = std::max(1, settings.FromPage);
  const int to = settings.ToPage > 0 ? std::min(settings.ToPage, pages) : pages;
  if (from > to) return {1, pages};
  return {from, to};
}

}  // namespace

int TQuickRep::BandsPerPage() const {
  const double height = PageOf(*this).Height - TopMargin - BottomMargin;
  // Counts whole bands only, at least one. With 297 − 10 − 10 = 277 mm and 40 mm bands, 6.9 gives
  // 6 rows; with 2 columns that is 12 slots.
  const int rows = std::max(1, static_cast<int>(height / FBand->Height));
  return rows * std::max(1, Columns);
}

QRectF TQuickRep::BandRect(int slot) const {
  // Across the columns first, then down.
  const int columns = std::max(1, Columns);
  // Columns share the width left after the margins and gaps; each band starts at its column's left
  // edge and keeps its own width.
  const double columnWidth = (PageOf(*this).Width - LeftMargin - RightMargin - (columns - 1) * ColumnSpace) / columns;
  // Slot 5 with 2 columns is column 1, row 2.
  const int column = slot % columns;
  const int row = slot / columns;
  return {LeftMargin + column * (columnWidth + ColumnSpace), TopMargin + row * FBand->Height, FBand->Width,
          FBand->Height};
}

// OnNeedData is first called with more preset to true and may clear it when there is no record.
// After each snapshot, more is preset to false, so the handler must set it for every further
// record. Without a handler there are no bands.
std::vector<TQRBand::TContents> TQuickRep::LayOut() {
  FCache.Clear();
  std::vector<TQRBand::TContents> bands;
  const std::size_t limit = static_cast<std::size_t>(MaxPages) * static_cast<std::size_t>(BandsPerPage());
  bool more = true;
  if (OnNeedData) OnNeedData(this, more);
  while (more && OnNeedData) {
    // Checked before each new band: with MaxPages 2 and 12 bands a page, the 25th record throws,
    // and with MaxPages 0 even the first record throws.
    if (bands.size() >= limit) throw Exception(Format("The report has more than %d pages", MaxPages));
    bands.push_back(FBand->Contents());
    QCoreApplication::processEvents();
    more = false;
    OnNeedData(this, more);
  }
  return bands;
}

void TQuickRep::Print() {
  // Runs on every exit from Print, including a throw.
  const auto clearPictures = qScopeGuard([this] { FCache.Clear(); });  // kept for this print only
  const std::vector<TQRBand::TContents> bands = LayOut();
  const int perPage = BandsPerPage();
  // Rounds up: 25 bands at 12 a page make 3 pages.
  int pages =
      static_cast<int>((bands.size() + static_cast<std::size_t>(perPage) - 1) / static_cast<std::size_t>(perPage));
  // With no bands and PrintIfEmpty set, the report prints one blank page; otherwise pages stays 0
  // and nothing is printed.
  if (pages == 0 && PrintIfEmpty) pages = 1;
  // PrinterSetup offers this count as the dialog's range.
  FPageCount = pages;
  const auto [from, to] = PagesToPrint(PrinterSettings, pages);

  QPrinter printer(QPrinter::HighResolution);
  if (!PrinterSettings.OutputFileName.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(PrinterSettings.OutputFileName);
  } else {
    QString name = PrinterSettings.PrinterName;
    if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull()) throw Exception("No printer is available");
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    if (!printer.isValid()) throw Exception("The printer cannot be used");
  }
  // Full page puts the origin at the paper's edge, so BandRect's margins are the only margins.
  printer.setFullPage(true);
  // The size is given with the report's own sides, and the orientation turns it, matching how
  // PageOf lays out the page.
  printer.setPageLayout(QPageLayout(QPageSize(QSizeF(PageWidth, PageHeight), QPageSize::Millimeter),
                                    PrinterSettings.Orientation, QMarginsF(), QPageLayout::Millimeter));
  printer.setDuplex(PrinterSettings.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
  printer.setCopyCount(std::max(1, PrinterSettings.Copies));
  // Copies the printer cannot make are pages of their own.
  const int ownCopies = printer.supportsMultipleCopies() ? 1 : std::max(1, PrinterSettings.Copies);

  QPainter painter;
  if (!painter.begin(&printer)) throw Exception("The printer could not be opened");
  // Device units per mm, such as 600 / 25.4 ≈ 23.62.
  const double scale = printer.resolution() / 25.4;
  bool firstPage = true;
  for (int copy = 0; copy < ownCopies; ++copy) {
    for (int page = from; page <= to; ++page) {
      // Starts a new page before every page but the first, including across copies. The painter is
      // ended before throwing.
      if (!firstPage && !printer.newPage()) {
        painter.end();
        throw Exception("The printer refused a page");
      }
      firstPage = false;
      // Page 3 at 12 bands a page starts at band 24; the last page may hold fewer bands.
      const std::size_t begin = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(perPage);
      for (std::size_t band = begin; band < bands.size() && band < begin + static_cast<std::size_t>(perPage); ++band) {
        const QRectF mm = BandRect(static_cast<int>(band - begin));
        FBand->Paint(painter, QRectF(mm.left() * scale, mm.top() * scale, mm.width() * scale, mm.height() * scale),
                     bands[band]);
      }
      QCoreApplication::processEvents();
    }
  }
  if (!painter.end()) throw Exception("The printer could not finish the report");
}

void TQuickRep::PrinterSetup() {
  TQRPrinterSettings settings = PrinterSettings;
  // The handler works on a copy, and PrinterSettings takes the result only when it is accepted.
  const bool accepted = SetupHandler() ? SetupHandler()(settings, FPageCount) : ShowPrintDialog(settings, FPageCount);
  if (accepted) PrinterSettings = settings;
}
