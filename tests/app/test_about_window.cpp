/*
 * Checks where the about window is placed, what it shows, and when it goes away. The placement is
 * tested as plain arithmetic on rectangles; the other tests open a real main window through
 * GuiTest and find the about windows among its children. Text expectations rest on the generated
 * language file, where unnamed entries read "en" and their index. Errors are read from the
 * recording services, so no message box has to be answered.
 */
#include "gui_support.h"

#include "app/about_window.h"
#include "app/okno.h"
#include "platform/settings.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QScreen>

namespace ruvex::test {
namespace {

struct PlacementCase {
    QRect main_window;
    QSize screen;
    QPoint expected;
};

// Needs no GuiTest: about_position is called with plain geometry, so no window or language file is
// involved.
class AboutPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(AboutPlacementTest, CentredOverTheMainWindowAndKeptOnScreen)
{
    EXPECT_EQ(about_position(GetParam().main_window, GetParam().screen), GetParam().expected);
}

// The numbers fit a window of 300 by 300. First case: 200 + 400/2 - 150 = 250 and 150 + 300/2 -
// 150 = 150. In the third the centred place would be (650, 450), past the edges; the result is 800
// - 300 - 10 = 490 and 600 - 300 - 20 = 280, so the margins differ by direction.
INSTANTIATE_TEST_SUITE_P(About, AboutPlacementTest,
                         ::testing::Values(
                             // centred
                             PlacementCase{{200, 150, 400, 300}, {800, 600}, {250, 150}},
                             // above the screen's top: raised to 0
                             PlacementCase{{0, 0, 300, 200}, {800, 600}, {0, 0}},
                             // past the far edges: pulled back with the extra margins
                             PlacementCase{{600, 450, 400, 300}, {800, 600}, {490, 280}},
                             // odd sizes round the centre down
                             PlacementCase{{101, 51, 401, 301}, {1600, 1000}, {151, 51}}));

// Windows are found through their parent, so one that is closed but not yet deleted would still be
// listed.
class AboutWindowTest : public GuiTest {
protected:
    std::vector<about_window*> about_windows(okno* w)
    {
        const QList<about_window*> found = w->findChildren<about_window*>();
        return std::vector<about_window*>(found.begin(), found.end());
    }
};

// Works like text_items but takes the scene itself, which the about window hands out directly.
std::vector<QGraphicsSimpleTextItem*> scene_texts(QGraphicsScene* scene)
{
    std::vector<QGraphicsSimpleTextItem*> result;
    for (QGraphicsItem* item : scene->items(Qt::AscendingOrder))
        if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
            result.push_back(text);
    return result;
}

TEST_F(AboutWindowTest, HelpEntryOpensAnotherAboutWindowEachTime)
{
    okno* w = open_window();
    w->resize(400, 300);
    w->move(30, 40);
    w->help_menu()->actions().at(0)->trigger();
    w->help_menu()->actions().at(0)->trigger();

    // The streamed text is evaluated only if the assertion fails, so messages[0] is not touched
    // while the list is empty.
    ASSERT_TRUE(rec.messages.empty()) << rec.messages[0].text.toStdString();
    const auto opened = about_windows(w);
    ASSERT_EQ(opened.size(), 2u);
    // Worked out from the size and position set above, by the function tested earlier; this checks
    // that the window really uses it.
    const QPoint expected = about_position(QRect(30, 40, 400, 300), QGuiApplication::primaryScreen()->size());
    for (about_window* about : opened) {
        EXPECT_TRUE(about->isVisible());
        EXPECT_FALSE(about->isModal());
        EXPECT_EQ(about->parentWidget(), w);
        EXPECT_EQ(about->size(), QSize(300, 300));
        EXPECT_EQ(about->minimumSize(), QSize(300, 300));
        EXPECT_EQ(about->maximumSize(), QSize(300, 300));
        EXPECT_EQ(about->pos(), expected);
    }
    EXPECT_TRUE(w->isEnabled()); // not modal: the main window stays usable
}

TEST_F(AboutWindowTest, LogoAndTextBlocksStandOnTheirCentres)
{
    okno* w = open_window();
    w->about_vantrel();
    ASSERT_TRUE(rec.messages.empty()) << rec.messages[0].text.toStdString();
    QGraphicsScene* scene = about_windows(w).at(0)->scene();

    // Read from the picture file, so another logo size needs no change here. The centre's x of 150
    // is half the window's width.
    const QSize logo = QImageReader(to_qstring(workdir.path() / "vantrel_full_dark_logo_small.gif")).size();
    QGraphicsPixmapItem* picture = nullptr;
    for (QGraphicsItem* item : scene->items())
        if (auto* p = qgraphicsitem_cast<QGraphicsPixmapItem*>(item))
            picture = p;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), logo);
    EXPECT_EQ(picture->sceneBoundingRect().center(), QPointF(150, 60));

    // The padding spaces belong to the expected texts and shift a line's visible part off the
    // centre.
    const QStringList text_block = {"en5", "en6", "en7: 0.7.3", QString("en8: ") + settings::author + " ",
                                    QString(" ") + settings::legal_notice};
    const QStringList address_block = {QString(settings::program_page_address) + " ",
                                       QString(" ") + settings::adres_email};
    const auto texts = scene_texts(scene);
    ASSERT_EQ(texts.size(), 7u);
    const std::pair<QStringList, qreal> blocks[] = {{text_block, 160}, {address_block, 230}};
    // Runs on across both blocks: items 0 to 4 are the text block, 5 and 6 the address block. This
    // relies on the lines being stacked in reading order.
    std::size_t next = 0;
    for (const auto& [lines, centre_y] : blocks) {
        // Starts as a null rectangle, which united() ignores, and grows to enclose the block.
        // Comparing centres keeps the test independent of the font's exact measures.
        QRectF block;
        for (const QString& line : lines) {
            QGraphicsSimpleTextItem* item = texts[next++];
            EXPECT_EQ(item->text(), line);
            EXPECT_NEAR(item->sceneBoundingRect().center().x(), 150, 0.5) << line.toStdString();
            block = block.united(item->sceneBoundingRect());
        }
        EXPECT_NEAR(block.center().y(), centre_y, 1.0);
    }
}

TEST_F(AboutWindowTest, MissingLogoIsReportedAndTheWindowStaysEmpty)
{
    okno* w = open_window();
    // Removed only after the main window is open, so the failure belongs to the about window
    // alone.
    std::filesystem::remove(workdir.path() / "vantrel_full_dark_logo_small.gif");
    w->about_vantrel();

    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("vantrel_full_dark_logo_small.gif"))
        << rec.errors()[0].text.toStdString();
    const auto opened = about_windows(w);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0]->isVisible());
    // The texts are missing too, not just the picture.
    EXPECT_TRUE(opened[0]->scene()->items().isEmpty());
}

TEST_F(AboutWindowTest, LanguageChangeClosesTheAboutWindows)
{
    okno* w = open_window();
    w->about_vantrel();
    // Turns null when the window is destroyed, which a raw pointer could not show.
    const QPointer<about_window> about(about_windows(w).at(0));

    w->language_menu()->actions().at(1)->trigger();
    // Closing may only post the deletion; without this step the pointer could still be set.
    flush_deletions();

    EXPECT_TRUE(about.isNull());
}

} // namespace
} // namespace ruvex::test
