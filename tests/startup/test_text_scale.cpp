// Larger text: the option's values, and the main window made at a text scale,
// whose fonts, list rows and glyphs grow while every control keeps the place
// and size the layout gives it; at the default scale nothing differs from
// the designed look.
#include "PlayingTour.h"

#include "startup/TextScale.h"
#include "ui/access/FocusRing.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Panel.h"
#include "ui/controls/SpeedButton.h"
#include "ui/rules/Appearance.h"

#include <QPushButton>
#include <QTextBlock>

#include <cmath>
#include <map>
#include <set>
#include <string>

// Each row goes through `parse` and, when accepted, through `factorFor`. A rejected text leaves
// the loop body early, so the zeros in its height and factor columns are never compared.
TEST(TextScale, ParsesAutoOrAFactorAndScalesByTheScreenHeight)
{
    // The automatic factor is the screen height over 768, held between 1 and 4: 1920 gives 2.5,
    // 600 would give 0.78 and is raised to 1, and 4320 would give 5.625 and is cut to 4. A given
    // factor may go below 1, down to 0.5, and both ends of its range are accepted.
    const struct
    {
        const char *text;
        bool valid;
        bool automatic;
        int screenHeight;
        double factor;
    } cases[] = {
        { "auto", true, true, 768, 1.0 },   { "AUTO", true, true, 1080, 1080.0 / 768 },
        { "auto", true, true, 1920, 2.5 },  { "auto", true, true, 600, 1.0 }, // never smaller than designed
        { "auto", true, true, 4320, 4.0 }, // nor larger than the largest factor
        { " 1.5 ", true, false, 600, 1.5 }, { "2", true, false, 1080, 2.0 },
        { "0.5", true, false, 768, 0.5 },   { "4", true, false, 768, 4.0 },
        { "0.49", false, false, 0, 0 },     { "4.01", false, false, 0, 0 },
        { "1,5", false, false, 0, 0 },      { "", false, false, 0, 0 },
        { "inf", false, false, 0, 0 },      { "big", false, false, 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' at " + std::to_string(c.screenHeight));
        const std::optional<TextScale> scale = TextScale::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(scale.has_value(), c.valid);
        if (!scale)
            continue;
        EXPECT_EQ(scale->isAutomatic(), c.automatic);
        // For a given factor the height must have no effect: "1.5" stays 1.5 at 600, where the
        // automatic choice would be 1.
        EXPECT_DOUBLE_EQ(scale->factorFor(c.screenHeight), c.factor);
    }
    EXPECT_DOUBLE_EQ(TextScale().factorFor(1080), 1.0) << "the default is the designed look";
}

TEST(TextScale, AutoOnAnUprightScreenIsHeldBackByItsWidth)
{
    // The expected factor is the smaller of height / 768 and width / 1024, but not below 1. At
    // 1080 x 1920 the height would allow 2.5 and the width 1.055, so the width decides; at 3840 x
    // 1080 the width would allow 3.75 and the height 1.406, so the height decides. A width of 0 is
    // left out of the comparison.
    const struct
    {
        QSize screen;
        double automatic;
    } cases[] = {
        { QSize(1024, 768), 1.0 },
        { QSize(1920, 1080), 1080.0 / 768 }, // wide screens: by the height alone
        { QSize(3840, 1080), 1080.0 / 768 },
        { QSize(1080, 1920), 1080.0 / 1024 }, // upright: the panels are barely wider
        { QSize(768, 1024), 1.0 }, // never smaller than designed
        { QSize(2160, 3840), 2160.0 / 1024 },
        { QSize(0, 1080), 1080.0 / 768 }, // no width known: as before
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()));
        EXPECT_DOUBLE_EQ(TextScale::automatic().factorFor(c.screen), c.automatic);
        EXPECT_DOUBLE_EQ(TextScale::factor(2.0).factorFor(c.screen), 2.0) << "a given factor stays";
    }
}

// Adds to the playing tour the two lists that the tests compare between scales. A test that wants
// larger text sets the scale before it calls `start()`, because the windows are checked as they
// were made at that scale.
class ScaledWindow : public PlayingTour
{
protected:
    void TearDown() override
    {
        // The text scale is set through a static call and outlives the fixture, so it goes back to
        // 1.0 here; otherwise the next test in the same process would start with enlarged text.
        PlayingTour::TearDown();
        Appearance::setTextScale(1.0);
    }

    struct Font
    {
        const char *control;
        const QWidget *widget;
        int designedPx;
    };
    // The entries hold plain pointers into the windows, so the list has to be built anew after
    // each `start()` and not kept across one.
    std::vector<Font> fonts(const TForm1 &f) const
    {
        return {
            { "Form1", &f, 11 },
            { "sMemo1", f.sMemo1, 16 },
            { "spisokeksk", f.spisokeksk, 16 },
            { "sButton1", f.sButton1, 12 },
            { "audioexp", f.audioexp, 11 },
            { "exit", f.exit, 11 },
            { "soprtext", f.soprtext, 13 },
            { "soprpicture", f.soprpicture, 13 },
            { "ekskyrsii", f.ekskyrsii, 13 },
            { "logoname", f.logoname, 16 },
            { "progress", f.progress, 11 },
            { "Form2", m_form2.get(), 11 },
            { "Form3", m_form3.get(), 11 },
        };
    }

    // The controls whose rectangle the layout computes from the screen alone.
    std::map<std::string, QRect> placed(const TForm1 &f) const
    {
        // Rectangles are copied and keyed by object name, not by pointer, so that the result can
        // be compared with that of a window made later.
        std::map<std::string, QRect> result;
        // The captions `soprtext` and `ekskyrsii` are left out because their position depends on
        // the size of their text; the scaled test checks them by formula instead.
        const QWidget *const controls[]
            = { f.sPanel1,           f.sPanel2,    f.sPanel3,  f.zoom,     f.dezoom,   f.sMemo1,
                f.logoImage,         f.spisokeksk, f.sButton1, f.audioexp, f.about,    f.exit,
                f.panelmediacontrol, f.play,       f.stopMC,   f.nexttrac, f.prevtrac, f.progress };
        for (const QWidget *w : controls)
            result[w->objectName().toStdString()] = w->geometry();
        return result;
    }
};

TEST_F(ScaledWindow, WithoutTheOptionEveryFontRowAndGlyphIsAsDesigned)
{
    TForm1 &f = start();
    for (const Font &font : fonts(f)) {
        SCOPED_TRACE(font.control);
        EXPECT_EQ(font.widget->font().pixelSize(), font.designedPx);
    }
    EXPECT_EQ(f.spisokeksk->itemHeight(), 20);
    EXPECT_EQ(f.spisokeksk->visualItemRect(f.spisokeksk->item(0)).height(), 20);
    for (const SpeedButton *button : { f.play, f.stopMC, f.nexttrac, f.prevtrac, f.zoom, f.dezoom }) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_DOUBLE_EQ(SpeedButton::glyphZoom(button->glyph()), 1.0);
    }
    // The additions stay out of sight until they are asked for.
    EXPECT_FALSE(f.stopMC->isCheckable());
    EXPECT_FALSE(f.progress->paused());
    EXPECT_FALSE(f.mapBack->isVisible());
    EXPECT_FALSE(f.mapFocusRing->isVisible());
    // A control that never had the `keyFocus` property yields an invalid variant, which reads as
    // false, so unset and cleared both pass.
    for (const QWidget *control : f.findChildren<QWidget *>())
        EXPECT_FALSE(control->property("keyFocus").toBool()) << control->objectName().toStdString();
}

TEST_F(ScaledWindow, ScaledTextGrowsFontsRowsAndGlyphsButNoControlMoves)
{
    const std::map<std::string, QRect> designed = placed(start());
    // Drawn before the scale changes, since `glyphImage` is static and uses the scale in force at
    // the call.
    const QImage designedPlay = SpeedButton::glyphImage(SpeedButton::Glyph::Play);

    const double factor = 1080.0 / 768; // auto on a 1080-pixel-high screen
    Appearance::setTextScale(factor);
    TForm1 &f = start();
    for (const Font &font : fonts(f)) {
        SCOPED_TRACE(font.control);
        // Sizes round to the nearest pixel: with 1.40625, 11 becomes 15, 12 becomes 17, 13 becomes
        // 18, and 16 gives 22.5, which `lround` takes up to 23.
        EXPECT_EQ(font.widget->font().pixelSize(), int(std::lround(font.designedPx * factor)));
    }
    // 20 * 1.40625 is 28.125, hence 28. The next check confirms that the laid-out row really has
    // the height the list reports.
    EXPECT_EQ(f.spisokeksk->itemHeight(), 28);
    EXPECT_EQ(f.spisokeksk->visualItemRect(f.spisokeksk->item(0)).height(), 28);
    EXPECT_EQ(placed(f), designed);
    // The captions are still centred by the width their larger text gives them.
    EXPECT_EQ(f.soprtext->x(), f.sPanel2->width() / 2 - f.soprtext->width() / 2);
    // The caption grows upwards: its lower edge stays 3 pixels above the list whatever its height.
    EXPECT_EQ(f.ekskyrsii->y(), f.spisokeksk->y() - f.ekskyrsii->height() - 3);

    // The media symbols grow by as much as the widest still fits its key,
    // the magnifiers by less.
    EXPECT_DOUBLE_EQ(SpeedButton::glyphZoom(SpeedButton::Glyph::Next), 1.35);
    EXPECT_DOUBLE_EQ(SpeedButton::glyphZoom(SpeedButton::Glyph::ZoomIn), 1.1);
    // Counts the dark pixels, judged by red alone, as a measure of the symbol's area.
    const auto inked = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qRed(image.pixel(x, y)) < 128;
        return count;
    };
    const QImage scaledPlay = SpeedButton::glyphImage(SpeedButton::Glyph::Play);
    // Area grows with the square of the zoom, about 1.82 here; the tolerance leaves room for
    // pixels at the edges that fall on either side of the threshold.
    EXPECT_NEAR(double(inked(scaledPlay)) / inked(designedPlay), 1.35 * 1.35, 0.15);
    const QImage scaledNext = SpeedButton::glyphImage(SpeedButton::Glyph::Next);
    for (int y = 0; y < 41; ++y) {
        EXPECT_GT(qRed(scaledNext.pixel(0, y)), 200) << "the widest symbol stays inside its key, row " << y;
        EXPECT_GT(qRed(scaledNext.pixel(40, y)), 200) << "row " << y;
    }
}

// No fixture restores the scale here, so the test does it itself at the end. RTF gives sizes in
// half points: `\fs24` is 12 points and `\fs40` is 20.
TEST(TextScale, RichTextsOwnSizesGrowWithTheScale)
{
    TourFolder folder;
    folder.write(
        QStringLiteral("TEXT/01.txt"),
        QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Twelve points \\fs40 twenty\\par}"));
    // A text long enough to be read in several steps.
    QByteArray longText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0");
    while (longText.size() < 3 * RichTextView::synchronousBytes)
        longText += "\\fs24 Twelve points, \\fs40 twenty, \\fs24 twelve again.\\par ";
    longText += "}";
    folder.write(QStringLiteral("TEXT/02.txt"), longText);

    for (const double factor : { 1.0, 1.5 }) {
        SCOPED_TRACE(factor);
        Appearance::setTextScale(factor);
        RichTextView view;
        view.loadFromFile(QStringLiteral("TEXT\\01.txt"));
        // A vector keeps order and count, so the paragraph must consist of exactly two runs: 12
        // and 20 at scale 1, 18 and 30 at 1.5.
        std::vector<double> sizes;
        for (QTextBlock::iterator it = view.document()->begin().begin(); !it.atEnd(); ++it)
            sizes.push_back(it.fragment().charFormat().fontPointSize());
        EXPECT_EQ(sizes, (std::vector<double> { 12 * factor, 20 * factor }));

        view.loadFromFile(QStringLiteral("TEXT\\02.txt"));
        // The long text loads in steps, so the rest must be read in before the blocks are walked.
        view.finishLoading();
        // The sizes repeat throughout the long text, so a set is enough: a run left unscaled in a
        // later step would show up as an extra 12 or 20 beside 18 and 30.
        std::set<double> seen;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                seen.insert(it.fragment().charFormat().fontPointSize());
        }
        seen.erase(0); // an empty last paragraph has no size of its own
        EXPECT_EQ(seen, (std::set<double> { 12 * factor, 20 * factor }));
    }
    Appearance::setTextScale(1.0);
}
