/*
 * Loads the stored condition once and saves only a changed one.
 */
#include "controllers/SearchConditionEditor.h"

#include "store/CDbSearchCondition.h"

SearchConditionEditor::SearchConditionEditor(CDbSearchCondition& store) : store_(store) {
    store_.Load(loaded_);
}

bool SearchConditionEditor::Confirm(const SearchCondition& chosen) {
    return chosen != loaded_ && store_.Save(chosen);
}
