#include "app/ScrollAreaAccessibility.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace rendivo::test {
namespace {

enum class Kind { scrollArea, graphicsView, bareScrollArea, listView, plainTextEdit, mdiArea };

// A scroll area of `kind` in a window of its own.
class Subject {
public:
    explicit Subject(Kind kind) {
        m_window.resize(320, 240);
        auto* layout = new QVBoxLayout(&m_window);
        switch (kind) {
        case Kind::scrollArea: {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            m_content = new QWidget;
            scroll->setWidget(m_content);
            area = scroll;
            break;
        }
        case Kind::graphicsView: area = new QGraphicsView(&m_scene); break;
        case Kind::bareScrollArea: area = new QAbstractScrollArea; break;
        case Kind::listView: area = new QListView; break;
        case Kind::plainTextEdit: area = new QPlainTextEdit; break;
        case Kind::mdiArea: area = new QMdiArea; break;
        }
        area->setAccessibleName(QStringLiteral("Form"));
        layout->addWidget(area);
    }

    // Content taller than the area, so that its vertical scroll bar shows,
    // or short enough for it to hide.
    void setTall(bool tall) {
        const int height = tall ? 2000 : 10;
        if (m_content)
            m_content->setMinimumHeight(height);
        else if (qobject_cast<QGraphicsView*>(area))
            m_scene.setSceneRect(0, 0, 100, height);
        else
            area->verticalScrollBar()->setRange(0, tall ? height : 0);
    }

    QWidget& window() { return m_window; }
    QAccessibleInterface* accessible() const { return QAccessible::queryAccessibleInterface(area); }

    QAbstractScrollArea* area = nullptr;

private:
    QGraphicsScene m_scene;
    QWidget m_window;
    QWidget* m_content = nullptr;
};

// How the scroll bar goes away between a reader's count and its request.
enum class Change { contentShrinks, windowHides };

struct StaleCase {
    std::string_view name;
    Kind kind;
    Change change;
};

constexpr StaleCase kStaleCases[] = {
    {"FormContentShrinks", Kind::scrollArea, Change::contentShrinks},
    {"FormWindowHides", Kind::scrollArea, Change::windowHides},
    {"GraphicsViewContentShrinks", Kind::graphicsView, Change::contentShrinks},
    {"GraphicsViewWindowHides", Kind::graphicsView, Change::windowHides},
    {"BareScrollAreaContentShrinks", Kind::bareScrollArea, Change::contentShrinks},
    {"BareScrollAreaWindowHides", Kind::bareScrollArea, Change::windowHides},
};

class ScrollAreaChildAfterScrollBarHides : public ::testing::TestWithParam<StaleCase> {};

// A reader counted two children (the viewport and the scroll bar), then
// the scroll bar went: the second child is asked for and must come back
// as none, where the toolkit's own interface read past its list.
TEST_P(ScrollAreaChildAfterScrollBarHides, AnswersNoChildForAnIndexThatWentAway) {
    const StaleCase& c = GetParam();
    installScrollAreaAccessibility();
    Subject subject(c.kind);
    subject.setTall(true);
    subject.window().show();
    QAccessibleInterface* area = subject.accessible();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->childCount() == 2; })) << area->childCount();
    const int counted = area->childCount();
    ASSERT_NE(area->child(1), nullptr);
    EXPECT_EQ(area->child(1)->object(), subject.area->verticalScrollBar()->parentWidget());

    if (c.change == Change::contentShrinks)
        subject.setTall(false);
    else
        subject.window().hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->childCount() == 1; })) << area->childCount();

    for (const int index : {counted - 1, counted, counted + 8, -1})
        EXPECT_EQ(area->child(index), nullptr) << index;
    ASSERT_NE(area->child(0), nullptr);
    EXPECT_EQ(area->child(0)->object(), subject.area->viewport());
    EXPECT_EQ(area->indexOfChild(area->child(0)), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollAreaChildAfterScrollBarHides, ::testing::ValuesIn(kStaleCases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

struct KindCase {
    std::string_view name;
    Kind kind;
};

constexpr KindCase kKinds[] = {
    {"ScrollArea", Kind::scrollArea},       {"GraphicsView", Kind::graphicsView},
    {"BareScrollArea", Kind::bareScrollArea}, {"ListView", Kind::listView},
    {"PlainTextEdit", Kind::plainTextEdit}, {"MdiArea", Kind::mdiArea},
};

class ScrollAreaPresentation : public ::testing::TestWithParam<KindCase> {};

// A reader meets what it met before: the same role, name and children, in
// the same order, as the toolkit's own interface gives the same widget.
// Views that the toolkit knows better than as a scroll area (item views,
// text fields, the multiple-document area) keep its interface.
TEST_P(ScrollAreaPresentation, IsTheToolkitsWithTheSameChildren) {
    const KindCase& c = GetParam();
    const auto shown = [&](Subject& subject) {
        subject.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        subject.window().show();
        return QTest::qWaitFor([&] { return subject.area->verticalScrollBar()->isVisible(); });
    };
    QAccessible::removeFactory(scrollAreaAccessible);
    Subject toolkits(c.kind);
    const bool toolkitsShown = shown(toolkits);
    QAccessibleInterface* theirs = toolkits.accessible();
    installScrollAreaAccessibility();
    ASSERT_TRUE(toolkitsShown);
    Subject own(c.kind);
    ASSERT_TRUE(shown(own));
    QAccessibleInterface* ours = own.accessible();
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(ours, nullptr);

    EXPECT_EQ(ours->role(), theirs->role());
    EXPECT_EQ(ours->text(QAccessible::Name), theirs->text(QAccessible::Name));
    EXPECT_EQ(ours->text(QAccessible::Name), QStringLiteral("Form"));
    ASSERT_EQ(ours->childCount(), theirs->childCount());
    for (int index = 0; index < ours->childCount(); ++index) {
        SCOPED_TRACE(index);
        QAccessibleInterface* child = ours->child(index);
        QAccessibleInterface* their = theirs->child(index);
        ASSERT_NE(child, nullptr);
        ASSERT_NE(their, nullptr);
        EXPECT_EQ(child->role(), their->role());
        EXPECT_EQ(child->object()->objectName(), their->object()->objectName());
        EXPECT_EQ(ours->indexOfChild(child), index);
        EXPECT_EQ(child->parent(), ours);
        const QPoint centre = child->rect().center();
        const QPoint theirCentre = their->rect().center();
        EXPECT_EQ(ours->childAt(centre.x(), centre.y()) == child,
                  theirs->childAt(theirCentre.x(), theirCentre.y()) == their);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScrollAreaPresentation, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rendivo::test
