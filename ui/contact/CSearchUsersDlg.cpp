/*
 * Lays out three rows of paired drop-down lists (region, height, age) and an online check box. It
 * fills them from the region files and from fixed ranges, then selects the values of the condition
 * the editor loaded. Each list item carries its numeric id or value as item data, so choosing and
 * reading go through SelectValue and SelectedValue, not through the visible text. A change of
 * province refills the city list. Confirm reads the lists back through Chosen and hands the result
 * to the editor, whose answer decides accept or reject.
 */
#include "ui/contact/CSearchUsersDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "settings/RegionLists.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/res/ids.h"

namespace {

constexpr int kLabelX = 20;
constexpr int kFirstListX = 46;
constexpr int kDashX = 106;
constexpr int kSecondListX = 116;
constexpr int kListWidth = 56;
constexpr int kListHeight = 120;  // with the drop-down part

// Selects the item whose data is value; nothing when none has it.
void SelectValue(QComboBox* list, int value) {
    // findData gives -1 when no item holds value, and index -1 clears the selection, so a stored
    // value outside a list's range shows as an empty list.
    list->setCurrentIndex(list->findData(value));
}

// The data of the selected item, or fallback when nothing is selected.
int SelectedValue(const QComboBox* list, int fallback) {
    // An empty list or a cleared selection has index -1, which gives the fallback instead of
    // reading missing data.
    return list->currentIndex() < 0 ? fallback : list->currentData().toInt();
}

}  // namespace

CSearchUsersDlg::CSearchUsersDlg(QWidget* parent, CDbSearchCondition& store,
                                 std::string regionFolder)
    : QDialog(parent), regionFolder_(std::move(regionFolder)), editor_(store) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("设置在线人员条件"));
    setFixedSize(DluSize(186, 169));
    MakeControl<QGroupBox>(this, -1, QRect(7, 7, 172, 128));
    MakeRow("地区:", 24, {kProvince, "省份"}, {kCity, "城市"});
    MakeRow("身高:", 52, {kMinHeight, "最低身高"}, {kMaxHeight, "最高身高"});
    MakeRow("年龄:", 80, {kMinAge, "最小年龄"}, {kMaxAge, "最大年龄"});
    province_ = FindControl<QComboBox>(this, kProvince);
    city_ = FindControl<QComboBox>(this, kCity);
    minHeight_ = FindControl<QComboBox>(this, kMinHeight);
    maxHeight_ = FindControl<QComboBox>(this, kMaxHeight);
    minAge_ = FindControl<QComboBox>(this, kMinAge);
    maxAge_ = FindControl<QComboBox>(this, kMaxAge);
    online_ = MakeControl<QCheckBox>(this, kOnline, QRect(kFirstListX, 108, 60, 10),
                                     QStringLiteral("在线"));
    auto* ok =
        MakeControl<QPushButton>(this, ids::kIdOk, QRect(70, 146, 50, 14), QStringLiteral("确定"));
    auto* cancel = MakeControl<QPushButton>(this, ids::kIdCancel, QRect(129, 146, 50, 14),
                                            QStringLiteral("取消"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CSearchUsersDlg::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const SearchCondition& loaded = editor_.Loaded();
    // Cities are filled for the stored province before the stored city is selected, since the city
    // can only be found among its province's items.
    FillProvinces(loaded.StateId);
    FillCities(loaded.StateId);
    SelectValue(city_, loaded.CityId);
    FillRange(minAge_, SearchConditionEditor::kYoungest, SearchConditionEditor::kOldest,
              loaded.MinAge);
    FillRange(maxAge_, SearchConditionEditor::kYoungest, SearchConditionEditor::kOldest,
              loaded.MaxAge);
    FillRange(minHeight_, SearchConditionEditor::kShortest, SearchConditionEditor::kTallest,
              loaded.MinHeight);
    FillRange(maxHeight_, SearchConditionEditor::kShortest, SearchConditionEditor::kTallest,
              loaded.MaxHeight);
    online_->setChecked(loaded.Online != 0);
    // Connected once filled: only the member's choices change the cities.
    connect(province_, &QComboBox::currentIndexChanged, this, &CSearchUsersDlg::OnProvinceChanged);
}

void CSearchUsersDlg::MakeRow(const char* label, int y, RowList first, RowList second) {
    // On this desktop a list's name is its choice: its label and description say what it is.
    NamedByLabel(
        MakeList(first.id, kFirstListX, y),
        MakeControl<QLabel>(this, -1, QRect(kLabelX, y + 2, 24, 10), QString::fromUtf8(label)))
        ->setAccessibleDescription(QString::fromUtf8(first.name));
    MakeControl<QLabel>(this, -1, QRect(kDashX, y + 2, 8, 10), QStringLiteral("-"));
    MakeList(second.id, kSecondListX, y)->setAccessibleDescription(QString::fromUtf8(second.name));
}

QComboBox* CSearchUsersDlg::MakeList(int id, int x, int y) {
    auto* list = MakeControl<QComboBox>(this, id, QRect(x, y, kListWidth, kListHeight));
    // The template's height includes the dropped-down part; the closed list is one line.
    list->setFixedHeight(list->sizeHint().height());
    list->setMaxVisibleItems(12);
    return list;
}

void CSearchUsersDlg::FillProvinces(int selectedId) {
    // Ids are read as text; atoi makes an id that is not a number 0.
    for (const ProvinceEntry& province : LoadProvinces(regionFolder_ + "states.dat")) {
        province_->addItem(ToQt(province.name), std::atoi(province.id.c_str()));
    }
    SelectValue(province_, selectedId);
}

void CSearchUsersDlg::FillCities(int provinceId) {
    city_->clear();
    // cities.dat is read again on each call, which includes each change of province.
    for (const CityEntry& city : CitiesOf(LoadCities(regionFolder_ + "cities.dat"), provinceId)) {
        city_->addItem(ToQt(city.name), std::atoi(city.id.c_str()));
    }
}

void CSearchUsersDlg::FillRange(QComboBox* list, int from, int to, int selectedValue) {
    // Both ends are included: from 1 to 3 adds the items 1, 2 and 3.
    for (int value = from; value <= to; ++value) {
        list->addItem(QString::number(value), value);
    }
    SelectValue(list, selectedValue);
}

void CSearchUsersDlg::OnProvinceChanged() {
    FillCities(SelectedValue(province_, 0));
    // Adding items to an emptied list makes the first city current, so the selection is cleared;
    // Chosen then reports city 0 until the member picks one.
    city_->setCurrentIndex(-1);
}

SearchCondition CSearchUsersDlg::Chosen() const {
    SearchCondition chosen;
    // Empty selections become 0 for province and city and -1 for the height and age bounds.
    chosen.StateId = SelectedValue(province_, 0);
    chosen.CityId = SelectedValue(city_, 0);
    chosen.MinAge = SelectedValue(minAge_, -1);
    chosen.MaxAge = SelectedValue(maxAge_, -1);
    chosen.MinHeight = SelectedValue(minHeight_, -1);
    chosen.MaxHeight = SelectedValue(maxHeight_, -1);
    chosen.Online = online_->isChecked() ? 1 : 0;
    return chosen;
}

void CSearchUsersDlg::Confirm() {
    // Either way the dialog closes; the caller tells the cases apart by its result code.
    if (editor_.Confirm(Chosen())) {
        accept();
    } else {
        reject();
    }
}
