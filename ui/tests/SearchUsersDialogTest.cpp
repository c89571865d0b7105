// The online search's condition dialog over a real store and the shipped region files:
// what it shows, when "确定" stores and asks for a new search, and what it stores for
// lists with nothing selected.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "ui/contact/CSearchUsersDlg.h"
#include "ui/controls/ControlIds.h"
#include "ui/res/ids.h"
#include "ui/tests/UiTestSupport.h"

namespace {

// The region files shipped in the source tree's dist folder.
const std::string kShippedRegions = LUMORA_SOURCE_DIR "/dist/";
// What the dialog picks with nothing stored: ages 18–99, heights 140–230, no province or city, and
// not online only.
constexpr SearchCondition kDefaults{18, 99, 140, 230, 0, 0, 0};

// Each test gets its own temporary folder, with a store opened for user 10001.
class SearchUsersDialogTest : public testing::Test {
protected:
    void SetUp() override { store_.Open("10001"); }

    // nullopt means no condition has ever been saved.
    std::optional<SearchCondition> Stored() {
        SearchCondition condition;
        if (!store_.Search().Load(condition)) {
            return std::nullopt;
        }
        return condition;
    }

    static QComboBox* List(CSearchUsersDlg& dialog, int id) {
        return FindControl<QComboBox>(&dialog, id);
    }
    // Rejected here means the dialog stored nothing and asked for no new search.
    static int Confirm(CSearchUsersDlg& dialog) {
        FindControl<QPushButton>(&dialog, ids::kIdOk)->click();
        return dialog.result();
    }

    TempFolder folder_;
    UserStore store_{folder_.Path()};
};

TEST_F(SearchUsersDialogTest, OpensOnTheStoredConditionWithTheShippedRegions) {
    // Saved in this order: ages 22–35, heights 155–175, province 23, city 2301, online only.
    ASSERT_TRUE(store_.Search().Save(SearchCondition{22, 35, 155, 175, 23, 2301, 1}));
    CSearchUsersDlg dialog(nullptr, store_.Search(), kShippedRegions);
    dialog.show();
    QComboBox* province = List(dialog, CSearchUsersDlg::kProvince);
    ASSERT_GE(province->count(), 34);
    // The reader's order: 1, 10, 11 … 19, 2, 20 …
    EXPECT_EQ(province->itemText(0), QStringLiteral("北京"));
    EXPECT_EQ(province->itemText(1), QStringLiteral("黑龙江"));
    // Province codes are ordered as text, so code 10 comes second.
    EXPECT_EQ(province->itemData(1).toInt(), 10);
    EXPECT_EQ(province->currentText(), QStringLiteral("四川"));
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kCity)->currentText(), QStringLiteral("成都"));
    // One entry per age from 18 to 99 is 82, and one per height from 140 to 230 is 91.
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMinAge)->count(), 82);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMaxHeight)->count(), 91);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMinAge)->currentText(), QStringLiteral("22"));
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMaxAge)->currentText(), QStringLiteral("35"));
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMinHeight)->currentText(), QStringLiteral("155"));
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMaxHeight)->currentText(), QStringLiteral("175"));
    EXPECT_TRUE(FindControl<QCheckBox>(&dialog, CSearchUsersDlg::kOnline)->isChecked());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置在线人员条件"));
    SaveScreenshot(dialog, "search-conditions");
}

// OK with nothing changed is Rejected and saves nothing. Changing only the online box is Accepted
// and stores the defaults with Online 1.
TEST_F(SearchUsersDialogTest, OkStoresAndSearchesOnlyWhenAValueChanged) {
    {
        CSearchUsersDlg dialog(nullptr, store_.Search(), kShippedRegions);
        EXPECT_EQ(dialog.Chosen(), kDefaults);
        EXPECT_EQ(Confirm(dialog), QDialog::Rejected);
        EXPECT_EQ(Stored(), std::nullopt);
    }
    CSearchUsersDlg dialog(nullptr, store_.Search(), kShippedRegions);
    FindControl<QCheckBox>(&dialog, CSearchUsersDlg::kOnline)->setChecked(true);
    EXPECT_EQ(Confirm(dialog), QDialog::Accepted);
    SearchCondition online = kDefaults;
    online.Online = 1;
    EXPECT_EQ(Stored(), online);
}

// City 2302 belongs to province 23. Moving to another province refills the city list with no item
// current, and the stored city becomes 0.
TEST_F(SearchUsersDialogTest, AnotherProvinceListsItsCitiesWithNoneSelected) {
    ASSERT_TRUE(store_.Search().Save(SearchCondition{18, 99, 140, 230, 23, 2302, 0}));
    CSearchUsersDlg dialog(nullptr, store_.Search(), kShippedRegions);
    dialog.show();
    QComboBox* province = List(dialog, CSearchUsersDlg::kProvince);
    QComboBox* city = List(dialog, CSearchUsersDlg::kCity);
    ASSERT_EQ(city->currentText(), QStringLiteral("自贡"));
    province->setFocus();
    QTest::keyClick(province, Qt::Key_Down);
    const int chosenProvince = province->currentData().toInt();
    ASSERT_NE(chosenProvince, 23);
    ASSERT_GT(city->count(), 0);
    EXPECT_EQ(city->currentIndex(), -1);
    // City codes carry their province code in the hundreds, e.g. 2301 / 100 = 23.
    EXPECT_EQ(city->itemData(0).toInt() / 100, chosenProvince);
    EXPECT_EQ(Confirm(dialog), QDialog::Accepted);
    EXPECT_EQ(Stored(), (SearchCondition{18, 99, 140, 230, chosenProvince, 0, 0}));
}

// An age of 16 is below the list's 18 and a height of 250 is above its 230, so nothing is
// selected. Confirming stores -1 for both. Province 0 selects nothing and loads no cities, and is
// stored as 0.
TEST_F(SearchUsersDialogTest, StoredValuesOutsideTheListsSelectNothingAndAreStoredAsMinusOne) {
    ASSERT_TRUE(store_.Search().Save(SearchCondition{16, 99, 140, 250, 0, 0, 0}));
    CSearchUsersDlg dialog(nullptr, store_.Search(), kShippedRegions);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMinAge)->currentIndex(), -1);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kMaxHeight)->currentIndex(), -1);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kProvince)->currentIndex(), -1);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kCity)->count(), 0);
    EXPECT_EQ(Confirm(dialog), QDialog::Accepted);
    EXPECT_EQ(Stored(), (SearchCondition{-1, 99, 140, -1, 0, 0, 0}));
}

// A store that is not opened shows the defaults, and OK is Rejected because nothing can be saved.
// After opening, the store still holds no condition.
TEST_F(SearchUsersDialogTest, AClosedStoreShowsTheDefaultsAndStoresNothing) {
    TempFolder otherFolder;
    UserStore closed(otherFolder.Path());
    CSearchUsersDlg dialog(nullptr, closed.Search(), kShippedRegions);
    EXPECT_EQ(dialog.Chosen(), kDefaults);
    FindControl<QCheckBox>(&dialog, CSearchUsersDlg::kOnline)->setChecked(true);
    EXPECT_EQ(Confirm(dialog), QDialog::Rejected);
    closed.Open("10001");
    SearchCondition afterwards;
    EXPECT_FALSE(closed.Search().Load(afterwards));
}

// A folder without region files leaves both region lists empty; the other values keep their
// defaults.
TEST_F(SearchUsersDialogTest, MissingRegionFilesLeaveTheRegionEmpty) {
    TempFolder empty;
    CSearchUsersDlg dialog(nullptr, store_.Search(), empty.Path());
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kProvince)->count(), 0);
    EXPECT_EQ(List(dialog, CSearchUsersDlg::kCity)->count(), 0);
    EXPECT_EQ(dialog.Chosen(), kDefaults);
}

}  // namespace
