/*
 * Feeds skin settings held in memory to the readers and checks the structs they return. The
 * section readers look keys up through an IniReader, whose text is replaced between cases. The
 * line readers take one comma-separated string and fill fields by position, so a dropped or added
 * token shifts the values after it. Shape tokens are read from a SkinLine that keeps its place,
 * which is why those tests also ask for the token that follows.
 */
#include <gtest/gtest.h>

#include "skinning/skin_file.h"

namespace nw {
namespace {

TEST(SkinFile, ScreenKeysDefaultToMain) {
    IniReader ini;
    ini.SetText("[Screen]\nMain=Tmain.bmp\nMask=NULL\nOver=null\n");
    SkinScreen s = ReadScreenSection(ini);
    EXPECT_EQ(s.main, "Tmain.bmp");
    EXPECT_TRUE(IsNoPicture(s.mask));
    EXPECT_FALSE(IsNoPicture(s.over));  // only capital NULL turns a picture off
    EXPECT_EQ(s.down, "Tmain.bmp");
    EXPECT_EQ(s.controlsMask, "Tmain.bmp");
    EXPECT_TRUE(s.disabledType);  // from the Main file name
    ini.SetText("[Screen]\nMain=main.bmp\nDisabledType=\n");
    EXPECT_FALSE(ReadScreenSection(ini).disabledType);
    // An empty Main is passed on as the default too, so Over comes back empty.
    ini.SetText("[Screen]\nMain=\n");
    EXPECT_EQ(ReadScreenSection(ini).over, "");
}

TEST(SkinFile, VideoAreaOnlyWithKeys) {
    IniReader ini;
    ini.SetText("[VIDEOINFO]\n1=8,8,643,483,1:2:3\n");
    VideoInfo v = ReadVideoInfo(ini);
    EXPECT_TRUE(v.present);
    // QRect takes x, y, width and height, so 643 and 483 are sizes here, not the right and bottom
    // edges.
    EXPECT_EQ(v.rect, QRect(8, 8, 643, 483));
    EXPECT_EQ(v.colour, MakeColourRef(1, 2, 3));
    // The bare section header leaves no key, and the 1= line of the earlier text must not linger.
    ini.SetText("[VIDEOINFO]\n");
    EXPECT_FALSE(ReadVideoInfo(ini).present);
}

TEST(SkinFile, ButtonLineCutShortRepeatsItsLastToken) {
    // Only two T tokens are given, yet five fields read T: once the line runs out, the last token
    // is handed out again, even as the linked panel's name.
    ButtonLine b = ReadButtonLine("BUTTON_X,MAIN,1,2,3,4,0,Tip,T,T");
    EXPECT_EQ(b.name, "BUTTON_X");
    EXPECT_EQ(b.rect, QRect(1, 2, 3, 4));
    EXPECT_TRUE(b.toggle);
    EXPECT_TRUE(b.steady);
    EXPECT_TRUE(b.clickBlocked);
    EXPECT_EQ(b.linkedPanel, "T");
    EXPECT_TRUE(b.secondStateFlag);
}

TEST(SkinFile, ShapeTokenForms) {
    SkinLine none("0,next");
    EXPECT_EQ(ReadShapeToken(none).kind, ShapeToken::Kind::None);
    EXPECT_EQ(none.NextToken(), "next");

    SkinLine colour("C1:2:300,next");
    ShapeToken c = ReadShapeToken(colour);
    EXPECT_EQ(c.kind, ShapeToken::Kind::Colour);
    // Colour parts keep their low eight bits: 300 - 256 = 44.
    EXPECT_EQ(c.colour, MakeColourRef(1, 2, 44));
    EXPECT_EQ(colour.NextToken(), "next");

    SkinLine rects("2,(0,0,10,10),(10,0,5,5),Tip,F");
    ShapeToken r = ReadShapeToken(rects);
    ASSERT_EQ(r.kind, ShapeToken::Kind::Rects);
    EXPECT_EQ(r.rects, (std::vector<QRect>{QRect(0, 0, 10, 10), QRect(10, 0, 5, 5)}));
    // The commas inside the parentheses belong to the rectangles, so the next token is the tip.
    EXPECT_EQ(rects.NextToken(), "Tip");

    // More rectangles promised than given, an unclosed one, a negative count.
    SkinLine shortList("3,(1,1,2,2),(5,5,1,1)");
    ShapeToken s = ReadShapeToken(shortList);
    EXPECT_EQ(s.rects, (std::vector<QRect>{QRect(1, 1, 2, 2)}));
    SkinLine negative("-2,(1,1,2,2),");
    EXPECT_EQ(ReadShapeToken(negative).kind, ShapeToken::Kind::None);
}

TEST(SkinFile, ItalicRulesDifferBySection) {
    // Texts are italic only on "T"; lists, edits and rulers unless "F".
    EXPECT_FALSE(ReadTextLine("L,MAIN,Face,F,,12,0:0:0,0,0,1,1,0,x,x").italic);
    EXPECT_TRUE(ReadTextLine("L,MAIN,Face,F,T,12,0:0:0,0,0,1,1,0,x,x").italic);
    // The empty fifth token that leaves a text upright makes a list italic, so one shared rule for
    // the flag would break a section.
    EXPECT_TRUE(ReadListLine("L,MAIN,Face,F,,12,0:0:0,0:0:0,0,0,1,1,1,0,t,o.bmp,4").italic);
    EXPECT_FALSE(ReadListLine("L,MAIN,Face,F,F,12,0:0:0,0:0:0,0,0,1,1,1,0,t,o.bmp,4").italic);
    EXPECT_TRUE(ReadEditLine("E,MAIN,Face,F,,14,0:0:0,1,2,3,4,0,0,4,P,T,F").italic);
}

TEST(SkinFile, ControlLinesOfEveryKind) {
    TrackbarLine t = ReadTrackbarLine("SLIDER_A,MAIN,t.bmp,tp.bmp,8,556,200,20,0,V,-5,1000,500");
    EXPECT_FALSE(t.horizontal);
    EXPECT_EQ(t.minimum, -5);
    EXPECT_EQ(t.position, 500);
    ProgressLine p = ReadProgressLine("PROGRESS_Q,MAIN,Quality,216,556,100,12,0,H,10");
    // H gives a vertical progress bar, while V above gives a trackbar that is not horizontal; the
    // letters need separate handling.
    EXPECT_TRUE(p.vertical);
    EXPECT_EQ(p.maxValue, 10);
    EditLine e = ReadEditLine("EDIT_IP,MAIN,Face,F,F,14,0:0:0,880,430,130,22,0,0,4,T,T,F");
    EXPECT_EQ(e.filter, EditLine::Filter::DigitsOnly);
    EXPECT_TRUE(e.ipMode);
    EXPECT_FALSE(e.password);
    KnobLine k = ReadKnobLine("KNOB_F,MAIN,570,540,48,48,0,knob/knob.bmp,5,3,594,564,15.5,200");
    EXPECT_DOUBLE_EQ(k.degreesPerFrame, 15.5);
    EXPECT_EQ(k.period, 200);
    // The frame number goes before the first dot of the file name; dots in the directory do not
    // count.
    EXPECT_EQ(KnobFrameName("my.dir/knob.a.bmp", 2), "my.dir/knob2.a.bmp");
    EXPECT_EQ(KnobDisabledName("knob.bmp"), "knob_disabled.bmp");
    RulerLine r = ReadRulerLine(
        "RULER_F,MAIN,8,620,640,90,0,ruler,0,640,0,30,30,20,50,20,45,60,75,x,"
        "0:0:0,0:0:90,0:0:0,120:120:120,0:0:0,150:150:200,150:0:0,0:200:0,Face,T,F,12");
    // Index 7 is the last of eight colours, so the font fields after it also depend on all eight
    // being consumed.
    EXPECT_EQ(r.colours[7], MakeColourRef(0, 200, 0));
    EXPECT_TRUE(r.bold);
    EXPECT_FALSE(r.italic);
    EXPECT_EQ(r.cellHeight, 12);
    CalendarLine c = ReadCalendarLine(
        "TIME_D,MAIN,660,320,210,150,0,LABEL_C,x,675,340,28,20,Face,80,"
        "255:0:0,0:255:0,150:150:150,0:0:0,200:200:200,200:200:200,-12,2,12,18");
    EXPECT_EQ(c.titleText, "LABEL_C");
    EXPECT_EQ(c.insetLeft, -12);
    EXPECT_EQ(c.bottomEdge, 18);
    AnimatedLine a = ReadAnimatedLine("ANIMATION_B,MAIN,880,320,0,0,anim.gif");
    EXPECT_EQ(a.gif, "anim.gif");
    TimeLine tm = ReadTimeLine("TIME_T,MAIN,x,x,x,T,x,x,8,590,120,22,0,x,x");
    EXPECT_TRUE(tm.datePicker);
    EXPECT_EQ(tm.rect, QRect(8, 590, 120, 22));
    PanelLine pl = ReadPanelLine("PANEL_P,660,8,356,300,0,n.bmp,d.bmp,o.bmp,x.bmp,s.bmp,NULL,T");
    EXPECT_EQ(pl.down, "d.bmp");
    EXPECT_EQ(pl.over, "o.bmp");
    EXPECT_TRUE(pl.shown);
    // Negative sizes become 0 while the position stays. Dereferencing the temporary pointer gives
    // an lvalue that lives until the full expression ends.
    EXPECT_EQ(ReadSkinRect(*std::make_unique<SkinLine>("1,2,-3,-4")), QRect(1, 2, 0, 0));
    EXPECT_EQ(SkinToolId(7), 200008);
}

}  // namespace
}  // namespace nw
