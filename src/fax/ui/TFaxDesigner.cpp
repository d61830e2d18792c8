#include "fax/ui/TFaxDesigner.h"

#include "fax/design/DesignError.h"
#include "fax/ui/TFaxPanel.h"
#include "fax/ui/TFaxScrollBox.h"
#include "fax/ui/TRuler.h"

#include <QIODevice>
#include <QMessageBox>
#include <QScrollBar>

namespace tollvane::fax::ui {
namespace {
constexpr int kRulerThickness = 16;
}

TFaxDesigner::TFaxDesigner(QWidget *parent) : QFrame(parent), m_design(std::make_unique<design::Design>())
{
    setObjectName(QStringLiteral("FaxDesigner"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_horzRuler = new TRuler(true, this);
    m_vertRuler = new TRuler(false, this);
    m_scrollBox = new TFaxScrollBox(this);
    m_panel = new TFaxPanel(m_design->page());
    m_scrollBox->setWidget(m_panel);
    m_design->OnRulersChanged = [this] { syncRulers(); };
    m_scrollBox->OnScroll = [this](int h, int v) {
        m_horzRuler->SetOffset(h);
        m_vertRuler->SetOffset(v);
    };
    m_scrollBox->OnResize = [this] { layoutParts(); };
    syncRulers();
}

TFaxDesigner::~TFaxDesigner()
{
    m_design->OnRulersChanged = nullptr;
    delete m_scrollBox; // the page's widgets go before the design they show
}

bool TFaxDesigner::LoadDesign(QIODevice &in)
{
    try {
        m_design->LoadDesign(in);
    } catch (const design::DesignError &e) {
        if (e.kind() != design::DesignErrorKind::VersionMismatch)
            throw;
        QMessageBox::critical(this, QStringLiteral("Error"), e.message());
        return false;
    }
    return true;
}

void TFaxDesigner::syncRulers()
{
    const auto &h = m_design->horizontalRuler();
    const auto &v = m_design->verticalRuler();
    m_horzRuler->SetLengthPixels(h.lengthPixels);
    m_horzRuler->SetLengthInches(h.lengthInches);
    m_horzRuler->SetMetric(m_design->Metric());
    m_horzRuler->SetMarks(h.markStart, h.markEnd);
    m_vertRuler->SetLengthPixels(v.lengthPixels);
    m_vertRuler->SetLengthInches(v.lengthInches);
    m_vertRuler->SetMetric(m_design->Metric());
    m_vertRuler->SetMarks(v.markStart, v.markEnd);
    layoutParts();
}

void TFaxDesigner::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutParts();
}

void TFaxDesigner::layoutParts()
{
    const QRect inner = contentsRect();
    const int x0 = inner.left() + kRulerThickness, y0 = inner.top() + kRulerThickness;
    m_scrollBox->setGeometry(x0, y0, std::max(0, inner.right() + 1 - x0),
                             std::max(0, inner.bottom() + 1 - y0));
    // The rulers are never longer than the part of the page that can be seen.
    const QSize visible = m_scrollBox->viewport()->size();
    m_horzRuler->setGeometry(x0, inner.top(), std::min(visible.width(), m_panel->width()), kRulerThickness);
    m_vertRuler->setGeometry(inner.left(), y0, kRulerThickness,
                             std::min(visible.height(), m_panel->height()));
}

} // namespace tollvane::fax::ui
