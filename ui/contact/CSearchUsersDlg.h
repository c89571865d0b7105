#pragma once
// The conditions of the online search: region (province and city from "states.dat" and
// "cities.dat"), height and age ranges and whether only members online are wanted. It
// opens on the stored condition; "确定" stores a changed one and ends accepted, so the
// panel searches again, and ends rejected when nothing changed.
#include <QDialog>
#include <string>

#include "controllers/SearchConditionEditor.h"

class CDbSearchCondition;
class QCheckBox;
class QComboBox;

class CSearchUsersDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 265;
    static constexpr int kProvince = 1074;
    static constexpr int kCity = 1085;
    static constexpr int kMinHeight = 1073;
    static constexpr int kMaxHeight = 1084;
    static constexpr int kMinAge = 1072;
    static constexpr int kMaxAge = 1083;
    static constexpr int kOnline = 1086;

    // regionFolder holds the two region files and ends with "/".
    CSearchUsersDlg(QWidget* parent, CDbSearchCondition& store, std::string regionFolder);

    void Confirm();
    // The condition the lists and the check box show.
    SearchCondition Chosen() const;

private:
    QComboBox* MakeList(int id, int x, int y);
    // A row of two lists under one label; screen readers also read what each one chooses.
    struct RowList {
        int id;
        const char* name;
    };
    void MakeRow(const char* label, int y, RowList first, RowList second);
    void FillProvinces(int selectedId);
    void FillCities(int provinceId);
    void FillRange(QComboBox* list, int from, int to, int selectedValue);
    void OnProvinceChanged();

    std::string regionFolder_;
    SearchConditionEditor editor_;
    QComboBox* province_ = nullptr;
    QComboBox* city_ = nullptr;
    QComboBox* minHeight_ = nullptr;
    QComboBox* maxHeight_ = nullptr;
    QComboBox* minAge_ = nullptr;
    QComboBox* maxAge_ = nullptr;
    QCheckBox* online_ = nullptr;
};
