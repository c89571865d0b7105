// The condition dialog's rules over a real store: what it starts from and when "确定"
// stores and leads to a new search.
#include <gtest/gtest.h>

#include <optional>

#include "controllers/SearchConditionEditor.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"

namespace {

// A fresh store's editor loads exactly these seven values, and Confirm treats them as unchanged,
// so this one constant serves as both the expected load and the "nothing changed" input.
constexpr SearchCondition kDefaults{18, 99, 140, 230, 0, 0, 0};

class SearchConditionEditorTest : public testing::Test {
protected:
    // Each test starts with the store opened for one member id. The closed-store test builds its
    // own store and never opens it.
    void SetUp() override { store_.Open("10001"); }

    // The stored row, or nothing.
    std::optional<SearchCondition> Stored() {
        // The -7 fill differs from every value the tests store, so a field that Load leaves unset
        // fails the comparison instead of passing by chance.
        SearchCondition condition{-7, -7, -7, -7, -7, -7, -7};
        if (!store_.Search().Load(condition)) {
            return std::nullopt;
        }
        return condition;
    }

    // folder_ is declared before store_, so it is constructed first and its Path() already exists
    // when store_ is built.
    TempFolder folder_;
    UserStore store_{folder_.Path()};
};

TEST_F(SearchConditionEditorTest, StartsFromTheDefaultsOrTheStoredCondition) {
    EXPECT_EQ(SearchConditionEditor(store_.Search()).Loaded(), kDefaults);
    const SearchCondition stored{20, 35, 150, 180, 23, 2301, 1};
    ASSERT_TRUE(store_.Search().Save(stored));
    EXPECT_EQ(SearchConditionEditor(store_.Search()).Loaded(), stored);
}

TEST_F(SearchConditionEditorTest, OnlyAChangedConditionIsStoredAndSearchedFor) {
    SearchConditionEditor unchanged(store_.Search());
    // Confirming the loaded defaults unchanged returns false and writes no row, which is why
    // Stored() still finds nothing.
    EXPECT_FALSE(unchanged.Confirm(kDefaults));
    EXPECT_EQ(Stored(), std::nullopt);

    SearchConditionEditor online(store_.Search());
    SearchCondition chosen = kDefaults;
    // Changing a single field is enough for Confirm to store the condition and report a new
    // search.
    chosen.Online = 1;
    EXPECT_TRUE(online.Confirm(chosen));
    EXPECT_EQ(Stored(), chosen);
}

TEST_F(SearchConditionEditorTest, AClosedStoreShowsTheDefaultsAndStoresNothing) {
    TempFolder otherFolder;
    UserStore closed(otherFolder.Path());
    SearchConditionEditor editor(closed.Search());
    EXPECT_EQ(editor.Loaded(), kDefaults);
    EXPECT_FALSE(editor.Confirm(SearchCondition{25, 30, 160, 170, 1, 101, 1}));
    closed.Open("10001");
    SearchCondition afterwards = kDefaults;
    // Reopening the same member id finds no row, so the earlier Confirm on the unopened store
    // wrote nothing.
    EXPECT_FALSE(closed.Search().Load(afterwards));
}

}  // namespace
