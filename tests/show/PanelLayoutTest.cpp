/*
 * Checks how both panel templates turn into widgets: font and size, the place of each control,
 * what is visible, and which texts the controls show or announce to a screen reader. Expected
 * places are written in dialog units and converted by the panel's own layout, so the tests hold
 * for whatever pixel size the font gets. Some tests go further and look at the pixels of a grabbed
 * picture, since a widget can have the right geometry and still be covered or drawn wrongly. Those
 * pictures can also be saved for the documentation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "platform/UpDownControl.h"
#include "platform/scripted/ScriptedPlatform.h"
#include "res/PanelTemplates.h"
#include "show/ControlPanel.h"

namespace {

namespace panel = res::panel;

struct Place {
    int x, y, width, height; // dialog units
};

class PanelLayout : public testing::Test {
protected:
    // The rectangle, in panel pixels, that a place in dialog units becomes.
    static QRect pixels(const ControlPanel& built, Place place)
    {
        // Both edges are converted as coordinates, rather than the width by itself, so that
        // neighbours sharing an edge meet without a gap from rounding. A place with x 64 and width
        // 94 ends at pixelsX(158) - 1; the 1 is taken off because the corners of a QRect both
        // belong to it.
        const auto& units = built.layout();
        return QRect(QPoint(units.pixelsX(place.x), units.pixelsY(place.y)),
            QPoint(units.pixelsX(place.x + place.width) - 1, units.pixelsY(place.y + place.height) - 1));
    }
    // Where a control stands in the panel, the modal-frame edge around it included.
    static QRect outerPlace(const ControlPanel& built, int id)
    {
        QWidget* widget = built.control(id);
        // A control with an edge sits in a frame widget of its own, and then the frame is what
        // stands at the template's place. A control whose parent is the panel has no such frame.
        QWidget* outer = widget->parentWidget() == &built ? widget : widget->parentWidget();
        return QRect(outer->mapTo(&built, QPoint(0, 0)), outer->size());
    }
    // Shows the panel as a start on a distribution file leaves it, and grabs it.
    static QImage grabbed(ControlPanel& built)
    {
        built.setControlText(panel::kDelayEdit, "5");
        built.setChecked(panel::kLoopCheck, true);
        built.setControlText(panel::kPathEdit, "lumaro.dst");
        built.setControlText(panel::kDistributorLabel, "Studio Nord");
        built.show();
        // Brought to one fixed pixel format, so that pixels can be compared with colours and two
        // grabs with each other.
        return built.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Saves a picture of the panel for the documentation when a folder for
    // them is named in LUMARO_DOC_PICTURES.
    static void saveForDocs(const QImage& image, const char* name)
    {
        const char* folder = std::getenv("LUMARO_DOC_PICTURES");
        // Without the variable, or with an empty one, nothing is written.
        if (folder && *folder) {
            // A failed save marks the test as failed, but ASSERT leaves only this function, so the
            // caller carries on with its checks.
            ASSERT_TRUE(image.save(QDir(folder).filePath(name)));
        }
    }

    platform::scripted::ScriptedFileDialog fileDialog;
};

TEST_F(PanelLayout, BothPanelsAreSizedByTheTemplateFontAtTheTemplateSize)
{
    for (const auto* layout : { &res::kExControls, &res::kRsControls }) {
        ControlPanel built(*layout, fileDialog);
        EXPECT_EQ(built.font().pointSize(), 8);
        // Four horizontal units make the letters' average width, eight
        // vertical units a line: the panel keeps its proportions in
        // characters whatever the density.
        const QFontMetrics metrics(built.font());
        // The average over the 52 letters, capitals and small ones alike.
        const double letters
            = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
        // Half a pixel of tolerance, because the average is a fraction while the layout gives
        // whole pixels.
        EXPECT_NEAR(built.layout().pixelsX(4), letters, 0.5);
        EXPECT_EQ(built.layout().pixelsY(8), metrics.height());
        // Both panels are 225 units wide and differ only in the height their template names.
        EXPECT_EQ(built.size(), QSize(built.layout().pixelsX(225), built.layout().pixelsY(layout->height)))
            << layout->name;
    }
}

TEST_F(PanelLayout, FullPanelPutsItsControlsWhereTheTemplateSays)
{
    ControlPanel built(res::kExControls, fileDialog);
    const QImage image = grabbed(built);
    saveForDocs(image, "panel-full.png");

    struct Expected {
        int id;
        Place place;
    };
    for (const Expected& control : std::vector<Expected> { { panel::kStartButton, { 64, 110, 94, 20 } },
             { panel::kLoopCheck, { 15, 63, 29, 10 } }, { panel::kDisplayNameCheck, { 139, 63, 69, 10 } },
             { panel::kPathEdit, { 15, 90, 152, 12 } }, { panel::kBrowseButton, { 172, 90, 34, 12 } },
             { panel::kDistributorLabel, { 10, 169, 200, 10 } } })
        EXPECT_EQ(outerPlace(built, control.id), pixels(built, control.place)) << control.id;

    // The same controls are now compared with each other, without the conversion from dialog
    // units. An error in that conversion would shift both sides of the checks above alike, but it
    // could not hide a wrong order here.
    const QRect start = outerPlace(built, panel::kStartButton);
    const QRect loop = outerPlace(built, panel::kLoopCheck);
    const QRect names = outerPlace(built, panel::kDisplayNameCheck);
    const QRect path = outerPlace(built, panel::kPathEdit);
    EXPECT_LT(loop.right(), names.left());
    EXPECT_EQ(loop.top(), names.top());
    EXPECT_LT(loop.bottom(), path.top());
    EXPECT_LT(path.bottom(), start.top());
    EXPECT_LT(path.left(), start.left());

    // The path box and the delay box are drawn as edit fields (their base
    // colour) where they stand.
    const QRgb base = built.control(panel::kPathEdit)->palette().color(QPalette::Base).rgb();
    const QRgb window = built.palette().color(QPalette::Window).rgb();
    // If both colours were the same, the pixel checks below would pass whatever was drawn.
    ASSERT_NE(base, window);
    // The sample points avoid the text. The short path ends left of the box's centre, and the
    // second point lies in the left part of the delay box, whose digit stands on the right.
    EXPECT_EQ(image.pixel(path.center()), base);
    EXPECT_EQ(image.pixel(pixels(built, { 75, 62, 10, 10 }).center()), base);
    // At x 60 the point is just left of the start button, which begins at 64, so the plain panel
    // must show there.
    EXPECT_EQ(image.pixel(pixels(built, { 60, 125, 1, 1 }).topLeft()), window);
}

TEST_F(PanelLayout, FullPanelShowsEveryControlAndTheDelaySpinSitsInsideItsBuddy)
{
    ControlPanel built(res::kExControls, fileDialog);
    built.show();
    for (int id : { panel::kStartButton, panel::kDistributorLabel, panel::kLoopCheck, panel::kDelayEdit,
             panel::kDelaySpin, panel::kDisplayNameCheck, panel::kBrowseButton, panel::kNowShowingLabel,
             panel::kPathEdit })
        EXPECT_TRUE(built.control(id)->isVisible()) << id;

    // Aligned to the right of the delay box: the spin takes the box's right
    // end and height, and the box gives up that width.
    const QRect box = pixels(built, { 73, 61, 25, 12 });
    const QRect edit = built.control(panel::kDelayEdit)->geometry();
    const QRect spin = built.control(panel::kDelaySpin)->geometry();
    EXPECT_EQ(spin.right(), box.right());
    EXPECT_EQ(spin.top(), box.top());
    EXPECT_EQ(spin.height(), box.height());
    EXPECT_EQ(spin.width(), pixels(built, { 70, 62, 6, 9 }).width());
    EXPECT_EQ(edit.left(), box.left());
    // right() is the last pixel inside a QRect, so adding 1 gives the first one after it, where
    // the spin must begin.
    EXPECT_EQ(edit.right() + 1, spin.left());
}

TEST_F(PanelLayout, RestrictedPanelHidesItsSixSettingControlsAndHasNoBrowse)
{
    ControlPanel built(res::kRsControls, fileDialog);
    // Taken after the texts and the check mark have been set, hidden controls included, so
    // anything they drew would be in this picture.
    const QImage image = grabbed(built);
    saveForDocs(image, "panel-restricted.png");

    // This template has no such control, and asking for it gives null rather than a hidden widget.
    EXPECT_EQ(built.control(panel::kBrowseButton), nullptr);
    EXPECT_TRUE(built.control(panel::kStartButton)->isVisible());
    EXPECT_TRUE(built.control(panel::kDistributorLabel)->isVisible());
    EXPECT_EQ(outerPlace(built, panel::kStartButton), pixels(built, { 64, 112, 94, 20 }));
    EXPECT_EQ(outerPlace(built, panel::kDistributorLabel), pixels(built, { 11, 30, 200, 10 }));

    struct Hidden {
        int id;
        Place place;
    };
    // Unlike in the full panel, the spin is not fitted into the delay box here: the box ends at 32
    // and the spin stands at 33 with its own size, 9 by 9.
    const std::vector<Hidden> hidden { { panel::kLoopCheck, { 7, 109, 29, 10 } },
        { panel::kDelayEdit, { 7, 120, 25, 12 } }, { panel::kDisplayNameCheck, { 39, 138, 69, 10 } },
        { panel::kNowShowingLabel, { 112, 139, 35, 9 } }, { panel::kPathEdit, { 7, 136, 28, 12 } },
        { panel::kDelaySpin, { 33, 122, 9, 9 } } };
    for (const Hidden& control : hidden) {
        QWidget* widget = built.control(control.id);
        // A hidden control must still exist, because its value can be set and read by number even
        // though the user never sees it.
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_FALSE(widget->isVisible()) << control.id;
        // Compares the widget's own geometry, with no frame around it taken into account.
        EXPECT_EQ(widget->geometry(), pixels(built, control.place)) << control.id;
    }
    // They draw nothing: the panel looks the same without them.
    for (const Hidden& control : hidden)
        delete built.control(control.id);
    // Deleting a child widget takes it out of its parent, so the second grab shows the panel
    // without the six. Equal pictures mean they left no trace, not even an empty edge.
    EXPECT_EQ(built.grab().toImage().convertToFormat(QImage::Format_RGB32), image);
}

TEST_F(PanelLayout, TextsAreShownAsTheyStandNeverAsMarkup)
{
    ControlPanel built(res::kExControls, fileDialog);
    built.setControlText(panel::kDistributorLabel, "<b>x</b>.dst");
    auto* label = qobject_cast<QLabel*>(built.control(panel::kDistributorLabel));
    ASSERT_NE(label, nullptr);
    // QLabel guesses the format by default and would treat this text as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(built.controlText(panel::kDistributorLabel), "<b>x</b>.dst");

    // All twelve characters are drawn, not a bold "x.dst".
    built.show();
    const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = drawn.pixel(0, 0);
    // Start values for a search from both sides: the first differing pixel replaces both. If
    // nothing is drawn they stay, the width below comes out negative or zero, and the check fails.
    int left = drawn.width(), right = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != background)
                left = std::min(left, x), right = std::max(right, x);
    const QFontMetrics metrics(label->font());
    // A tenth is allowed for the blank margins of the outer letters. A bold "x.dst" has only five
    // of the twelve characters and falls well short.
    EXPECT_GT(right - left + 1, metrics.horizontalAdvance("<b>x</b>.dst") * 9 / 10);
}

TEST_F(PanelLayout, ControlsByNumberReadAndWriteTheirWidgets)
{
    ControlPanel built(res::kExControls, fileDialog);
    built.setControlText(panel::kPathEdit, "/some/where/show.dst");
    // The widget is asked directly as well, so that setControlText and controlText cannot agree on
    // a text that never reached the box.
    EXPECT_EQ(qobject_cast<QLineEdit*>(built.control(panel::kPathEdit))->text(), "/some/where/show.dst");
    EXPECT_EQ(built.controlText(panel::kPathEdit), "/some/where/show.dst");
    built.setChecked(panel::kLoopCheck, true);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(built.control(panel::kLoopCheck))->isChecked());
    EXPECT_TRUE(built.isChecked(panel::kLoopCheck));
    // The ampersand that marks the shortcut letter is part of the text and is returned with it.
    EXPECT_EQ(built.controlText(panel::kStartButton), "&Start Slide Show");
    EXPECT_EQ(built.controlText(panel::kNowShowingLabel), "Now Showing");

    // A number the panel lacks reads empty and unchecked and takes nothing.
    ControlPanel restricted(res::kRsControls, fileDialog);
    // Both writes come before the reads, so the empty text and the unchecked state also show that
    // nothing was kept for the absent control.
    restricted.setControlText(panel::kBrowseButton, "x");
    restricted.setChecked(panel::kBrowseButton, true);
    EXPECT_EQ(restricted.controlText(panel::kBrowseButton), "");
    EXPECT_FALSE(restricted.isChecked(panel::kBrowseButton));
}

TEST_F(PanelLayout, DelayBoxTakesDigitsOnlyAndTheyStandOnTheRight)
{
    for (const auto* layout : { &res::kExControls, &res::kRsControls }) {
        ControlPanel built(*layout, fileDialog);
        auto* delay = qobject_cast<QLineEdit*>(built.control(panel::kDelayEdit));
        ASSERT_NE(delay, nullptr);
        // Tested as a bit, since the alignment may carry a vertical flag too.
        EXPECT_TRUE(delay->alignment() & Qt::AlignRight);
        built.show();
        // Sent as keystrokes because the rule concerns typing: of the four keys the letter and the
        // minus are refused, which leaves "12".
        QTest::keyClicks(delay, "1a2-");
        EXPECT_EQ(delay->text(), "12") << layout->name;
    }
}

// What a screen reader hears: the controls without a text of their own are
// named after the label beside them, and the label points at its control.
TEST_F(PanelLayout, ControlsWithoutTextAreNamedAfterTheirLabels)
{
    ControlPanel built(res::kExControls, fileDialog);
    built.show();
    auto* spin = qobject_cast<platform::UpDownControl*>(built.control(panel::kDelaySpin));
    ASSERT_NE(spin, nullptr);
    struct Named {
        QWidget* widget;
        const char* name;
        const char* label; // the text of the label tied to it, or null
    };
    for (const Named& named : { Named { built.control(panel::kDelayEdit), "delay", "delay" },
             Named { built.control(panel::kPathEdit), "Now Showing", "Now Showing" },
             Named { spin->upArrow(), "delay up", nullptr },
             Named { spin->downArrow(), "delay down", nullptr } }) {
        // Asks Qt's accessibility layer, the source a screen reader gets its names from, rather
        // than the widget's own properties.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(named.widget);
        ASSERT_NE(accessible, nullptr) << named.name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), named.name);
        // The arrows carry a name but have no label of their own to point at them.
        if (!named.label)
            continue;
        const auto labels = accessible->relations(QAccessible::Label);
        // Exactly one label may be tied to the box. This also has to hold before first() is used,
        // which needs a list that is not empty.
        ASSERT_EQ(labels.size(), 1) << named.name;
        EXPECT_EQ(labels.first().first->text(QAccessible::Name).toStdString(), named.label);
    }
}

} // namespace
