#pragma once
// The rules of the online search's condition dialog without its window: it starts from
// the defaults replaced by the stored condition, and "确定" stores the chosen condition
// only when some value changed, which is when the panel searches again.
#include "store/DbRecords.h"

class CDbSearchCondition;

class SearchConditionEditor {
public:
    // The values the age and height lists offer.
    static constexpr int kYoungest = 18;
    static constexpr int kOldest = 99;
    static constexpr int kShortest = 140;
    static constexpr int kTallest = 230;

    // Loads the stored condition; a closed store or none stored leaves the defaults.
    explicit SearchConditionEditor(CDbSearchCondition& store);

    const SearchCondition& Loaded() const { return loaded_; }
    // Stores chosen when it differs from the loaded condition. True when a changed
    // condition was stored: a store that cannot save changes nothing to search again for.
    bool Confirm(const SearchCondition& chosen);

private:
    CDbSearchCondition& store_;
    SearchCondition loaded_;
};
