#pragma once

#include "fax/design/FcpFile.h"
#include "fax/design/Page.h"

#include <QIODevice>

#include <array>
#include <cstdint>
#include <functional>

// The whole page design without its widgets: the page with its fields, the unit shown,
// the paper size, and the project file it is saved to and loaded from. TFaxDesigner
// shows it with its rulers.
namespace tollvane::fax::design {

class Design {
public:
    Design();

    Page &page() { return m_page; }
    const Page &page() const { return m_page; }

    bool Untitled = true; // off after the first save or load
    bool Metric() const { return m_metric; }
    std::uint8_t PageSizeIndex = 0;
    std::array<std::uint8_t, kFcpReservedSize> Reserved{}; // kept as read

    int PageWidthPixels() const { return m_page.width(); }
    int PageHeightPixels() const { return m_page.height(); }
    void SetPageWidthPixels(int n);
    void SetPageHeightPixels(int n);
    void SetPageWidthInches(double x);
    void SetPageHeightInches(double x);
    void SetMetric(bool on);
    void ShowSelectionOnRulers(int left, int top, int width, int height);

    // What the rulers show: their lengths, unit and marks (-1: none).
    struct RulerState {
        int lengthPixels = 0;
        double lengthInches = 0;
        int markStart = -1, markEnd = -1;
    };
    const RulerState &horizontalRuler() const { return m_horizontal; }
    const RulerState &verticalRuler() const { return m_vertical; }
    std::function<void()> OnRulersChanged;

    // Writes the header and the fields. Throws DesignError.
    void SaveDesign(QIODevice &out);
    QByteArray SaveDesign();
    // Reads a project file and only then puts it in place of the current design, so a
    // file refused part-way (another version, cut short, damaged) leaves the design as
    // it was. Throws DesignError.
    void LoadDesign(QIODevice &in);
    void LoadDesign(const QByteArray &bytes);
    // Applies a document already read.
    void apply(const FcpDocument &doc);
    FcpDocument toDocument() const;

private:
    void rulersChanged();

    Page m_page;
    bool m_metric = false;
    RulerState m_horizontal{600, 8.5};
    RulerState m_vertical{900, 11.0};
};

} // namespace tollvane::fax::design
