#pragma once

#include "fax/FaxPageImage.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QString>
#include <QThreadPool>

#include <functional>

// Shows the pages of a fax page file. Pages are decoded on a worker thread, so a large
// page never stops the window: the hourglass shows meanwhile, and only the newest
// request's result is kept. Zoom is applied when painting (only the visible part of the
// page is stretched), so a change of zoom costs no new decode; a turn costs a turn of
// the decoded image, also on the worker.
//
// The page is scrolled with the scroll bars, the wheel and the keys (Page Down at the
// bottom of a page goes to the next one, Page Up at the top to the previous one), and a
// rectangle of it is selected by dragging with the left button.
namespace tollvane::fax::ui {

enum TAutoScaleMode { asNone, asDoubleHeight, asHalfWidth };

class TApdFaxViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TApdFaxViewer(QWidget *parent = nullptr);
    ~TApdFaxViewer() override;

    // ---- properties
    const QString &FileName() const { return m_fileName; }
    // Opens `path` (it must exist and be a fax page file with at least one page, else
    // FaxError and nothing changes) and shows page 1 unrotated at scale factors 1.
    // Empty text clears the view.
    void SetFileName(const QString &path);
    int PageTotal() const { return m_pageTotal; }
    int CurrentPageNo() const { return m_page; }
    // Outside 1..PageTotal: FaxError (InvalidArgument), nothing changes.
    void SetCurrentPageNo(int page);
    int Rotation() const { return m_rotation; }
    void RotateTo(int quarterTurns);

    bool Scaling() const { return m_scaling; }
    void SetScaling(bool on);
    int HorizMult() const { return m_factors.horizMult; }
    int HorizDiv() const { return m_factors.horizDiv; }
    int VertMult() const { return m_factors.vertMult; }
    int VertDiv() const { return m_factors.vertDiv; }
    void SetHorizMult(int v);
    void SetHorizDiv(int v);
    void SetVertMult(int v);
    void SetVertDiv(int v);
    TAutoScaleMode AutoScaleMode() const { return m_autoScale; }
    void SetAutoScaleMode(TAutoScaleMode mode);
    Qt::CursorShape BusyCursor = Qt::WaitCursor;

    // Changes between these two are shown together, with one decode at most.
    void BeginViewUpdate();
    void EndViewUpdate();

    void SelectWholePage();
    // The selection as a monochrome picture on the clipboard (nothing without one).
    void CopySelection();
    // In shown pixels; empty when nothing is selected.
    QRect Selection() const { return m_selection; }

    // ---- events
    std::function<void(TApdFaxViewer *)> OnPageChange;
    std::function<void(TApdFaxViewer *, const QString &message)> OnViewerError;

    // ---- state for the window, the printer and tests
    bool Busy() const { return m_pendingGeneration != 0; }
    // The current page as decoded (halved and turned, not stretched); null while none.
    const QImage &PageImage() const { return m_image; }
    // The page's size on the screen.
    QSize ShownSize() const;
    // Decodes started so far (a turn of an already decoded page is not one).
    int DecodeCount() const { return m_decodeCount; }
    // The monochrome image of the selection, as CopySelection puts it on the clipboard.
    QImage SelectionImage() const;

signals:
    // The page of the current state is on the screen (or failed: see OnViewerError).
    void pageRendered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Result;
    void changed(bool needsDecode, bool needsTurn);
    void startRender();
    void install(quint64 generation, const Result &result);
    void updateScrollBars();
    void pageChanged();
    QPoint contentPoint(const QPoint &viewportPoint) const;
    QRect shownRect() const { return QRect(QPoint(0, 0), ShownSize()); }

    QString m_fileName;
    int m_pageTotal = 0;
    int m_page = 0;
    int m_rotation = 0;
    bool m_scaling = false;
    ScaleFactors m_factors;
    TAutoScaleMode m_autoScale = asNone;

    int m_updateDepth = 0;
    bool m_decodeWanted = false;
    bool m_turnWanted = false;
    bool m_layoutWanted = false;

    // The newest page decoded (unturned), and what it is of.
    QImage m_decoded;
    QString m_decodedFile;
    int m_decodedPage = 0;
    bool m_decodedHalved = false;
    QImage m_image; // shown: m_decoded turned

    QThreadPool m_pool;
    quint64 m_generation = 0;
    quint64 m_pendingGeneration = 0;
    int m_decodeCount = 0;
    bool m_scrollToEnd = false;

    QRect m_selection;
    QPoint m_dragStart;
    bool m_dragging = false;
};

} // namespace tollvane::fax::ui
