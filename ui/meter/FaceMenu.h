// The face's right-click menu: the abilities beyond the buttons under the
// dial. Each ability adds its entries once, when the window is made.
#pragma once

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
    QMenu* FMenu;
};
