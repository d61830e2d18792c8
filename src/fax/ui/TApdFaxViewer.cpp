#include "fax/ui/TApdFaxViewer.h"

#include "fax/FaxError.h"
#include "fax/FaxPageRender.h"
#include "platform/ErrorReport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cstring>

namespace tollvane::fax::ui {

struct TApdFaxViewer::Result {
    QImage decoded; // unturned
    QImage image;   // turned
    QString error;  // empty when the page was decoded
};

TApdFaxViewer::TApdFaxViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    // One worker: a newer request waits behind at most the one being decoded, and the
    // queued ones it replaces are dropped before they start.
    m_pool.setMaxThreadCount(1);
    // paintEvent covers every pixel itself: the page, and the desk around it.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setSingleStep(24);
}

TApdFaxViewer::~TApdFaxViewer()
{
    // The worker posts its result to this object: it must be done before we go.
    m_pool.clear();
    m_pool.waitForDone();
}

void TApdFaxViewer::SetFileName(const QString &path)
{
    if (path.isEmpty()) {
        m_fileName.clear();
        m_pageTotal = 0;
        m_page = 0;
        m_image = QImage();
        m_decoded = QImage();
        m_decodedFile.clear();
        m_selection = QRect();
        ++m_generation;
        m_pendingGeneration = 0;
        m_pool.clear();
        viewport()->unsetCursor();
        updateScrollBars();
        viewport()->update();
        pageChanged();
        return;
    }
    int pages = 0;
    {
        FaxReader reader(path);
        pages = reader.pageCount();
    }
    if (pages < 1)
        throwBadFormat(QStringLiteral("%1 holds no page").arg(path));
    m_fileName = path;
    m_pageTotal = pages;
    m_page = 1;
    m_rotation = 0;
    m_factors = ScaleFactors{};
    m_selection = QRect();
    m_decoded = QImage();
    m_decodedFile.clear();
    m_image = QImage();
    changed(true, true);
    pageChanged();
}

void TApdFaxViewer::SetCurrentPageNo(int page)
{
    if (m_fileName.isEmpty() || page < 1 || page > m_pageTotal)
        throw FaxError(FaxErrorKind::InvalidArgument,
                       QStringLiteral("page %1 is not in the file (%2 pages)").arg(page).arg(m_pageTotal));
    if (page == m_page)
        return;
    m_page = page;
    m_selection = QRect();
    changed(true, true);
    pageChanged();
}

void TApdFaxViewer::RotateTo(int quarterTurns)
{
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    if (quarterTurns == m_rotation)
        return;
    m_rotation = quarterTurns;
    m_selection = QRect();
    changed(false, true);
}

void TApdFaxViewer::SetScaling(bool on)
{
    if (on == m_scaling)
        return;
    m_scaling = on;
    changed(false, false);
}

#define TOLLVANE_FACTOR_SETTER(Name, field)                                                                  \
    void TApdFaxViewer::Set##Name(int v)                                                                     \
    {                                                                                                        \
        v = std::max(v, 1);                                                                                  \
        if (m_factors.field == v)                                                                            \
            return;                                                                                          \
        m_factors.field = v;                                                                                 \
        if (m_scaling)                                                                                       \
            changed(false, false);                                                                           \
    }
TOLLVANE_FACTOR_SETTER(HorizMult, horizMult)
TOLLVANE_FACTOR_SETTER(HorizDiv, horizDiv)
TOLLVANE_FACTOR_SETTER(VertMult, vertMult)
TOLLVANE_FACTOR_SETTER(VertDiv, vertDiv)
#undef TOLLVANE_FACTOR_SETTER

void TApdFaxViewer::SetAutoScaleMode(TAutoScaleMode mode)
{
    if (mode == m_autoScale)
        return;
    m_autoScale = mode;
    changed(true, true);
}

void TApdFaxViewer::BeginViewUpdate()
{
    ++m_updateDepth;
}

void TApdFaxViewer::EndViewUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    changed(false, false);
}

QSize TApdFaxViewer::ShownSize() const
{
    if (m_image.isNull())
        return {};
    return m_scaling ? scaledSize(m_image.size(), m_factors) : m_image.size();
}

void TApdFaxViewer::changed(bool needsDecode, bool needsTurn)
{
    m_decodeWanted |= needsDecode;
    m_turnWanted |= needsTurn;
    m_layoutWanted = true;
    if (m_updateDepth > 0)
        return;
    if ((m_decodeWanted || m_turnWanted) && !m_fileName.isEmpty())
        startRender();
    m_decodeWanted = m_turnWanted = false;
    if (m_layoutWanted) {
        m_layoutWanted = false;
        m_selection = m_selection.intersected(shownRect());
        updateScrollBars();
        viewport()->update();
    }
}

void TApdFaxViewer::startRender()
{
    const bool halve = m_autoScale == asHalfWidth;
    const bool cached = !m_decoded.isNull() && m_decodedFile == m_fileName && m_decodedPage == m_page &&
                        m_decodedHalved == halve;
    if (!cached)
        ++m_decodeCount;
    const quint64 generation = ++m_generation;
    m_pendingGeneration = generation;
    viewport()->setCursor(BusyCursor);
    m_pool.clear();
    const QString path = m_fileName;
    const int page = m_page;
    const int turns = m_rotation;
    const QImage decoded = cached ? m_decoded : QImage();
    m_pool.start([this, generation, path, page, turns, halve, decoded] {
        Result result;
        try {
            if (decoded.isNull()) {
                PageImageOptions options;
                options.halfWidthStandard = halve;
                result.decoded = renderFaxPage(path, page, options).image;
            } else {
                result.decoded = decoded;
            }
            result.image = rotateMono(result.decoded, turns);
        } catch (const std::exception &) {
            result = Result{};
            result.error = describeException(std::current_exception());
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, result, path, page, halve] {
                guarded([&] {
                    if (generation != m_generation)
                        return; // a newer request replaced this one
                    if (result.error.isEmpty()) {
                        m_decoded = result.decoded;
                        m_decodedFile = path;
                        m_decodedPage = page;
                        m_decodedHalved = halve;
                    }
                    install(generation, result);
                });
            },
            Qt::QueuedConnection);
    });
}

void TApdFaxViewer::install(quint64 generation, const Result &result)
{
    if (generation == m_pendingGeneration)
        m_pendingGeneration = 0;
    viewport()->unsetCursor();
    m_image = result.image;
    if (m_scrollToEnd) {
        m_scrollToEnd = false;
        updateScrollBars();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    m_selection = m_selection.intersected(shownRect());
    updateScrollBars();
    viewport()->update();
    if (!result.error.isEmpty() && OnViewerError)
        OnViewerError(this, result.error);
    emit pageRendered();
}

void TApdFaxViewer::pageChanged()
{
    if (OnPageChange)
        OnPageChange(this);
}

void TApdFaxViewer::updateScrollBars()
{
    const QSize shown = ShownSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - 24));
}

void TApdFaxViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

QPoint TApdFaxViewer::contentPoint(const QPoint &viewportPoint) const
{
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

namespace {

// The screen pixels of eight page pixels, for each byte of a monochrome line.
const std::array<std::array<QRgb, 8>, 256> &screenPixels()
{
    static const auto table = [] {
        std::array<std::array<QRgb, 8>, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                t[std::size_t(b)][std::size_t(i)] = (b & (0x80 >> i)) ? 0xFF000000u : 0xFFFFFFFFu;
        return t;
    }();
    return table;
}

// A monochrome piece as screen pixels, a byte at a time (the general conversion goes
// through the colour table pixel by pixel, and is most of a paint's cost).
QImage toScreen(const QImage &mono)
{
    QImage out(mono.size(), QImage::Format_RGB32);
    const auto &table = screenPixels();
    const int bytes = mono.width() / 8;
    const int rest = mono.width() % 8;
    for (int y = 0; y < mono.height(); ++y) {
        const std::uint8_t *src = mono.constScanLine(y);
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int b = 0; b < bytes; ++b, dst += 8)
            std::memcpy(dst, table[src[b]].data(), sizeof(QRgb) * 8);
        for (int i = 0; i < rest; ++i)
            dst[i] = table[src[bytes]][std::size_t(i)];
    }
    return out;
}

} // namespace

void TApdFaxViewer::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect page = shownRect().translated(-offset);
    const QRegion desk = QRegion(event->rect()) - QRegion(page);
    const QColor deskColour = palette().color(QPalette::Dark);
    for (const QRect &r : desk)
        painter.fillRect(r, deskColour);
    if (m_image.isNull())
        return;
    const QRect wanted = event->rect().translated(offset).intersected(shownRect());
    if (wanted.isEmpty())
        return;
    // Only what is exposed is stretched and turned into screen pixels.
    painter.drawImage(wanted.topLeft() - offset, toScreen(stretchedPart(m_image, ShownSize(), wanted)));
    if (!m_selection.isEmpty()) {
        const QRect sel = m_selection.translated(-offset);
        painter.fillRect(sel, QColor(0, 90, 200, 60));
        painter.setPen(QPen(QColor(0, 60, 180), 1, Qt::DashLine));
        painter.drawRect(sel.adjusted(0, 0, -1, -1));
    }
}

void TApdFaxViewer::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown:
        if (v->value() >= v->maximum() && m_page < m_pageTotal) {
            guarded([this] { SetCurrentPageNo(m_page + 1); });
            v->setValue(0);
            return;
        }
        break;
    case Qt::Key_PageUp:
        if (v->value() <= v->minimum() && m_page > 1) {
            m_scrollToEnd = true;
            guarded([this] { SetCurrentPageNo(m_page - 1); });
            return;
        }
        break;
    case Qt::Key_Home:
        v->setValue(0);
        return;
    case Qt::Key_End:
        v->setValue(v->maximum());
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TApdFaxViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_image.isNull()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStart = contentPoint(event->position().toPoint());
    m_selection = QRect();
    viewport()->update();
}

void TApdFaxViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint now = contentPoint(event->position().toPoint());
    m_selection = QRect(m_dragStart, now).normalized().intersected(shownRect());
    viewport()->update();
}

void TApdFaxViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
}

void TApdFaxViewer::SelectWholePage()
{
    m_selection = shownRect();
    viewport()->update();
}

QImage TApdFaxViewer::SelectionImage() const
{
    if (m_selection.isEmpty() || m_image.isNull())
        return {};
    return stretchedPart(m_image, ShownSize(), m_selection);
}

void TApdFaxViewer::CopySelection()
{
    const QImage image = SelectionImage();
    if (!image.isNull())
        QApplication::clipboard()->setImage(image);
}

} // namespace tollvane::fax::ui
