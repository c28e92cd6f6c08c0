// The face's right-click menu: the abilities beyond the buttons under the
// dial. Each ability adds its entries once, when the window is made.
//
// The letter an entry marks with "&" is also its key on the face: pressed
// while the meter window is active, it does what the entry does, menu open
// or not, and the menu shows it beside the entry. An entry whose text
// changes takes the key of its new text.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

class TFaceMenu : public QObject {
    Q_OBJECT

public:
    explicit TFaceMenu(QWidget* window);

    // An entry that runs handler; "&" in text marks its key, as usual.
    QAction* AddAction(const QString& text, std::function<void()> handler);
    // An entry with a check mark; handler gets the new state.
    QAction* AddToggle(const QString& text, bool checked, std::function<void(bool)> handler);

    // Opens the menu at a screen point; returns at once.
    void Popup(const QPoint& globalPos);
    QMenu* Menu() const { return FMenu; }

private:
    // The entry's key follows its text from now on.
    void KeyFromText(QAction* action);

    QWidget* FWindow;
    QMenu* FMenu;
};

// The letter marked with "&" in an entry's text as a key without modifier
// ("&Calibrate..." gives C); empty when none is marked ("&&" is a plain "&").
QKeySequence MarkedKey(const QString& text);
