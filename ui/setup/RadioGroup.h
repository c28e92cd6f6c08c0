// TRadioGroup: a captioned frame of radio buttons, one of which is chosen,
// laid out in columns; the chosen item is read and set by its index.
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    // The chosen item, -1 when none is.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Gives the focus to the chosen item (the first when none is chosen).
    void FocusItem();

    const std::vector<QRadioButton*>& Items() const { return FItems; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceItems();

    QButtonGroup* FGroup;
    std::vector<QRadioButton*> FItems;
    int FColumns;
};
