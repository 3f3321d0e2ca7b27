// Clicks on the status zones of the running program, through the script's
// "click" lines, observed as logged boxes.
#include "Sandbox.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using e2e::Sandbox;

namespace {

const QString kStatusBox =
    "box Information|This zone shows you what Vellora is doing.|information|OK -> OK";
const QString kModeBox =
    "box Information|This zone shows you the active process mode [Batch|One by One].|information|OK -> OK";

QStringList runScript(Sandbox &box, const QByteArray &ini, const QStringList &script)
{
    box.writeIni(ini);
    box.writeScript(script);
    // A program directory of its own: the current-user zone opens a dialog that
    // reads (and may build) recip.lst there.
    box.writeFile(QFileInfo(box.isolatedVellora()).absolutePath() + "/recip.lst", "Key Holder <kh@x>\r\n");
    const Sandbox::Result result = box.run(box.isolatedVellora(), {}, 120000);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    return box.log().filter(QRegularExpression("^box "));
}

} // namespace

TEST(FaceClicks, StatusZonesExplainThemselves)
{
    Sandbox box;
    // Status zone, the gap between the zones, the mode zone, the count zone, the
    // current-user zone (its dialog cancelled), and the mode zone once more; each
    // box takes its OK.
    const QStringList boxes =
        runScript(box, "[Settings]\r\n",
                  {"click 10 295", "box OK", "click 451 295", "click 460 295", "box OK",
                   "click 450 245", "click 100 245", "SELUSER_DIALOG press 2", "click 516 300", "box OK",
                   "quit"});
    EXPECT_EQ(boxes, (QStringList{kStatusBox, kModeBox, kModeBox}));
}

TEST(FaceClicks, DisableTipsSilencesThem)
{
    Sandbox box;
    const QStringList boxes = runScript(box, "[Settings]\r\nDisableTips=1\r\n",
                                        {"click 10 295", "click 460 295", "quit"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}
