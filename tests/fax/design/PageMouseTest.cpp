#include "DesignTestSupport.h"

#include "fax/design/Page.h"

namespace tollvane::fax::design::test {
namespace {

class PageMouse : public DesignTest {
protected:
    void SetUp() override
    {
        DesignTest::SetUp();
        page.OnFieldMoved = [this](int l, int t, int w, int h) { moved.emplace_back(l, t, w, h); };
        page.OnSelectionChange = [this](bool on) { selections.push_back(on); };
        page.LastPoint = {100, 100};
        field = &page.AddImageField(); // 100,100 120x120
        page.DeselectAll();
        moved.clear();
        selections.clear();
    }
    // A press at `from`, moves through `path`, with the left button held, from grip `grip`.
    void drag(int grip, QPoint from, std::initializer_list<QPoint> path)
    {
        page.fieldMouseMove(*field, grip, false, from);
        page.fieldMousePress(*field, MouseButton::Left, false, from);
        for (QPoint p : path)
            page.fieldMouseMove(*field, grip, true, p);
    }
    Page page;
    Field *field = nullptr;
    std::vector<QRect> moved;
    std::vector<bool> selections;
};

TEST_F(PageMouse, PressAndMoveDragsTheField)
{
    drag(0, {110, 110}, {{130, 150}, {140, 160}});
    EXPECT_EQ(field->GripMode, 1);
    EXPECT_EQ(field->bounds(), QRect(130, 150, 120, 120));
    EXPECT_EQ(page.LastPoint, QPoint(140, 160));
    EXPECT_TRUE(moved.empty()) << "an unselected field reports nothing while it moves";
    page.fieldMouseRelease(*field, MouseButton::Left, {140, 160});
    EXPECT_TRUE(field->Selected);
    EXPECT_FALSE(page.Dragging);
    EXPECT_EQ(selections, std::vector<bool>{true});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.back(), field->bounds());
}

TEST_F(PageMouse, MovesStayInsideThePage)
{
    drag(0, {110, 110}, {{-500, -500}});
    EXPECT_EQ(field->bounds().topLeft(), QPoint(0, 0));
    drag(0, {10, 10}, {{5000, 5000}});
    EXPECT_EQ(field->bounds().topLeft(), QPoint(480, 656));
}

TEST_F(PageMouse, SnappedMovesStayInsideTheLastGridLine)
{
    page.SetSnapToGrid(true); // 101,101 121x121
    drag(0, {110, 110}, {{600, 700}});
    // Clamped to 479, snapped to 481; 481 + 121 - 1 passes 581, so one grid step back.
    EXPECT_EQ(field->left, 461);
    EXPECT_LE(field->left + field->width - 1, page.GridRight());
}

TEST_F(PageMouse, DoubleClickStartsNoDrag)
{
    page.fieldMouseMove(*field, 0, false, {110, 110});
    page.fieldMousePress(*field, MouseButton::Left, true, {110, 110});
    page.fieldMouseMove(*field, 0, true, {150, 150});
    EXPECT_EQ(field->bounds().topLeft(), QPoint(100, 100));
}

TEST_F(PageMouse, GripsResizeTheirEdges)
{
    struct Case {
        int grip;
        QPoint to;
        QRect result;
    };
    for (const Case c : {Case{2, {300, 0}, {100, 100, 200, 120}}, Case{3, {50, 0}, {50, 100, 170, 120}},
                         Case{4, {0, 300}, {100, 100, 120, 200}}, Case{5, {0, 60}, {100, 60, 120, 160}},
                         Case{8, {250, 260}, {100, 100, 150, 160}}, Case{9, {90, 80}, {90, 80, 130, 140}},
                         Case{2, {900, 0}, {100, 100, 500, 120}}}) {
        field->setBounds(100, 100, 120, 120);
        drag(c.grip, {}, {c.to});
        EXPECT_EQ(field->bounds(), c.result) << "grip " << c.grip;
    }
}

TEST_F(PageMouse, RightGripPastTheLeftEdgeBecomesTheLeftGrip)
{
    drag(2, {220, 160}, {{150, 160}, {90, 160}});
    EXPECT_EQ(field->GripMode, 3);
    EXPECT_EQ(field->bounds(), QRect(100, 100, 1, 120));
    page.fieldMouseMove(*field, 2, true, {60, 160}); // the left edge follows now
    EXPECT_EQ(field->bounds(), QRect(60, 100, 41, 120));
}

TEST_F(PageMouse, CornersHandOverToTheOppositeGrip)
{
    struct Case {
        int grip;
        QPoint to;
        int next;
    };
    // Past the left/right edge only, past both, past the top/bottom edge only.
    for (const Case c :
         {Case{6, {50, 150}, 9}, Case{6, {50, 300}, 7}, Case{6, {150, 300}, 8}, Case{7, {300, 150}, 8},
          Case{7, {300, 50}, 6}, Case{7, {150, 50}, 9}, Case{8, {50, 150}, 7}, Case{8, {50, 50}, 9},
          Case{8, {150, 50}, 6}, Case{9, {300, 150}, 6}, Case{9, {300, 300}, 8}, Case{9, {150, 300}, 7},
          Case{4, {150, 50}, 5}, Case{5, {150, 300}, 4}, Case{3, {300, 150}, 2}}) {
        field->setBounds(100, 100, 120, 120);
        page.Dragging = false;
        drag(c.grip, {}, {c.to});
        EXPECT_EQ(field->GripMode, c.next) << "grip " << c.grip << " to " << c.to.x() << "," << c.to.y();
    }
}

TEST_F(PageMouse, ReleasesSelectAndDeselect)
{
    page.LastPoint = {300, 300};
    Field &other = page.AddImageField();
    selections.clear();
    page.fieldMouseRelease(*field, MouseButton::Left, {});
    EXPECT_TRUE(field->Selected);
    EXPECT_FALSE(other.Selected);
    page.pageMouseRelease(MouseButton::Right, {7, 8});
    EXPECT_EQ(page.LastPoint, QPoint(7, 8));
    EXPECT_TRUE(field->Selected) << "a right release only places the next field";
    page.pageMouseRelease(MouseButton::Left, {});
    EXPECT_FALSE(page.AnySelected());
    EXPECT_EQ(selections, (std::vector<bool>{true, false}));
}

TEST_F(PageMouse, TextFieldsStayPutInEditMode)
{
    Field &text = page.AddTextField();
    const QRect before = text.bounds();
    page.SetEditMode(true);
    page.fieldMousePress(text, MouseButton::Left, false, before.topLeft() + QPoint(3, 3));
    page.fieldMouseMove(text, 0, true, before.topLeft() + QPoint(40, 40));
    EXPECT_EQ(text.bounds(), before);
}

} // namespace
} // namespace tollvane::fax::design::test
