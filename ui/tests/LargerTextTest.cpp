// With a larger application font (a member's larger text) the dialogs of fixed layout grow
// with it: no text is cut by its control, at 1.25, 1.5 and 2 times the usual size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/tests/LargerText.h"
#include "ui/tests/SettingsDialogBed.h"
#include "ui/tests/UiTestSupport.h"

namespace {

TEST(LargerTextTest, TheDialogsGrowWithTheFontAndCutNoText) {
    SettingsDialogBed bed;
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        const LargerText larger(scale);
        for (const SettingsDialogBed::Dialog& made : bed.Dialogs()) {
            SCOPED_TRACE(std::string(made.title) + " at " + std::to_string(scale));
            const std::unique_ptr<QDialog> dialog = made.make();
            dialog->show();
            EXPECT_EQ(CutTexts(*dialog), std::vector<std::string>{});
            if (scale == 1.5 || scale == 2.0) {
                SaveScreenshot(*dialog, std::string("larger-text-") + made.title + "-" +
                                            std::to_string(static_cast<int>(scale * 100)));
            }
        }
    }
}

}  // namespace
