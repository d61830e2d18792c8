#include "fax/design/Design.h"

#include "fax/design/DesignError.h"
#include "fax/design/Rounding.h"
#include "platform/Gbk.h"

#include <QBuffer>

namespace tollvane::fax::design {

Design::Design()
{
    m_page.OnShowOnRulers = [this](int l, int t, int w, int h) { ShowSelectionOnRulers(l, t, w, h); };
    SetPageWidthPixels(600);
    SetPageHeightPixels(776);
    SetPageWidthInches(8.5);
    SetPageHeightInches(11.0);
}

void Design::rulersChanged()
{
    if (OnRulersChanged)
        OnRulersChanged();
}

void Design::SetPageWidthPixels(int n)
{
    m_page.setPageSize(n, m_page.height());
    if (n != 0)
        m_horizontal.lengthPixels = n;
    rulersChanged();
}

void Design::SetPageHeightPixels(int n)
{
    m_page.setPageSize(m_page.width(), n);
    if (n != 0)
        m_vertical.lengthPixels = n;
    rulersChanged();
}

void Design::SetPageWidthInches(double x)
{
    if (x != 0)
        m_horizontal.lengthInches = x;
    m_page.SetPageWidthInches(x);
    if (m_page.PageWidthInches() != 0)
        SetPageHeightPixels(
            roundEven(PageWidthPixels() * m_page.PageHeightInches() / m_page.PageWidthInches()));
    rulersChanged();
}

void Design::SetPageHeightInches(double x)
{
    if (x != 0)
        m_vertical.lengthInches = x;
    m_page.SetPageHeightInches(x);
    if (m_page.PageWidthInches() != 0)
        SetPageHeightPixels(
            roundEven(PageWidthPixels() * m_page.PageHeightInches() / m_page.PageWidthInches()));
    rulersChanged();
}

void Design::SetMetric(bool on)
{
    m_metric = on;
    rulersChanged();
    m_page.ReportSelection();
}

void Design::ShowSelectionOnRulers(int left, int top, int width, int height)
{
    auto mark = [](int v) { return v < -1 ? -1 : v; };
    m_horizontal.markStart = mark(left);
    m_horizontal.markEnd = left < 0 ? -1 : mark(left + width);
    m_vertical.markStart = mark(top);
    m_vertical.markEnd = top < 0 ? -1 : mark(top + height);
    rulersChanged();
}

FcpDocument Design::toDocument() const
{
    FcpDocument doc;
    doc.PageWidthPixels = PageWidthPixels();
    doc.PageHeightPixels = PageHeightPixels();
    doc.PageWidthInches = m_page.PageWidthInches();
    doc.PageHeightInches = m_page.PageHeightInches();
    doc.Metric = m_metric;
    doc.PageSizeIndex = PageSizeIndex;
    doc.Reserved = Reserved;
    for (const auto &f : m_page.Fields()) {
        FcpField r;
        r.tag = f->isText() ? kTextFieldTag : kImageFieldTag;
        r.left = m_page.ToInchesX(f->left);
        r.top = m_page.ToInchesY(f->top);
        r.width = m_page.ToInchesX(f->width);
        r.height = m_page.ToInchesY(f->height);
        if (f->isText()) {
            r.font = f->font;
            QString text = f->text;
            r.text = gbk::encode(text.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
        } else {
            r.picture = f->picture;
        }
        doc.fields.push_back(std::move(r));
    }
    return doc;
}

void Design::SaveDesign(QIODevice &out)
{
    writeFcp(out, toDocument());
    Untitled = false;
}

QByteArray Design::SaveDesign()
{
    QByteArray bytes = writeFcp(toDocument());
    Untitled = false;
    return bytes;
}

void Design::apply(const FcpDocument &doc)
{
    // The sizes in inches first: setting them derives the height in pixels from the
    // width, which for most pages is a pixel off the height the design was saved with
    // (1019 pixels wide on Letter paper gives 1319, where the window made 1320). The
    // stored pixels come last, so a design loads back as it was saved.
    SetPageWidthInches(doc.PageWidthInches);
    SetPageHeightInches(doc.PageHeightInches);
    SetPageWidthPixels(doc.PageWidthPixels);
    SetPageHeightPixels(doc.PageHeightPixels);
    SetMetric(doc.Metric);
    PageSizeIndex = doc.PageSizeIndex;
    Reserved = doc.Reserved;
    m_page.clearFields();
    for (const FcpField &r : doc.fields) {
        Field &f = r.tag == kTextFieldTag ? m_page.AddTextField() : m_page.AddImageField();
        if (f.isText()) {
            f.font = r.font;
            QString text = gbk::decode(r.text);
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            m_page.setText(f, text);
        } else {
            m_page.setPicture(f, r.picture);
        }
        m_page.placeField(
            f, roundEven(r.left * m_page.PixelsPerInchX()), roundEven(r.top * m_page.PixelsPerInchY()),
            roundEven(r.width * m_page.PixelsPerInchX()), roundEven(r.height * m_page.PixelsPerInchY()));
    }
    Untitled = false;
}

void Design::LoadDesign(const QByteArray &bytes)
{
    apply(readFcp(bytes));
}

void Design::LoadDesign(QIODevice &in)
{
    apply(readFcp(in));
}

} // namespace tollvane::fax::design
