/*
 * Radio buttons share one exclusive button group whose ids are their positions, so the chosen id
 * doubles as the item index; PlaceItems lays them out column by column from the frame's current
 * size, at construction and again on every resize.
 */
#include "ui/setup/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), FGroup(new QButtonGroup(this)), FColumns(columns) {
    for (const QString& text : items) {
        auto* item = new QRadioButton(text, this);
        // The id equals the position in FItems, which lets ItemIndex return checkedId directly.
        FGroup->addButton(item, static_cast<int>(FItems.size()));
        FItems.push_back(item);
    }
    PlaceItems();
}

int TRadioGroup::ItemIndex() const {
    return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    // An index out of range is ignored and keeps the current choice.
    if (index >= 0 && index < static_cast<int>(FItems.size()))
        FItems[static_cast<size_t>(index)]->setChecked(true);
}

void TRadioGroup::FocusItem() {
    if (FItems.empty())
        return;
    QAbstractButton* chosen = FGroup->checkedButton();
    (chosen ? chosen : FItems.front())->setFocus();
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    PlaceItems();
}

void TRadioGroup::PlaceItems() {
    // Columns of equal width below the caption, the rows sharing the height
    // that is left.
    if (FItems.empty())
        return;
    // The caption sits in the frame's top line.
    const int count = static_cast<int>(FItems.size());
    // Rounded-up division: 5 items in 2 columns give 3 rows.
    const int rows = (count + FColumns - 1) / FColumns;
    const int captionHeight = fontMetrics().height();
    const QRect area(8, captionHeight + 2, width() - 16, height() - captionHeight - 6);
    const int columnWidth = area.width() / FColumns;
    const int rowHeight = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        QRadioButton* item = FItems[static_cast<size_t>(i)];
        const int itemHeight = item->sizeHint().height();
        // Items fill each column downward first: with 3 rows, item 4 goes to column 1 (4/3) and
        // row 1 (4%3).
        item->setGeometry(area.x() + (i / rows) * columnWidth,
                          area.y() + (i % rows) * rowHeight + (rowHeight - itemHeight) / 2,
                          columnWidth, itemHeight);
    }
}
