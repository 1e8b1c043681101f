/*
 * Checks the client's drawn pictures by counting their pixels: each must have its stated
 * device-independent size and show more than a blank or a one-colour fill. Every state of a
 * caption button must differ from the others. The dark theme must give a dark window, light text,
 * an installed font of about 9 points and a style sheet, and its tabs must be 120 by 60. The
 * staged program icon must equal the tray icon at 48 pixels.
 */
#include "client/gui/theme/artwork.h"
#include "common/theme/darktheme.h"
#include "tests/support/testpaths.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace gui::art;

namespace {

// Visible and fully opaque pixels and distinct colours of a picture: a blank or one-colour
// picture shows little of them.
struct Ink {
    int visible = 0;
    int opaque = 0;
    int colours = 0;
};

Ink inkOf(const QPixmap &picture)
{
    // The conversion makes pixel() give ARGB values alike whatever the source format.
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Each comparison adds 1 or 0.
            ink.visible += qAlpha(pixel) > 0;
            ink.opaque += qAlpha(pixel) == 255;
            seen.insert(pixel);
        }
    // Every distinct ARGB value counts, transparent ones included.
    ink.colours = int(seen.size());
    return ink;
}

void expectDrawn(const QPixmap &picture, QSize size, const char *name)
{
    SCOPED_TRACE(name);
    ASSERT_FALSE(picture.isNull());
    // deviceIndependentSize divides by the device pixel ratio, so the size holds on high-density
    // screens too.
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), size);
    const Ink ink = inkOf(picture);
    // More than an eighth of the pixels must show: for the 50 by 32 logo, over 200. One colour on
    // a transparent ground gives only two values and fails the colour check.
    EXPECT_GT(ink.visible, size.width() * size.height() / 8);
    EXPECT_GT(ink.colours, 2);
}

} // namespace

TEST(Artwork, EveryPictureHasItsSizeAndShowsSomething)
{
    expectDrawn(logo(), QSize(50, 32), "logo");
    expectDrawn(titleBar(QSize(900, 36)), QSize(900, 36), "title bar");
    expectDrawn(questionIcon(), QSize(33, 33), "question");
    expectDrawn(readModePicture(false), QSize(103, 86), "normal reading");
    expectDrawn(readModePicture(true), QSize(114, 86), "full-screen reading");
    expectDrawn(trayIcon().pixmap(QSize(32, 32)), QSize(32, 32), "tray");
    for (const int number : {3, 4, 5, 7})
        expectDrawn(tabPicture(number).pixmap(QSize(48, 48)), QSize(48, 48), "tab");
    // Glyphs of 16 pixels are thin strokes: they need only some ink.
    for (const int number : {1, 6, 14, 24, 34, 36, 40}) {
        const QPixmap picture = menuPicture(number).pixmap(QSize(16, 16));
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(16, 16)) << number;
        EXPECT_GT(inkOf(picture).visible, 20) << number;
    }
    for (const int number : {0, 1, 2}) {
        const QPixmap picture = smallIcon(number);
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(16, 16)) << number;
        EXPECT_GT(inkOf(picture).visible, 20) << number;
    }
    // Numbers outside the drawn sets, and a title bar of zero width, give null pictures.
    EXPECT_TRUE(tabPicture(6).isNull());
    EXPECT_TRUE(menuPicture(2).isNull());
    EXPECT_TRUE(smallIcon(3).isNull());
    EXPECT_TRUE(titleBar(QSize(0, 36)).isNull());
}

TEST(Artwork, FrameEdgesFillTheirStrip)
{
    for (const QSize size : {QSize(5, 564), QSize(900, 5)}) {
        const QPixmap edge = frameEdge(size);
        EXPECT_EQ(edge.deviceIndependentSize().toSize(), size);
        // Every pixel must be fully opaque.
        EXPECT_EQ(inkOf(edge).opaque, edge.width() * edge.height());
    }
}

TEST(Artwork, CaptionButtonStatesLookDifferent)
{
    for (const auto kind :
        {CaptionKind::Menu, CaptionKind::Minimise, CaptionKind::Maximise, CaptionKind::Restore, CaptionKind::Close}) {
        QList<QImage> looks;
        for (const auto state :
            {ButtonState::Disabled, ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) {
            const QPixmap picture = captionButton(kind, state);
            expectDrawn(picture, QSize(36, 18), "caption button");
            // Each state is compared with every earlier state of the same kind, so four states
            // give six comparisons.
            for (const QImage &other : looks)
                EXPECT_NE(picture.toImage(), other) << int(kind) << " state " << int(state);
            looks.append(picture.toImage());
        }
    }
    EXPECT_NE(captionButton(CaptionKind::Maximise, ButtonState::Normal).toImage(),
        captionButton(CaptionKind::Restore, ButtonState::Normal).toImage());
}

TEST(Artwork, DarkThemeGivesADarkWindowAndAnInstalledFont)
{
    // The test program must run under a QApplication; qobject_cast gives null for a plain
    // QCoreApplication, and the assertion stops the test there.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    theme::applyDarkTheme(*app);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 60);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
    const QString family = QApplication::font().family();
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
    EXPECT_NEAR(QApplication::font().pointSizeF(), 9, 0.5);
    EXPECT_FALSE(app->styleSheet().isEmpty());
    EXPECT_FALSE(app->styleSheet().contains('@')) << "every named colour of the style sheet is known";
}

TEST(Artwork, DarkThemeTabsAreTheSizeOfTheTabStrip)
{
    theme::applyDarkTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    QTabWidget tabs;
    tabs.addTab(new QWidget, tabPicture(3), QStringLiteral("Tab"));
    tabs.addTab(new QWidget, tabPicture(4), QStringLiteral("Other tab"));
    // The widget is shown, so the tab bar lays out its tabs before their sizes are read.
    tabs.show();
    EXPECT_EQ(tabs.tabBar()->iconSize(), QSize(48, 48));
    EXPECT_EQ(tabs.tabBar()->tabRect(0).size(), QSize(120, 60));
    EXPECT_EQ(tabs.tabBar()->tabRect(1).size(), QSize(120, 60));
}

TEST(Artwork, TheProgramsIconIsStagedBesideThePrograms)
{
    const QString stage = testpaths::stageDir();
    const QImage staged(stage + "/pemra.png");
    ASSERT_FALSE(staged.isNull()) << "the desktop and autostart entries name " << (stage + "/pemra.png").toStdString();
    EXPECT_EQ(staged.convertToFormat(QImage::Format_ARGB32),
        gui::art::trayIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32));
}
