#include "DesignTestSupport.h"

#include "fax/design/Page.h"

namespace tollvane::fax::design::test {
namespace {

class PageSnapping : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        page.setPageSize(600, 776);
        page.SetSnapToGrid(true);
    }
    Page page;
};

TEST_F(PageSnapping, GridLinesEndInsideThePage)
{
    EXPECT_EQ(page.GridRight(), 581); // 20 * (599 div 20) + 1
    EXPECT_EQ(page.GridBottom(), 761);
    page.SetGridX(7);
    EXPECT_EQ(page.GridRight(), 596);
}

TEST_F(PageSnapping, SnapsPositionsAndSizes)
{
    // 20 * Round((x - 1) / 20) + 1, halves to even; outside the grid: its first or last line.
    for (const auto &[x, snapped] :
         {std::pair{30, 21}, {50, 41}, {0, 1}, {-7, 1}, {600, 581}, {11, 1}, {12, 21}})
        EXPECT_EQ(page.SnapX(x), snapped) << x;
    EXPECT_EQ(page.SnapY(30), 21);
    EXPECT_EQ(page.SnapY(600), 601); // the page is taller than wide
    EXPECT_EQ(page.SnapWidth(0, 30), 41);
    EXPECT_EQ(page.SnapWidth(0, 10), 1); // Round(0.5) is 0
    EXPECT_EQ(page.SnapWidth(0, -1), 0);
    EXPECT_EQ(page.SnapWidth(561, 30), 20); // past the last grid line: up to it
    EXPECT_EQ(page.SnapHeight(0, 50), 41);
    page.SetSnapToGrid(false);
    EXPECT_EQ(page.SnapX(30), 30);
    EXPECT_EQ(page.SnapWidth(0, 30), 30);
}

TEST_F(PageSnapping, NewFieldsSnapAndCascade)
{
    page.LastPoint = {30, 50};
    Field &a = page.AddImageField();
    EXPECT_EQ(a.bounds(), QRect(21, 41, 121, 121));
    page.SetSnapToGrid(false);
    page.LastPoint = {30, 50};
    Field &b = page.AddImageField();
    Field &c = page.AddImageField();
    EXPECT_EQ(b.bounds(), QRect(30, 50, 120, 120));
    EXPECT_EQ(c.bounds(), QRect(35, 55, 120, 120));
    EXPECT_EQ(page.LastPoint, QPoint(40, 60));
    EXPECT_FALSE(a.Selected);
    EXPECT_FALSE(b.Selected);
    EXPECT_TRUE(c.Selected);
    EXPECT_EQ(page.SelectedField(), &c);
}

TEST_F(PageSnapping, NewFieldsStayInsideThePage)
{
    page.SetSnapToGrid(false);
    page.LastPoint = {590, 770};
    Field &f = page.AddImageField();
    EXPECT_EQ(f.bounds(), QRect(480, 656, 120, 120));
    Field &t = page.AddTextField();
    EXPECT_EQ(t.width, 200);
    EXPECT_EQ(t.height, t.LineHeight() + 4);
    EXPECT_EQ(t.left, 400);
}

TEST_F(PageSnapping, SwitchingSnapOnSnapsEveryField)
{
    page.SetSnapToGrid(false);
    page.LastPoint = {30, 50};
    Field &f = page.AddImageField();
    page.SetSnapToGrid(true);
    EXPECT_EQ(f.bounds(), QRect(21, 41, 121, 121));
    page.SetGridX(50); // re-snapped to the new spacing
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.width, 101);
}

TEST_F(PageSnapping, CenteringSnapsTheSelectedField)
{
    page.SetSnapToGrid(false);
    Field &f = page.AddImageField();
    page.CenterSelected(true);
    EXPECT_EQ(f.left, 240);
    page.CenterSelected(false);
    EXPECT_EQ(f.top, 328);
    page.SetSnapToGrid(true); // 121 wide now
    page.CenterSelected(true);
    EXPECT_EQ(f.left, page.SnapX(240)); // Round(479 / 2) = 240 (halves to even)
}

TEST_F(PageSnapping, PageResizeStretchesFields)
{
    page.SetSnapToGrid(false);
    page.LastPoint = {100, 100};
    Field &f = page.AddImageField();
    std::vector<QRect> moved;
    page.OnFieldMoved = [&](int l, int t, int w, int h) { moved.emplace_back(l, t, w, h); };
    page.setPageSize(1200, 388);
    EXPECT_EQ(f.bounds(), QRect(200, 50, 240, 60));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], f.bounds());
}

TEST_F(PageSnapping, DeletingClearsTheRulerMarks)
{
    page.AddImageField();
    page.AddTextField();
    int cleared = 0;
    page.OnShowOnRulers = [&](int l, int, int, int) { cleared += l == -1; };
    page.DeleteSelected();
    EXPECT_EQ(page.Fields().size(), 1u);
    EXPECT_FALSE(page.AnySelected());
    EXPECT_EQ(cleared, 1);
}

} // namespace
} // namespace tollvane::fax::design::test
